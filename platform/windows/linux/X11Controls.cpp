// The controls of the X11 window layer, drawn with Cairo in the colours and proportions of the
// platform's light theme, and behaving as their users expect from the platform: the vertical
// trackbar, the single-line edit, the static text, the push button and the message box.
#include <algorithm>
#include <cmath>

#include "X11WindowTree.h"
#include "platform/Utf.h"

namespace platform::x11 {
namespace {

// Paints the controls and turns pointer and key input into changes of their Window records.
// PaintControl sets up the font and hands over to the painter for the window's kind, while the
// pointer and key functions change the position, caret, selection or pressed state and mark the
// window invalid. Changes reach the owner through Scroll and SendNotify, and a message box instead
// stores the chosen button in its result. Painting and hit testing share the same geometry helpers
// and the same font, so a press lands on what is drawn. Selected text is kept in the WindowSystem,
// which lets a paste from this client skip the server.
struct Colour {
  double red, green, blue;
};

// Each byte becomes a share of 255, as Cairo expects: 0x0078D7 gives 0, 120 / 255 and 215 / 255.
constexpr Colour Rgb(uint32_t value) {
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

constexpr Colour kFace = Rgb(0xF5F5F5);
constexpr Colour kWhite = Rgb(0xFFFFFF);
constexpr Colour kBlack = Rgb(0x000000);
constexpr Colour kEdge = Rgb(0xAEAEAE);  // trackbar channel and thumb outlines
constexpr Colour kShadow = Rgb(0xA6A6A6);
constexpr Colour kDarkShadow = Rgb(0x6A6A6A);
constexpr Colour kLight = Rgb(0xE3E3E3);
constexpr Colour kFocusDots = Rgb(0x0A0A0A);
constexpr Colour kHighlight = Rgb(0x0078D7);
constexpr Colour kThumbPressed = Rgb(0xCCE4F7);
constexpr Colour kWarningYellow = Rgb(0xF8C600);

// The trackbar's layout along its height: the channel keeps 8 pixels clear at each end, and the
// thumb, 11 pixels long and 18 wide, travels with its centre over the channel less half a thumb.
constexpr int kChannelInset = 8;
constexpr int kChannelLeft = 10;
constexpr int kChannelWidth = 4;
// The length is odd, so the thumb has a true middle pixel with kThumbLength / 2 = 5 pixels on
// either side. The drawing and the hit test both count on that.
constexpr int kThumbLength = 11;
constexpr int kThumbLeft = 5;
constexpr int kThumbWidth = 18;
// A held press on the channel pages again after half a second, then ten times a second.
constexpr int kFirstRepeat = 500;

void SetColour(cairo_t* cr, Colour colour) {
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

// Right and bottom are exclusive, and an empty or inverted rectangle draws nothing, so painters
// need no checks of their own for very small windows.
void Fill(cairo_t* cr, double left, double top, double right, double bottom, Colour colour) {
  if (right <= left || bottom <= top) return;
  SetColour(cr, colour);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_fill(cr);
}

// Four strips one pixel thick, lying inside the given bounds.
void Frame(cairo_t* cr, int left, int top, int right, int bottom, Colour colour) {
  Fill(cr, left, top, right, top + 1, colour);
  Fill(cr, left, bottom - 1, right, bottom, colour);
  Fill(cr, left, top, left + 1, bottom, colour);
  Fill(cr, right - 1, top, right, bottom, colour);
}

// The focus rectangle: every other pixel of the frame.
void FocusDots(cairo_t* cr, int left, int top, int right, int bottom) {
  SetColour(cr, kFocusDots);
  // The dots are gathered into one path, which the single cairo_fill at the end paints.
  for (int x = left + 1; x < right; x += 2) {
    cairo_rectangle(cr, x, top, 1, 1);
    cairo_rectangle(cr, x, bottom - 1, 1, 1);
  }
  for (int y = top + 1; y < bottom; y += 2) {
    cairo_rectangle(cr, left, y, 1, 1);
    cairo_rectangle(cr, right - 1, y, 1, 1);
  }
  cairo_fill(cr);
}

// The advance, unlike the width of the ink, counts trailing spaces, so a caret after a space and a
// run of text after another land in the right place.
double TextWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

// Text with the top of its cell at top.
void Text(cairo_t* cr, double left, double top, const std::string& text, Colour colour) {
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  SetColour(cr, colour);
  // Cairo places text by its baseline, so the ascent is added to the top. Whole pixels keep the
  // glyphs sharp.
  cairo_move_to(cr, std::round(left), top + std::round(font.ascent));
  cairo_show_text(cr, text.c_str());
  // cairo_show_text leaves the current point behind the last glyph; it is dropped so that it does
  // not join the next shape.
  cairo_new_path(cr);
}

// Splits at line feeds and drops a carriage return before them. The result holds at least one
// line: an empty text gives one empty line, and "a\r\n" gives "a" and an empty one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

int ClientWidth(const Window& window) { return window.rect.right - window.rect.left; }
int ClientHeight(const Window& window) { return window.rect.bottom - window.rect.top; }

// The buttons come in the order of box.children, and focusedButton is an index into this list, so
// painting and keys must both go through here. A handle that Find does not resolve is skipped.
std::vector<Window*> BoxButtons(const Window& box) {
  std::vector<Window*> buttons;
  for (HWND child : box.children)
    if (Window* button = Find(child); button != nullptr && button->kind == WindowKind::kButton)
      buttons.push_back(button);
  return buttons;
}

bool HasFocus(const Window& window) {
  // A message box keeps its buttons' focus to itself: the owner's focus stays where it was.
  const Window* box = Find(window.parent);
  if (window.kind == WindowKind::kButton && box != nullptr &&
      box->kind == WindowKind::kMessageBox) {
    const std::vector<Window*> buttons = BoxButtons(*box);
    // The index is checked against the list first, since the number of buttons may be smaller than
    // it.
    return box->focusedButton < buttons.size() && buttons[box->focusedButton] == &window;
  }
  return System().focus == HandleOf(window.xid);
}

// Trackbar geometry: the thumb centre's travel, top and bottom, in client pixels.
struct Travel {
  int top;
  int bottom;
};

// The centre stays half a thumb inside the channel. A trackbar 100 pixels high gives 13 to 86;
// below 27 pixels the two ends fall together and the thumb cannot move.
Travel TravelOf(const Window& trackbar) {
  const int top = kChannelInset + kThumbLength / 2;
  return {top, std::max(top, ClientHeight(trackbar) - kChannelInset - 1 - kThumbLength / 2)};
}

// Maps the position linearly onto the travel, with rangeMin at the top. In a range of 0 to 100 and
// a travel of 13 to 86, position 25 is 18.25 pixels down, rounded to 18, so the centre is 31. An
// empty range puts the thumb at the top and avoids a division by zero.
int ThumbCentre(const Window& trackbar) {
  const Travel travel = TravelOf(trackbar);
  const int range = trackbar.rangeMax - trackbar.rangeMin;
  if (range <= 0) return travel.top;
  return travel.top +
         static_cast<int>(std::lround(static_cast<double>(trackbar.position - trackbar.rangeMin) *
                                      (travel.bottom - travel.top) / range));
}

// The inverse of ThumbCentre: with the same numbers a centre of 31 is 18 / 73 of the way, 24.66,
// rounded to 25. A pointer beyond the travel gives the nearest end of the range.
int PositionAt(const Window& trackbar, int centre) {
  const Travel travel = TravelOf(trackbar);
  if (travel.bottom <= travel.top) return trackbar.rangeMin;
  const double share = static_cast<double>(centre - travel.top) / (travel.bottom - travel.top);
  const int position =
      trackbar.rangeMin +
      static_cast<int>(std::lround(share * (trackbar.rangeMax - trackbar.rangeMin)));
  // std::clamp needs its upper bound not to be below the lower one, which the inner std::max
  // ensures for an inverted range.
  return std::clamp(position, trackbar.rangeMin, std::max(trackbar.rangeMin, trackbar.rangeMax));
}

// A fifth of the range, 20 for 0 to 100, but at least 1, so that a page still moves in a range
// shorter than five.
int PageSize(const Window& trackbar) {
  return std::max(1, (trackbar.rangeMax - trackbar.rangeMin) / 5);
}

void PaintTrackbar(cairo_t* cr, const Window& trackbar) {
  const int width = ClientWidth(trackbar);
  const int height = ClientHeight(trackbar);
  Fill(cr, 0, 0, width, height, kFace);
  Fill(cr, kChannelLeft, kChannelInset, kChannelLeft + kChannelWidth, height - kChannelInset,
       kWhite);
  Frame(cr, kChannelLeft, kChannelInset, kChannelLeft + kChannelWidth, height - kChannelInset,
        kEdge);
  // The thumb is painted after the channel because it lies over it.
  const int top = ThumbCentre(trackbar) - kThumbLength / 2;
  const int bottom = top + kThumbLength;
  const int right = kThumbLeft + kThumbWidth;
  Fill(cr, kThumbLeft, top, right, bottom, trackbar.dragging ? kThumbPressed : kWhite);
  Frame(cr, kThumbLeft, top, right, bottom, kEdge);
  // Rounded corners.
  for (int x : {kThumbLeft, right - 1})
    for (int y : {top, bottom - 1}) Fill(cr, x, y, x + 1, y + 1, kFace);
  if (HasFocus(trackbar)) FocusDots(cr, 0, 0, width, height);
}

// Where the text of an edit starts: centred (ES_CENTER) or at the left when it fits; a longer
// text scrolled so that the caret stays in view (ES_AUTOHSCROLL), which moves edit.scroll.
double EditTextLeft(cairo_t* cr, Window& edit) {
  // Three pixels are kept clear on each side; the left ones are the 3.0 in the returned positions.
  const double inner = ClientWidth(edit) - 6.0;
  const double width = TextWidth(cr, Utf8Of(edit.text));
  if (width < inner) {
    edit.scroll = 0;
    return (edit.style & ES_CENTER) != 0 ? 3.0 + std::floor((inner - width) / 2) : 3.0;
  }
  const double caret = TextWidth(cr, Utf8Of(edit.text.substr(0, edit.caret)));
  // Scrolls just far enough to show the caret. With 100 pixels inside and the caret at 150, scroll
  // becomes 51 and the caret stands at 99, the last visible pixel. The next line does the same for
  // a caret left of the view.
  if (caret - edit.scroll > inner - 1) edit.scroll = caret - inner + 1;
  if (caret < edit.scroll) edit.scroll = caret;
  // After a deletion the old scroll may reach past the shorter text; the limit brings the end of
  // the text back to the right edge. The width is at least inner here, so the bounds are in order.
  edit.scroll = std::clamp(edit.scroll, 0.0, width - inner + 1);
  return 3.0 - std::round(edit.scroll);
}

// Centres one line of text, but never higher than 2 pixels, which is the thickness of the edge.
double EditTextTop(Display& display, const Window& edit) {
  return std::max(2, (ClientHeight(edit) - display.baseUnitY) / 2);
}

// The edit is not const because EditTextLeft may move its scroll while it is painted.
void PaintEdit(Display& display, cairo_t* cr, Window& edit) {
  const int width = ClientWidth(edit);
  const int height = ClientHeight(edit);
  Fill(cr, 0, 0, width, height, kWhite);
  // The sunken edge of a bordered edit in a dialog.
  Fill(cr, 0, 0, width, 1, kShadow);
  Fill(cr, 0, 0, 1, height, kShadow);
  Fill(cr, 1, 1, width - 1, 2, kDarkShadow);
  Fill(cr, 1, 1, 2, height - 1, kDarkShadow);
  // The light right and bottom strips come after the dark ones and so take the corner pixels they
  // share.
  Fill(cr, 0, height - 1, width, height, kWhite);
  Fill(cr, width - 1, 0, width, height, kWhite);
  Fill(cr, 1, height - 2, width - 1, height - 1, kLight);
  Fill(cr, width - 2, 1, width - 1, height - 1, kLight);
  cairo_save(cr);
  // Scrolled text may run past either side; the clip keeps it off the two-pixel edge until
  // cairo_restore.
  cairo_rectangle(cr, 2, 2, width - 4, height - 4);
  cairo_clip(cr);
  // The text is drawn in three runs, before, inside and after the selection, each starting where
  // the measured width of the previous one ends.
  const std::string before = Utf8Of(edit.text.substr(0, edit.SelectionStart()));
  const std::string selected =
      Utf8Of(edit.text.substr(edit.SelectionStart(), edit.SelectionEnd() - edit.SelectionStart()));
  const std::string after = Utf8Of(edit.text.substr(edit.SelectionEnd()));
  const double top = EditTextTop(display, edit);
  const double left = EditTextLeft(cr, edit);
  const double selectedLeft = left + TextWidth(cr, before);
  const double selectedWidth = TextWidth(cr, selected);
  Text(cr, left, top, before, kBlack);
  const bool focused = HasFocus(edit);
  // A selection is highlighted only while the edit has the focus; otherwise its text is drawn like
  // the rest, though the selection itself is kept.
  if (focused && !selected.empty()) {
    Fill(cr, std::round(selectedLeft), top, std::round(selectedLeft + selectedWidth),
         top + display.baseUnitY, kHighlight);
    Text(cr, selectedLeft, top, selected, kWhite);
  } else {
    Text(cr, selectedLeft, top, selected, kBlack);
  }
  Text(cr, selectedLeft + selectedWidth, top, after, kBlack);
  if (focused) {
    // The caret does not blink: nothing runs while the window is idle.
    const std::string toCaret = Utf8Of(edit.text.substr(0, edit.caret));
    const double x = std::round(left + TextWidth(cr, toCaret));
    Fill(cr, x, top, x + 1, top + display.baseUnitY, kBlack);
  }
  cairo_restore(cr);
}

void PaintStatic(Display& display, cairo_t* cr, const Window& label) {
  const int width = ClientWidth(label);
  Fill(cr, 0, 0, width, ClientHeight(label), kFace);
  double top = 0;
  for (const std::string& line : Lines(Utf8Of(label.text))) {
    double left = 0;
    const double lineWidth = TextWidth(cr, line);
    // The low two bits of the style hold the alignment, and other values stay at the left. Lines
    // are broken only at line feeds, not to fit the width.
    if ((label.style & 0x3) == SS_CENTER) left = std::floor((width - lineWidth) / 2);
    if ((label.style & 0x3) == 0x2) left = width - lineWidth;  // SS_RIGHT
    Text(cr, left, top, line, kBlack);
    // SelectDialogFont sizes the font so that its cell is baseUnitY high, which makes this the
    // line height.
    top += display.baseUnitY;
  }
}

void PaintButton(cairo_t* cr, const Window& button) {
  const int width = ClientWidth(button);
  const int height = ClientHeight(button);
  Fill(cr, 0, 0, width, height, button.pressed ? kThumbPressed : kWhite);
  Frame(cr, 0, 0, width, height, HasFocus(button) ? kHighlight : kEdge);
  const std::string caption = Utf8Of(button.text);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  // The caption is centred by its advance and by ascent plus descent, so captions with and without
  // descenders share a baseline.
  Text(cr, std::floor((width - TextWidth(cr, caption)) / 2),
       std::floor((height - font.ascent - font.descent) / 2), caption, kBlack);
  if (HasFocus(button)) FocusDots(cr, 3, 3, width - 3, height - 3);
}

// The exclamation icon: a yellow warning triangle with a black mark.
void PaintExclamation(cairo_t* cr, double left, double top, double size) {
  cairo_save(cr);
  // PaintControl turns smoothing off for the straight edges of the controls; the slanted sides
  // need it, and cairo_restore ends it again.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_move_to(cr, left + size / 2, top + 1);
  cairo_line_to(cr, left + size - 1, top + size - 2);
  cairo_line_to(cr, left + 1, top + size - 2);
  cairo_close_path(cr);
  SetColour(cr, kWarningYellow);
  // The path is kept so that the outline can be stroked along the same triangle.
  cairo_fill_preserve(cr);
  SetColour(cr, Rgb(0x7A5C00));
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  SetColour(cr, kBlack);
  // The mark scales with the icon: at size 32 the bar is 3.2 wide and runs from 9.6 to 20.8, with
  // the dot starting at 23.04.
  const double mark = size / 10;
  cairo_rectangle(cr, left + size / 2 - mark / 2, top + size * 0.3, mark, size * 0.35);
  cairo_rectangle(cr, left + size / 2 - mark / 2, top + size * 0.72, mark, mark);
  cairo_fill(cr);
  cairo_restore(cr);
}

// The question icon: a blue disc with a white question mark.
void PaintQuestion(cairo_t* cr, double left, double top, double size) {
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_arc(cr, left + size / 2, top + size / 2, size / 2 - 1, 0, 2 * M_PI);
  SetColour(cr, kHighlight);
  cairo_fill(cr);
  // The bold face lasts until cairo_restore, which brings the dialog font back.
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size * 0.7);
  cairo_text_extents_t mark;
  cairo_text_extents(cr, "?", &mark);
  SetColour(cr, kWhite);
  // Centres the ink of the mark rather than its cell: the bearings are the offsets from the text
  // origin to the ink, so they are subtracted.
  cairo_move_to(cr, left + (size - mark.width) / 2 - mark.x_bearing,
                top + (size - mark.height) / 2 - mark.y_bearing);
  cairo_show_text(cr, "?");
  cairo_restore(cr);
}

void PaintMessageBox(Display& display, cairo_t* cr, const Window& box) {
  Fill(cr, 0, 0, ClientWidth(box), ClientHeight(box), kFace);
  const int margin = 2 * display.baseUnitX;
  // The icon is 32 pixels at the base height of 13 and grows with it, to about 49 at 20.
  const double size = 32.0 * display.baseUnitY / 13;
  // These bits of the style hold the icon; with any other value the box shows none.
  if ((box.style & 0xF0) == MB_ICONEXCLAMATION) PaintExclamation(cr, margin, margin, size);
  if ((box.style & 0xF0) == MB_ICONQUESTION) PaintQuestion(cr, margin, margin, size);
}

// Measures every prefix of the text, since widths vary by glyph, and returns an index from 0 to
// the text's size. The left passed in has to come from EditTextLeft, which already includes the
// scroll.
std::size_t CharacterAt(cairo_t* cr, const Window& edit, double left, int x) {
  // The boundary nearest to x.
  std::size_t best = 0;
  double bestDistance = 1e9;
  for (std::size_t i = 0; i <= edit.text.size(); ++i) {
    const double at = left + TextWidth(cr, Utf8Of(edit.text.substr(0, i)));
    const double distance = std::fabs(at - x);
    // A strict comparison, so of two equally near boundaries the earlier one wins.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// Insertion, deletion and overwriting in one: an empty selection inserts, an empty text deletes.
// With 2 to 4 selected in "abcdef", "X" gives "abXef" and a caret at 3 with nothing selected.
void ReplaceSelection(Window& edit, const WindowText& with) {
  const std::size_t start = edit.SelectionStart();
  edit.text.replace(start, edit.SelectionEnd() - start, with);
  edit.anchor = edit.caret = start + with.size();
  edit.invalid = true;
  // Sent last, so that the owner finds the new text and caret already in place.
  SendNotify(edit, EN_CHANGE);
}

// The selected text becomes the primary selection, as X clients do.
void OfferPrimary(Display& display, Window& edit) {
  // A bare caret offers nothing, which leaves the earlier primary selection as it was.
  if (edit.SelectionStart() == edit.SelectionEnd()) return;
  OwnSelection(
      display, edit, XCB_ATOM_PRIMARY,
      Utf8Of(edit.text.substr(edit.SelectionStart(), edit.SelectionEnd() - edit.SelectionStart())));
}

// Keeps only what an edit of one line holds: no line breaks or other control characters.
WindowText OneLine(const std::string& text) {
  WindowText line;
  // Dropped characters are not replaced by spaces: "a", a line feed and "b" become "ab".
  for (PluginChar c : TextOfUtf8(text))
    if (c >= 0x20 && c != 0x7F) line.push_back(c);
  return line;
}

}  // namespace

// PaintControl and EditPointer both call this before they measure, so that hit testing sees the
// widths that are painted.
void SelectDialogFont(Display& display, cairo_t* cr) {
  // The template's face through fontconfig, which gives its default sans-serif face for a name
  // it does not know; the size is the one whose cell is the base unit's height.
  cairo_select_font_face(cr, "MS Shell Dlg", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  constexpr double kProbe = 100.0;
  cairo_set_font_size(cr, kProbe);
  cairo_font_extents_t probe;
  cairo_font_extents(cr, &probe);
  const double cell = probe.ascent + probe.descent;
  // The cell is measured at size 100 and scaled in proportion: a cell of 125 and a base height of
  // 13 give size 10.4. A font without metrics falls back to the base height itself.
  cairo_set_font_size(cr, cell > 0 ? display.baseUnitY * kProbe / cell : display.baseUnitY);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void PaintControl(Display& display, Window& window, cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  // Without smoothing, one-pixel strips and dots stay crisp; the icon painters switch it on for
  // themselves.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  SelectDialogFont(display, cr);
  switch (window.kind) {
    case WindowKind::kTrackbar:
      PaintTrackbar(cr, window);
      break;
    case WindowKind::kEdit:
      PaintEdit(display, cr, window);
      break;
    case WindowKind::kStatic:
      PaintStatic(display, cr, window);
      break;
    case WindowKind::kButton:
      PaintButton(cr, window);
      break;
    case WindowKind::kMessageBox:
      PaintMessageBox(display, cr, window);
      break;
    case WindowKind::kDialog:
    case WindowKind::kChild:
      Fill(cr, 0, 0, ClientWidth(window), ClientHeight(window), kFace);
      break;
  }
  cairo_destroy(cr);
  cairo_surface_mark_dirty(surface);
}

// A press starts one of two gestures, dragging the thumb or paging along the channel, and the flag
// set then decides what moves and the release mean.
void TrackbarPointer(Window& trackbar, UINT message, int, int y) {
  const HWND handle = HandleOf(trackbar.xid);
  if (message == WM_LBUTTONDOWN) {
    SetFocus(handle);
    const int centre = ThumbCentre(trackbar);
    if (std::abs(y - centre) <= kThumbLength / 2) {
      trackbar.dragging = true;
      // While dragging, dragOffset is the distance from the thumb's centre to the grip, so the
      // thumb does not jump to the pointer. While paging, the same field holds the pointer's y
      // instead.
      trackbar.dragOffset = y - centre;
      SetCapture(handle);
    } else {
      // A press on the channel pages toward the pointer, and again while it is held.
      trackbar.paging = true;
      // The direction is fixed at the press, so the thumb does not swing back and forth around the
      // pointer.
      trackbar.pagingUp = y < centre;
      trackbar.dragOffset = y;
      SetCapture(handle);
      TrackbarPage(trackbar);
      StartRepeat(handle, kFirstRepeat);
    }
    trackbar.invalid = true;
    return;
  }
  if (message == WM_MOUSEMOVE && trackbar.paging) {
    // Moving does not page by itself; it updates the place TrackbarPage compares the thumb with.
    trackbar.dragOffset = y;
    return;
  }
  if (message == WM_MOUSEMOVE && trackbar.dragging) {
    // Grabbed at 34 with its centre at 31, the offset is 3, so a pointer at 44 asks for a centre
    // of 41.
    const int position = PositionAt(trackbar, y - trackbar.dragOffset);
    // Several pixels may map to one position; the owner hears of real changes only.
    if (position != trackbar.position) {
      trackbar.position = position;
      trackbar.invalid = true;
      Scroll(trackbar, TB_THUMBTRACK);
    }
    return;
  }
  if (message == WM_LBUTTONUP) {
    if (trackbar.dragging) {
      trackbar.dragging = false;
      trackbar.invalid = true;
      ReleaseCapture();
      Scroll(trackbar, TB_THUMBPOSITION);
      // The owner may close the window while it handles the first notification, so the handle is
      // looked up again before trackbar is used.
      if (Find(handle) != nullptr) Scroll(trackbar, TB_ENDTRACK);
    } else if (trackbar.paging) {
      trackbar.paging = false;
      StopRepeat();
      ReleaseCapture();
      Scroll(trackbar, TB_ENDTRACK);
    }
  }
}

void TrackbarPage(Window& trackbar) {
  // The way the press began, until the thumb is under the pointer or past it.
  const int pointer = trackbar.dragOffset;
  const int centre = ThumbCentre(trackbar);
  const bool up = trackbar.pagingUp;
  // With the centre at 31 the thumb covers 26 to 36. Paging up stops once the pointer is at 26 or
  // below it on the screen, paging down once it is at 36 or above.
  if (up ? pointer >= centre - kThumbLength / 2 : pointer <= centre + kThumbLength / 2) return;
  const int page = PageSize(trackbar);
  // The position is set before the notification, so that the owner reads the new one.
  SendToWindow(HandleOf(trackbar.xid), TBM_SETPOS, 1, trackbar.position + (up ? -page : page));
  Scroll(trackbar, up ? TB_PAGEUP : TB_PAGEDOWN);
}

// Returns whether the key belongs to the trackbar. Up and Left lower the position because rangeMin
// is at the top.
bool TrackbarKey(Window& trackbar, uint32_t keysym, bool press) {
  UINT code;
  int position;
  const int page = PageSize(trackbar);
  switch (keysym) {
    case 0xFF52:  // Up
    case 0xFF51:  // Left
      code = TB_LINEUP;
      position = trackbar.position - 1;
      break;
    case 0xFF54:  // Down
    case 0xFF53:  // Right
      code = TB_LINEDOWN;
      position = trackbar.position + 1;
      break;
    case 0xFF55:  // Page Up
      code = TB_PAGEUP;
      position = trackbar.position - page;
      break;
    case 0xFF56:  // Page Down
      code = TB_PAGEDOWN;
      position = trackbar.position + page;
      break;
    case 0xFF50:  // Home
      code = TB_TOP;
      position = trackbar.rangeMin;
      break;
    case 0xFF57:  // End
      code = TB_BOTTOM;
      position = trackbar.rangeMax;
      break;
    default:
      return false;
  }
  // A release moves nothing, so the position worked out above is unused here.
  if (!press) {
    // Releasing the key ends the gesture.
    Scroll(trackbar, TB_ENDTRACK);
    return true;
  }
  SendToWindow(HandleOf(trackbar.xid), TBM_SETPOS, 1, position);
  Scroll(trackbar, code);
  return true;
}

void EditPointer(Display& display, Window& edit, UINT message, int x, int, uint16_t keys) {
  const HWND handle = HandleOf(edit.xid);
  if (message == WM_MBUTTONUP) {
    // The paste goes in at the caret or over the selection; the place of the middle click does not
    // move the caret.
    RequestPaste(display, edit, XCB_ATOM_PRIMARY);
    return;
  }
  if (message == WM_LBUTTONUP) {
    edit.selecting = false;
    OfferPrimary(display, edit);
    return;
  }
  if (message == WM_MOUSEMOVE && !edit.selecting) return;
  // A throwaway surface of one pixel, needed only because Cairo measures text through a context.
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(probe);
  SelectDialogFont(display, cr);
  const std::size_t at = CharacterAt(cr, edit, EditTextLeft(cr, edit), x);
  cairo_destroy(cr);
  cairo_surface_destroy(probe);
  if (message == WM_LBUTTONDOWN) {
    SetFocus(handle);
    edit.selecting = true;
    edit.caret = at;
    // The anchor is the fixed end of the selection: a plain press puts it under the caret, and
    // Shift leaves it where it was and so extends the selection. A drag likewise moves only the
    // caret.
    if ((keys & MK_SHIFT) == 0) edit.anchor = at;
  } else {
    edit.caret = at;
  }
  edit.invalid = true;
}

// Tries movement and deletion first, then the Control shortcuts, then typed text. The result tells
// whether the key was used.
bool EditKey(Display& display, Window& edit, uint32_t keysym, uint16_t state,
             const std::string& typed) {
  const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
  const bool control = (state & XCB_MOD_MASK_CONTROL) != 0;
  const std::size_t length = edit.text.size();
  auto moveTo = [&](std::size_t at) {
    edit.caret = at;
    if (!shift) edit.anchor = at;
    edit.invalid = true;
    if (shift) OfferPrimary(display, edit);
  };
  const bool selection = edit.SelectionStart() != edit.SelectionEnd();
  switch (keysym) {
    case 0xFF51:  // Left
      // Without Shift, a selection collapses to its near end instead of moving the caret by one.
      moveTo(!shift && selection ? edit.SelectionStart() : (edit.caret > 0 ? edit.caret - 1 : 0));
      return true;
    case 0xFF53:  // Right
      moveTo(!shift && selection ? edit.SelectionEnd() : std::min(length, edit.caret + 1));
      return true;
    case 0xFF50:  // Home
      moveTo(0);
      return true;
    case 0xFF57:  // End
      moveTo(length);
      return true;
    case 0xFF08:  // Backspace
      // With nothing selected, the character before the caret is selected and then removed like
      // any selection. At the start of the text nothing happens and the owner is not notified.
      if (!selection && edit.caret > 0) edit.anchor = edit.caret - 1;
      if (edit.SelectionStart() != edit.SelectionEnd()) ReplaceSelection(edit, WindowText());
      return true;
    case 0xFFFF:  // Delete
      if (!selection && edit.caret < length) edit.anchor = edit.caret + 1;
      if (edit.SelectionStart() != edit.SelectionEnd()) ReplaceSelection(edit, WindowText());
      return true;
  }
  if (control) {
    const std::string chosen = Utf8Of(
        edit.text.substr(edit.SelectionStart(), edit.SelectionEnd() - edit.SelectionStart()));
    switch (keysym | 0x20) {  // either case of the letter
      case 'a':
        edit.anchor = 0;
        edit.caret = length;
        edit.invalid = true;
        OfferPrimary(display, edit);
        return true;
      case 'c':
        if (selection) OwnSelection(display, edit, display.atoms.clipboard, chosen);
        return true;
      case 'x':
        if (selection) {
          // The text is offered before it is removed; chosen was copied above and does not change
          // with the edit.
          OwnSelection(display, edit, display.atoms.clipboard, chosen);
          ReplaceSelection(edit, WindowText());
        }
        return true;
      case 'v':
        RequestPaste(display, edit, display.atoms.clipboard);
        return true;
    }
    // Leaving here keeps other Control combinations from being inserted as typed text.
    return false;
  }
  if (typed.empty()) return false;
  ReplaceSelection(edit, OneLine(typed));
  return true;
}

void EditPaste(Window& edit, const std::string& text) {
  const WindowText line = OneLine(text);
  // When nothing is left after filtering, the selection must survive, and an empty replacement
  // would delete it.
  if (!line.empty()) ReplaceSelection(edit, line);
}

void ButtonPointer(Window& button, UINT message, int x, int y) {
  const bool inside = x >= 0 && y >= 0 && x < ClientWidth(button) && y < ClientHeight(button);
  if (message == WM_LBUTTONDOWN) {
    button.pressed = true;
  } else if (message == WM_MOUSEMOVE) {
    button.pressed = inside;
  } else if (message == WM_LBUTTONUP) {
    // Read before pressed is cleared; a release outside the button cancels the click.
    const bool clicked = button.pressed && inside;
    button.pressed = false;
    if (clicked) {
      // In a message box the button's id becomes the answer; anywhere else the owner is notified.
      if (Window* box = Find(button.parent); box != nullptr && box->kind == WindowKind::kMessageBox)
        box->result = button.id;
      else
        SendNotify(button, 0);  // BN_CLICKED
    }
  }
  button.invalid = true;
}

void MessageBoxKey(Window& box, uint32_t keysym, bool shift) {
  const std::vector<Window*> buttons = BoxButtons(box);
  // With no buttons, count - 1 would wrap around and the remainder below would divide by zero.
  if (buttons.empty()) return;
  const std::size_t count = buttons.size();
  switch (keysym) {
    case 0xFF0D:  // Enter
    case 0xFF8D:  // Enter on the keypad
    case 0x20:    // Space
      box.result = buttons[std::min(box.focusedButton, count - 1)]->id;
      return;
    case 0xFF1B:  // Escape: Cancel where there is one; a box with only OK takes it as OK
      for (const Window* button : buttons)
        if (button->id == IDCANCEL) box.result = IDCANCEL;
      // A result of 0 means no answer yet, so Escape does nothing in a box with several buttons
      // and no Cancel.
      if (box.result == 0 && count == 1) box.result = buttons[0]->id;
      return;
    case 0xFF09:  // Tab
    case 0xFE20:  // Shift+Tab
    case 0xFF51:  // Left
    case 0xFF53:  // Right
    {
      const bool back = keysym == 0xFF51 || keysym == 0xFE20 || (keysym == 0xFF09 && shift);
      // Adding count - 1 steps back without going below zero in the unsigned index: from 0 of 3
      // buttons it gives 2.
      box.focusedButton = (box.focusedButton + (back ? count - 1 : 1)) % count;
      // Both the button that loses the focus and the one that gains it need repainting.
      for (Window* button : buttons) button->invalid = true;
      return;
    }
  }
}

void RequestPaste(Display& display, Window& edit, xcb_atom_t selection) {
  const WindowSystem& system = System();
  // This client's own selection needs no round trip through the server.
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
      display.connection, xcb_get_selection_owner(display.connection, selection), nullptr);
  const bool ours = owner != nullptr && Find(HandleOf(owner->owner)) != nullptr;
  std::free(owner);
  if (ours) {
    EditPaste(edit,
              selection == display.atoms.clipboard ? system.clipboardText : system.primaryText);
    return;
  }
  // This only asks the owner to write the text as UTF-8 into the transfer property of the edit's
  // window. The answer comes later as an event, so nothing has been pasted on return.
  xcb_convert_selection(display.connection, edit.xid, selection, display.atoms.utf8String,
                        display.atoms.transfer, XCB_CURRENT_TIME);
}

void OwnSelection(Display& display, Window& window, xcb_atom_t selection, const std::string& text) {
  // The text is stored before ownership is claimed, so that it is there when another client asks
  // for it.
  WindowSystem& system = System();
  (selection == display.atoms.clipboard ? system.clipboardText : system.primaryText) = text;
  xcb_set_selection_owner(display.connection, window.xid, selection, XCB_CURRENT_TIME);
}

std::string Utf8Of(const WindowText& text) { return ToUtf8(text); }

WindowText TextOfUtf8(const std::string& text) { return FromUtf8(text); }

}  // namespace platform::x11
