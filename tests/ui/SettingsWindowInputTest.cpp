// The settings window driven as a user drives it on Linux: real key presses and pointer moves
// through the X server (XTest), so that the controls' own handling of the input is what runs.
// Linux only: on Windows the platform's controls take the input, and the settings window
// tests drive them with the messages that the input sends.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bandreject/x11.h"
#include "platform/windows/X11Host.h"
#include "res/ResourceIds.h"
#include "tests/support/HostWindow.h"
#include "tests/support/PluginApi.h"
#include "tests/support/linux/UserInput.h"
#include "tests/ui/SettingsWindowChecks.h"

namespace {

const double kDefaultGain = 32767.5 / 32767.0;

// The trackbars' thumb: 11 pixels long, its centre travelling from 13 pixels below the top to
// 14 above the bottom of the 148 pixels of the template's sliders.
constexpr int kThumbX = 14;
constexpr int kTravelTop = 13;
constexpr int kTravelBottom = 134;

// Another program on the display that copies and pastes through the clipboard.
class COtherClient {
 public:
  COtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    clipboard_ = Atom("CLIPBOARD");
    utf8_ = Atom("UTF8_STRING");
    property_ = Atom("PASTED");
  }
  ~COtherClient() { xcb_disconnect(connection_); }

  // Copies to the clipboard, or selects the text (the primary selection).
  void Copy(const std::string& text, bool primary = false) {
    text_ = text;
    xcb_set_selection_owner(connection_, window_,
                            primary ? xcb_atom_t{XCB_ATOM_PRIMARY} : clipboard_, XCB_CURRENT_TIME);
    RoundTrip();
  }
  // Answers the requests for what it copied that have come meanwhile.
  void Serve() {
    RoundTrip();
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
        const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request->requestor,
                            request->property, utf8_, 8, static_cast<uint32_t>(text_.size()),
                            text_.data());
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = request->property;
        notify.time = request->time;
        xcb_send_event(connection_, 0, request->requestor, 0,
                       reinterpret_cast<const char*>(&notify));
      }
      std::free(event);
    }
    RoundTrip();
  }
  // Pastes: asks the clipboard's owner, lets the window layer answer, and reads the text.
  std::string Paste() {
    xcb_convert_selection(connection_, window_, clipboard_, utf8_, property_, XCB_CURRENT_TIME);
    RoundTrip();
    platform::x11::SyncAndDispatch();
    RoundTrip();
    std::string text;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, property_, XCB_ATOM_ANY, 0, 1024), nullptr);
        if (reply != nullptr) {
          text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<std::size_t>(xcb_get_property_value_length(reply)));
          std::free(reply);
        }
      }
      std::free(event);
    }
    return text;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
  }
  void RoundTrip() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  xcb_atom_t clipboard_, utf8_, property_;
  std::string text_;
};

class SettingsWindowInput : public testing::Test {
 protected:
  static void SetUpTestSuite() { host_ = new CHostWindow; }
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }

  void SetUp() override {
    settings_ = MakeSettings(kDefaultGain, 1000, 400);
    window_ = PluginApi::Get().CreateSettingsWindow(host_->Handle(), settings_.get());
    ASSERT_NE(window_, nullptr);
    platform::ShowWindow(window_, true);
    host_->Pump();
    boxes_.Take();
  }
  void TearDown() override {
    platform::DestroyWindow(window_);
    host_->Pump();
  }

  HWND Item(int id) const { return platform::GetDlgItem(window_, id); }
  std::u16string TextOf(int id) const { return ToU16(platform::ReadWindowText(Item(id))); }
  int Position(int id) const {
    return static_cast<int>(platform::SendToWindow(Item(id), TBM_GETPOS, 0, 0));
  }
  int ThumbY(int id, int low, int high) const {
    return kTravelTop + (Position(id) - low) * (kTravelBottom - kTravelTop) / (high - low);
  }
  int Notifications() { return SettingsChangedNotifications(*host_, window_); }
  std::vector<int> GridColumns() { return ChartGridColumns(*host_, Item(IDC_CHART)); }
  // A click into an edit, then everything in it selected with Ctrl+A.
  void ClickAndSelectAll(int id) {
    user_input::Click(Item(id), 10, 8);
    user_input::Key('a', false, true);
    host_->Pump();
    ASSERT_EQ(platform::GetFocus(), Item(id));
  }

  static CHostWindow* host_;
  CMessageBoxWatch boxes_;
  SettingsPtr settings_;
  HWND window_ = nullptr;
};

