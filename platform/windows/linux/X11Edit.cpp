// The X11 window layer's single-line edit: its text scrolled to keep the caret in view, the
// selection made with the pointer and the keys, and the X selections it copies to and pastes
// from.
#include <algorithm>
#include <cmath>

#include "X11Layer.h"
#include "X11Painting.h"

namespace platform::x11 {
namespace {

// Where the text of an edit starts: centred (ES_CENTER) or at the left when it fits; a longer
// text scrolled so that the caret stays in view (ES_AUTOHSCROLL), which moves edit.scroll.
double EditTextLeft(cairo_t* cr, Window& edit) {
  // Three pixels are kept free on either side. With a client width of 106, inner is 100; a text
  // 160 wide with the caret at its end gets a scroll of 61 and a left of -58, so the caret is
  // drawn at 102, the last column before the margin.
  const double inner = ClientWidth(edit) - 6.0;
  const double width = TextWidth(cr, Utf8Of(edit.text));
  if (width < inner) {
    edit.scroll = 0;
    return (edit.style & ES_CENTER) != 0 ? 3.0 + std::floor((inner - width) / 2) : 3.0;
  }
  const double caret = TextWidth(cr, Utf8Of(edit.text.substr(0, edit.caret)));
  if (caret - edit.scroll > inner - 1) edit.scroll = caret - inner + 1;
  if (caret < edit.scroll) edit.scroll = caret;
  // After a deletion the text may be shorter than the old scroll allows for; the upper bound pulls
  // it back so that no gap opens on the right. The width is at least inner here, so the bound is 1
  // or more, as std::clamp needs.
  edit.scroll = std::clamp(edit.scroll, 0.0, width - inner + 1);
  return 3.0 - std::round(edit.scroll);
}

// Centres one line of the dialog font, but never above pixel 2, where the border ends: a height of
// 22 with a 13 pixel font gives 4.
double EditTextTop(Display& display, const Window& edit) {
  return std::max(2, (ClientHeight(edit) - display.baseUnitY) / 2);
}

// Measures whole prefixes, as PaintEdit does for the caret, so a click lands on the boundaries
// that are drawn. Returns 0 for an empty text and the text's length for a pointer far to the
// right.
std::size_t CharacterAt(cairo_t* cr, const Window& edit, double left, int x) {
  // The boundary nearest to x.
  std::size_t best = 0;
  double bestDistance = 1e9;
  for (std::size_t i = 0; i <= edit.text.size(); ++i) {
    const double at = left + TextWidth(cr, Utf8Of(edit.text.substr(0, i)));
    const double distance = std::fabs(at - x);
    // Strictly less, so a tie goes to the left boundary: with boundaries at 3, 10 and 18, an x of
    // 14 gives index 1.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// Typing, deleting, cutting and pasting all end here. An empty selection makes it an insertion, an
// empty text a deletion. With "abcd", anchor 3 and caret 1, putting in "X" gives "aXd" with both
// at 2.
void ReplaceSelection(Window& edit, const WindowText& with) {
  const std::size_t start = edit.SelectionStart();
  edit.text.replace(start, edit.SelectionEnd() - start, with);
  edit.anchor = edit.caret = start + with.size();
  edit.invalid = true;
  // Sent last, when the text, caret and anchor agree again, since whoever handles it may read the
  // edit.
  SendNotify(edit, EN_CHANGE);
}

// The selected text becomes the primary selection, as X clients do.
void OfferPrimary(Display& display, Window& edit) {
  // An empty selection leaves the primary selection with its present owner, so a plain click does
  // not take it away.
  if (edit.SelectionStart() == edit.SelectionEnd()) return;
  OwnSelection(
      display, edit, XCB_ATOM_PRIMARY,
      Utf8Of(edit.text.substr(edit.SelectionStart(), edit.SelectionEnd() - edit.SelectionStart())));
}

// Keeps only what an edit of one line holds: no line breaks or other control characters.
WindowText OneLine(const std::string& text) {
  WindowText line;
  // Dropped characters leave nothing in their place: "a", a line break and "b" become "ab", and a
  // tab vanishes too.
  for (PluginChar c : TextOfUtf8(text))
    if (c >= 0x20 && c != 0x7F) line.push_back(c);
  return line;
}

}  // namespace

// Painting also settles the scroll: EditTextLeft moves it to follow the caret, so the code that
// moves the caret only has to mark the edit invalid.
void PaintEdit(Display& display, cairo_t* cr, Window& edit) {
  const int width = ClientWidth(edit);
  const int height = ClientHeight(edit);
  Fill(cr, 0, 0, width, height, kWhite);
  // The sunken edge of a bordered edit in a dialog.
  Fill(cr, 0, 0, width, 1, kShadow);
  Fill(cr, 0, 0, 1, height, kShadow);
  Fill(cr, 1, 1, width - 1, 2, kDarkShadow);
  Fill(cr, 1, 1, 2, height - 1, kDarkShadow);
  Fill(cr, 0, height - 1, width, height, kWhite);
  Fill(cr, width - 1, 0, width, height, kWhite);
  Fill(cr, 1, height - 2, width - 1, height - 1, kLight);
  Fill(cr, width - 2, 1, width - 1, height - 1, kLight);
  cairo_save(cr);
  // A scrolled text starts left of the edit and may run past its right side; the clip keeps it off
  // the two pixel border drawn above.
  cairo_rectangle(cr, 2, 2, width - 4, height - 4);
  cairo_clip(cr);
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
  // Without the focus the selection is kept but drawn like the rest of the text, and no caret is
  // shown.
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

// The edit's own default procedure: its selection, and the pointer.
LRESULT EditMessage(Window& edit, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_GETSEL: {
      const std::size_t start = edit.SelectionStart();
      const std::size_t end = edit.SelectionEnd();
      // Either address may be null, as the caller can take both ends from the result instead: a
      // selection from 2 to 5 returns 0x50002.
      if (wParam != 0) *reinterpret_cast<uint32_t*>(wParam) = static_cast<uint32_t>(start);
      if (lParam != 0) *reinterpret_cast<uint32_t*>(lParam) = static_cast<uint32_t>(end);
      return static_cast<LRESULT>((end << 16) | start);
    }
    case EM_SETSEL: {
      const std::size_t length = edit.text.size();
      // Read as signed so that a start of -1 is recognised: it drops the selection and leaves the
      // caret where it is.
      const auto start = static_cast<intptr_t>(wParam);
      if (start < 0) {
        edit.anchor = edit.caret;
      } else {
        // A negative end means the end of the text, so 0 and -1 select everything. Both ends are
        // held to the length because the substr calls elsewhere throw for a start beyond it.
        const intptr_t end = lParam < 0 ? static_cast<intptr_t>(length) : lParam;
        edit.anchor = std::min<std::size_t>(static_cast<std::size_t>(start), length);
        edit.caret = std::min<std::size_t>(static_cast<std::size_t>(end), length);
      }
      edit.invalid = true;
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
      // The coordinates are sign-extended from 16 bits, since a drag can leave the edit to the
      // left or above and then has negative ones.
      if (Display* display = OpenDisplay())
        EditPointer(*display, edit, message, static_cast<int16_t>(LOWORD(lParam)),
                    static_cast<int16_t>(HIWORD(lParam)), static_cast<uint16_t>(wParam));
      return 0;
  }
  return 0;
}

void EditPointer(Display& display, Window& edit, UINT message, int x, int, uint16_t keys) {
  const HWND handle = HandleOf(edit.xid);
  if (message == WM_MBUTTONUP) {
    // The paste goes to the caret or over the selection, not to the place under the pointer.
    RequestPaste(display, edit, XCB_ATOM_PRIMARY);
    return;
  }
  if (message == WM_LBUTTONUP) {
    // The primary selection is offered once, when the drag ends, rather than at each motion.
    edit.selecting = false;
    OfferPrimary(display, edit);
    return;
  }
  if (message == WM_MOUSEMOVE && !edit.selecting) return;
  // No painting is under way here, so a one pixel surface supplies a context to measure the text
  // with the dialog font.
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
    // With Shift the anchor stays, so the click extends the selection from there, as the motions
    // of a drag do.
    if ((keys & MK_SHIFT) == 0) edit.anchor = at;
  } else {
    edit.caret = at;
  }
  edit.invalid = true;
}

// Returns true when the key was the edit's, even if it changed nothing, such as Backspace at the
// start of the text.
bool EditKey(Display& display, Window& edit, uint32_t keysym, uint16_t state,
             const std::string& typed) {
  const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
  const bool control = (state & XCB_MOD_MASK_CONTROL) != 0;
  const std::size_t length = edit.text.size();
  // Moves the caret; with Shift the anchor stays behind and the grown or shrunk selection is
  // offered as the primary one, without it the selection collapses.
  auto moveTo = [&](std::size_t at) {
    edit.caret = at;
    if (!shift) edit.anchor = at;
    edit.invalid = true;
    if (shift) OfferPrimary(display, edit);
  };
  const bool selection = edit.SelectionStart() != edit.SelectionEnd();
  switch (keysym) {
    case 0xFF51:  // Left
      // Without Shift, a selection from 2 to 5 collapses to 2 on Left and, below, to 5 on Right,
      // wherever the caret was.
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
      // With nothing selected, the character before the caret is selected first and then removed
      // like any selection. At the start there is none, so no EN_CHANGE is sent.
      if (!selection && edit.caret > 0) edit.anchor = edit.caret - 1;
      if (edit.SelectionStart() != edit.SelectionEnd()) ReplaceSelection(edit, WindowText());
      return true;
    case 0xFFFF:  // Delete
      if (!selection && edit.caret < length) edit.anchor = edit.caret + 1;
      if (edit.SelectionStart() != edit.SelectionEnd()) ReplaceSelection(edit, WindowText());
      return true;
  }
  // Comes before the typed text, as a letter pressed with Control still has its character in typed
  // and would be inserted.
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
          // The text was copied into chosen above, so it outlasts the removal that follows.
          OwnSelection(display, edit, display.atoms.clipboard, chosen);
          ReplaceSelection(edit, WindowText());
        }
        return true;
      case 'v':
        RequestPaste(display, edit, display.atoms.clipboard);
        return true;
    }
    return false;
  }
  if (typed.empty()) return false;
  ReplaceSelection(edit, OneLine(typed));
  return true;
}

void EditPaste(Window& edit, const std::string& text) {
  const WindowText line = OneLine(text);
  // A paste with nothing left after filtering must not delete the selected text.
  if (!line.empty()) ReplaceSelection(edit, line);
}

}  // namespace platform::x11