CHostWindow* SettingsWindowInput::host_ = nullptr;

TEST_F(SettingsWindowInput, TypedKeysApplyNumbersInRangeAndLeavingWithTabCorrects) {
  ClickAndSelectAll(IDC_CENTER_EDIT);
  user_input::Type("5");
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"5");
  EXPECT_EQ(Notifications(), 0) << "5 Hz is out of range";
  user_input::Type("0");
  EXPECT_EQ(Notifications(), 1);
  EXPECT_EQ(settings_->cutOffFreq, 50);
  EXPECT_EQ(Position(IDC_CENTER_SLIDER), 19980);
  user_input::Key(user_input::kBackSpace);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"5");
  EXPECT_EQ(Notifications(), 0);
  // Tab leaves the edit for the next control in the template's order, the bandwidth slider.
  user_input::Key(user_input::kTab);
  EXPECT_EQ(Notifications(), 1);
  EXPECT_EQ(platform::GetFocus(), Item(IDC_BANDWIDTH_SLIDER));
  EXPECT_EQ(settings_->cutOffFreq, 30);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"30");
  // Tab onto the bandwidth edit selects its text, so typing replaces it.
  user_input::Key(user_input::kTab);
  user_input::Type("250");
  EXPECT_EQ(Notifications(), 3) << "2, 25 and 250 are applied";
  EXPECT_EQ(settings_->bandWidth, 250);
  // Shift+Tab goes back.
  user_input::Key(user_input::kTab, true);
  host_->Pump();
  EXPECT_EQ(platform::GetFocus(), Item(IDC_BANDWIDTH_SLIDER));
  EXPECT_TRUE(boxes_.Take().empty());
}

TEST_F(SettingsWindowInput, EditingKeysMoveTheCaretAndDeleteAroundIt) {
  ClickAndSelectAll(IDC_CENTER_EDIT);
  user_input::Type("1234");
  EXPECT_EQ(Notifications(), 2) << "1 and 12 are out of range";
  // Home, Delete: 234; End, Left, Shift+Left, Backspace: 24 → out of range, then 4 typed: 244.
  user_input::Key(user_input::kHome);
  user_input::Key(user_input::kDelete);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"234");
  user_input::Key(user_input::kEnd);
  user_input::Key(user_input::kLeft);
  user_input::Key(user_input::kLeft, true);
  user_input::Key(user_input::kBackSpace);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"24");
  user_input::Type("9");
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"294");
  EXPECT_EQ(settings_->cutOffFreq, 294);
  // Right at the end stays there: 0 typed after it ends the text, and Backspace takes it again.
  user_input::Key(user_input::kRight);
  user_input::Key(user_input::kRight);
  user_input::Type("0");
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"2940");
  user_input::Key(user_input::kBackSpace);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"294");
  // Delete at the end deletes nothing; Left and Right end a selection at its start and its end.
  user_input::Key(user_input::kDelete);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"294");
  user_input::Key(user_input::kLeft);
  user_input::Key(user_input::kLeft, true);
  user_input::Key(user_input::kRight);
  user_input::Type("1");
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"2914");
  user_input::Key(user_input::kLeft, true);
  user_input::Key(user_input::kLeft);
  user_input::Key(user_input::kDelete);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"294");
  Notifications();
  // Copy it, and paste it over the bandwidth edit's text.
  user_input::Key('a', false, true);
  user_input::Key('c', false, true);
  ClickAndSelectAll(IDC_BANDWIDTH_EDIT);
  EXPECT_EQ(Notifications(), 0);
  user_input::Key('v', false, true);
  EXPECT_EQ(TextOf(IDC_BANDWIDTH_EDIT), u"294");
  EXPECT_EQ(settings_->bandWidth, 294);
  EXPECT_EQ(Notifications(), 1);
}

TEST_F(SettingsWindowInput, CopyAndPasteGoThroughTheClipboardOfTheDisplay) {
  COtherClient other;
  other.Copy("2500");
  ClickAndSelectAll(IDC_CENTER_EDIT);
  user_input::Key('v', false, true);
  other.Serve();
  platform::x11::SyncAndDispatch();
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"2500");
  EXPECT_EQ(settings_->cutOffFreq, 2500);
  EXPECT_EQ(Notifications(), 1);

  // A line break in what is pasted does not enter the one line of the edit.
  other.Copy("123\n456");
  user_input::Key('a', false, true);
  user_input::Key('v', false, true);
  other.Serve();
  platform::x11::SyncAndDispatch();
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"123456");
  Notifications();

  user_input::Key('a', false, true);
  user_input::Type("1234");
  user_input::Key('a', false, true);
  user_input::Key('c', false, true);
  EXPECT_EQ(other.Paste(), "1234");

  // Text selected in another program goes in with the middle button, where the caret is.
  other.Copy("5", true);
  user_input::Key(user_input::kEnd);
  user_input::Click(Item(IDC_CENTER_EDIT), 10, 8, 2);
  other.Serve();
  platform::x11::SyncAndDispatch();
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"12345");
  EXPECT_EQ(settings_->cutOffFreq, 12345);

  // Cut: the text goes to the clipboard and out of the edit.
  user_input::Key('a', false, true);
  user_input::Key('x', false, true);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"");
  EXPECT_EQ(other.Paste(), "12345");
}

TEST_F(SettingsWindowInput, ALongTextScrollsSoThatTheCaretStaysInView) {
  ClickAndSelectAll(IDC_CENTER_EDIT);
  user_input::Type("12345678901234567890");
  host_->Pump();
  // The caret, one black column the height of a line, stands at the right end, not beyond.
  const WindowPicture edit = CaptureWindow(Item(IDC_CENTER_EDIT));
  int caret = -1;
  for (int x = 0; x < edit.width; ++x) {
    int black = 0;
    for (int y = 0; y < edit.height; ++y) black += edit.Pixel(x, y) == 0;
    if (black >= 12) caret = x;
  }
  EXPECT_GT(caret, edit.width - 6);
  EXPECT_LT(caret, edit.width - 2);
  user_input::Key(user_input::kHome);
  host_->Pump();
  const WindowPicture home = CaptureWindow(Item(IDC_CENTER_EDIT));
  int black = 0;
  for (int y = 0; y < home.height; ++y) black += home.Pixel(3, y) == 0;
  EXPECT_GE(black, 12) << "the caret at the start, at the left edge";
}

TEST_F(SettingsWindowInput, DraggingTheThumbFollowsInTheTextAndWritesOnRelease) {
  HWND slider = Item(IDC_DRY_SLIDER);
  user_input::MoveTo(slider, kThumbX, ThumbY(IDC_DRY_SLIDER, 0, 100));
  user_input::Button(1, true);
  for (int y = kTravelTop; y <= kTravelTop + 48; y += 8) user_input::MoveTo(slider, kThumbX, y);
  EXPECT_EQ(Notifications(), 0) << "nothing is written while dragging";
  const int position = Position(IDC_DRY_SLIDER);
  EXPECT_NEAR(position, 40, 1);
  const std::string level = std::to_string(100 - position) + "%";
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT).substr(0, level.size()),
            std::u16string(level.begin(), level.end()));
  // Past either end of the travel the thumb stops at that end of the range, and comes back.
  user_input::MoveTo(slider, kThumbX, kTravelBottom + 30);
  EXPECT_EQ(Position(IDC_DRY_SLIDER), 100);
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT).substr(0, 3), u"0%\n");
  user_input::MoveTo(slider, kThumbX, -10);
  EXPECT_EQ(Position(IDC_DRY_SLIDER), 0);
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT).substr(0, 5), u"100%\n");
  user_input::MoveTo(slider, kThumbX, kTravelTop + 48);
  EXPECT_EQ(Position(IDC_DRY_SLIDER), position);
  EXPECT_EQ(settings_->dryOut, kDefaultGain);
  // Release: TB_THUMBPOSITION, then TB_ENDTRACK, each writes the record and notifies.
  user_input::Button(1, false);
  EXPECT_EQ(Notifications(), 2);
  EXPECT_EQ(settings_->dryOut, (100 - position) / 100.0);
  EXPECT_EQ(platform::GetFocus(), slider);
}

TEST_F(SettingsWindowInput, KeysAndChannelClicksStepTheSliderAndEndTheGestureOnRelease) {
  platform::SetFocus(Item(IDC_DRY_SLIDER));
  struct Case {
    uint32_t key;
    int position;
  };
  // Arrows step by 1, Page Up/Down by a fifth of the range, Home and End go to the ends.
  for (const Case& c :
       {Case{user_input::kDown, 1}, Case{user_input::kPageDown, 21}, Case{user_input::kUp, 20},
        Case{user_input::kPageUp, 0}, Case{user_input::kEnd, 100}, Case{user_input::kHome, 0},
        Case{user_input::kRight, 1}, Case{user_input::kLeft, 0}}) {
    user_input::Key(c.key);
    EXPECT_EQ(Position(IDC_DRY_SLIDER), c.position) << c.key;
    EXPECT_EQ(Notifications(), 1) << "only the key's release writes" << c.key;
    EXPECT_EQ(settings_->dryOut, (100 - c.position) / 100.0) << c.key;
  }
  // A click on the channel below the thumb pages down once.
  user_input::Click(Item(IDC_DRY_SLIDER), kThumbX, 100);
  EXPECT_EQ(Position(IDC_DRY_SLIDER), 20);
  EXPECT_EQ(Notifications(), 1);
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT), u"80%\n(-1.9 dB)");
}

TEST_F(SettingsWindowInput, AHeldPressOnTheChannelPagesUntilTheThumbIsUnderThePointer) {
  HWND slider = Item(IDC_DRY_SLIDER);
  user_input::MoveTo(slider, kThumbX, 100);
  user_input::Button(1, true);
  EXPECT_EQ(Position(IDC_DRY_SLIDER), 20) << "the press pages once";
  // Held: again after half a second, then ten times a second, while the pointer is below the
  // thumb: 40, 60, 80 (the thumb at 80 spans y 105 to 115, past the pointer), then no more.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
  while (std::chrono::steady_clock::now() < end) {
    platform::x11::WaitForEvents(50);
    DispatchWindowEvents();
  }
  EXPECT_EQ(Position(IDC_DRY_SLIDER), 80);
  EXPECT_EQ(Notifications(), 0) << "paging writes nothing until the release";
  EXPECT_EQ(WindowEventsTimeout() >= 0, true) << "the timer runs while held";
  user_input::Button(1, false);
  EXPECT_EQ(Notifications(), 1);
  EXPECT_EQ(settings_->dryOut, 0.2);
  EXPECT_EQ(WindowEventsTimeout(), -1) << "nothing runs while the window is idle";
}

TEST_F(SettingsWindowInput, ABadNumberShowsAModalMessageBoxThatEnterCloses) {
  ClickAndSelectAll(IDC_CENTER_EDIT);
  user_input::Type("abc");
  EXPECT_EQ(Notifications(), 0);
  // A slider that scrolls while the edit keeps the focus reads the controls back (a click on
  // the slider would take the focus first, and leaving the edit corrects its text). The box
  // comes up, and Enter, pressed by the watcher, closes it.
  platform::SendToWindow(window_, WM_VSCROLL, TB_ENDTRACK,
                         reinterpret_cast<LPARAM>(Item(IDC_BANDWIDTH_SLIDER)));
  const std::vector<ShownMessageBox> shown = boxes_.Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Enter a positive integer.");
  EXPECT_TRUE(shown[0].exclamation);
  EXPECT_EQ(platform::GetFocus(), Item(IDC_CENTER_EDIT));
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"1000");
  EXPECT_EQ(settings_->cutOffFreq, 1000);
  EXPECT_EQ(Notifications(), 1);
  // The window takes the keys again once the box is gone.
  user_input::Key('a', false, true);
  user_input::Type("2000");
  EXPECT_EQ(settings_->cutOffFreq, 2000);
}

TEST_F(SettingsWindowInput, DraggingOnTheChartZoomsWithThePointerGrabbed) {
  const std::vector<int> fitted = GridColumns();
  ASSERT_EQ(fitted.size(), 4u);
  // The drag ends outside the chart, to its right: the grabbed pointer still reaches it, and the
  // corner is held at the plot area's right edge.
  HWND chart = Item(IDC_CHART);
  user_input::Drag(chart, 80, 100, 400, 150);
  const std::vector<int> zoomed = GridColumns();
  EXPECT_EQ(zoomed.size(), 3u) << testing::PrintToString(zoomed);
  // A click refits.
  user_input::Click(chart, 100, 100);
  EXPECT_EQ(GridColumns(), fitted);
  // The right button abandons a selection and keeps the view.
  user_input::MoveTo(chart, 80, 100);
  user_input::Button(1, true);
  user_input::MoveTo(chart, 200, 150);
  user_input::Button(3, true);
  user_input::Button(3, false);
  user_input::Button(1, false);
  EXPECT_EQ(GridColumns(), fitted);
  EXPECT_EQ(Notifications(), 0) << "zooming changes no setting";
}

}  // namespace
