// The settings window through the loaded library, as a host uses it: CreateSettingsWindow in
// a host window, the real controls driven with the messages the user's actions send.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/drawing/PngEncoder.h"
#include "platform/loader/DynamicLibrary.h"
#include "res/ResourceIds.h"
#include "tests/support/HostWindow.h"
#include "tests/support/PluginApi.h"
#include "tests/ui/SettingsWindowChecks.h"
#include "ui/PluginDlg.h"

namespace {

constexpr uint32_t kCurve = 0x003200;
constexpr uint32_t kGrey = 0x969696;
constexpr uint32_t kWhite = 0xFFFFFF;

const double kDefaultGain = 32767.5 / 32767.0;

class SettingsWindow : public testing::Test {
 protected:
  // One host window for all: under Wine, destroying a shown top-level window takes seconds.
  static void SetUpTestSuite() { host_ = new CHostWindow; }
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }

  void TearDown() override { Close(); }

  void Open(double dryOut = kDefaultGain, int32_t cutOffFreq = 1000, int32_t bandWidth = 400) {
    Close();
    settings_ = MakeSettings(dryOut, cutOffFreq, bandWidth);
    settings_->volume2 = 0.125;
    window_ = PluginApi::Get().CreateSettingsWindow(host_->Handle(), settings_.get());
    ASSERT_NE(window_, nullptr);
    EXPECT_FALSE(platform::IsWindowVisible(window_)) << "the window is made hidden";
    platform::ShowWindow(window_, true);
    EXPECT_TRUE(host_->Pump().empty()) << "making the window notified the host";
    boxes_.Take();
  }
  void Close() {
    if (window_ != nullptr) platform::DestroyWindow(window_);
    window_ = nullptr;
    host_->Pump();
    settings_.reset();
  }

  HWND Item(int id) const { return platform::GetDlgItem(window_, id); }
  std::u16string TextOf(int id) const { return ToU16(platform::ReadWindowText(Item(id))); }
  int Position(int id) const {
    return static_cast<int>(platform::SendToWindow(Item(id), TBM_GETPOS, 0, 0));
  }

  void Focus(int id) {
    host_->Activate();
    platform::SetFocus(Item(id));
    ASSERT_EQ(platform::GetFocus(), Item(id));
  }
  // What typing does: the edit's text changes and the edit tells the dialog.
  void Type(int id, const std::u16string& text) {
    platform::WriteWindowText(Item(id), FromU16(text));
  }
  // Leaving an edit: the focus goes to the dry slider.
  void Leave(int id) {
    ASSERT_EQ(platform::GetFocus(), Item(id));
    Focus(IDC_DRY_SLIDER);
  }
  // What the trackbar does when the user moves it: the thumb moves, then it scrolls.
  void Slide(int id, int position, UINT code) {
    platform::SendToWindow(Item(id), TBM_SETPOS, 1, position);
    platform::SendToWindow(window_, WM_VSCROLL, (static_cast<WPARAM>(position) << 16) | code,
                           reinterpret_cast<LPARAM>(Item(id)));
  }

  int Notifications() { return SettingsChangedNotifications(*host_, window_); }
  std::vector<int> GridColumns() { return ChartGridColumns(*host_, Item(IDC_CHART)); }
  // The platform's own drawing plays the recorded picture back stretched to the window, from
  // the bounds of what was drawn: lines move by a pixel or two, more when the curve runs
  // beyond the view after a zoom. The in-memory windows show the picture as drawn.
  static void ExpectColumnsNear(const std::vector<int>& found, const std::vector<int>& expected) {
    ASSERT_EQ(found.size(), expected.size()) << testing::PrintToString(found);
    for (std::size_t i = 0; i < found.size(); ++i)
      EXPECT_NEAR(found[i], expected[i], 2) << testing::PrintToString(found);
  }
  bool ChartShowsTheCurve() {
    host_->Pump();
    const WindowPicture chart = CaptureWindow(Item(IDC_CHART));
    int curve = 0;
    for (uint32_t pixel : chart.pixels) curve += pixel == kCurve;
    return curve > 100;
  }
  void Mouse(UINT message, int x, int y) {
    platform::SendToWindow(
        Item(IDC_CHART), message, 0,
        static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x)));
  }

  static CHostWindow* host_;
  CMessageBoxWatch boxes_;
  SettingsPtr settings_;
  HWND window_ = nullptr;
};

CHostWindow* SettingsWindow::host_ = nullptr;

TEST_F(SettingsWindow, ShowsTheRecordWithoutChangingIt) {
  Open(0.75, 1000, 400);
  EXPECT_EQ(platform::GetParent(window_), host_->Handle());
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"1000");
  EXPECT_EQ(TextOf(IDC_BANDWIDTH_EDIT), u"400");
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT), u"75%\n(-2.5 dB)");
  EXPECT_EQ(Position(IDC_DRY_SLIDER), 25);
  EXPECT_EQ(Position(IDC_CENTER_SLIDER), 19030);
  EXPECT_EQ(Position(IDC_BANDWIDTH_SLIDER), 4601);
  struct Range {
    int id, low, high;
  };
  for (const Range& r : {Range{IDC_DRY_SLIDER, 0, 100}, Range{IDC_CENTER_SLIDER, 30, 20000},
                         Range{IDC_BANDWIDTH_SLIDER, 1, 5000}}) {
    EXPECT_EQ(platform::SendToWindow(Item(r.id), TBM_GETRANGEMIN, 0, 0), r.low) << r.id;
    EXPECT_EQ(platform::SendToWindow(Item(r.id), TBM_GETRANGEMAX, 0, 0), r.high) << r.id;
  }
  // The chart is control 32215, a shown child in the rectangle (160, 1)-(313, 120) in dialog
  // units: (280, 2)-(548, 195) with the dialog font's base units 7 and 13.
  HWND chart = Item(IDC_CHART);
  ASSERT_NE(chart, nullptr);
  const platform::WindowRect client = platform::GetClientRect(chart);
  EXPECT_EQ(client.right, 268);
  EXPECT_EQ(client.bottom, 193);
  EXPECT_EQ(settings_->dryOut, 0.75);
  EXPECT_EQ(settings_->volume2, 0.125);
  EXPECT_EQ(settings_->cutOffFreq, 1000);
  EXPECT_EQ(settings_->bandWidth, 400);
  EXPECT_EQ(Notifications(), 0);
  EXPECT_TRUE(boxes_.Take().empty());
}

// A record may hold anything a host or a stored preset put there: the window shows the
// nearest values in range (the lowest for a gain that is not a number) and changes nothing.
TEST_F(SettingsWindow, ARecordOutOfEveryRangeShowsTheNearestValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double dryOut;
    int32_t center, bandwidth;
    const char16_t *valueText, *centerText, *bandwidthText;
  } cases[] = {
      {nan, INT32_MIN, INT32_MIN, u"0%\n(-Inf dB)", u"30", u"1"},
      {1e300, INT32_MAX, INT32_MAX, u"100%\n(0 dB)", u"20000", u"5000"},
      {-infinity, -1, 0, u"0%\n(-Inf dB)", u"30", u"1"},
      {infinity, 20001, 5001, u"100%\n(0 dB)", u"20000", u"5000"},
      {-nan, 29, -400, u"0%\n(-Inf dB)", u"30", u"1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.center);
    Open(c.dryOut, c.center, c.bandwidth);
    EXPECT_EQ(TextOf(IDC_VALUE_TEXT), c.valueText);
    EXPECT_EQ(TextOf(IDC_CENTER_EDIT), c.centerText);
    EXPECT_EQ(TextOf(IDC_BANDWIDTH_EDIT), c.bandwidthText);
    EXPECT_EQ(settings_->cutOffFreq, c.center);
    EXPECT_EQ(settings_->bandWidth, c.bandwidth);
    EXPECT_EQ(Notifications(), 0);
    EXPECT_TRUE(boxes_.Take().empty());
  }
}

TEST_F(SettingsWindow, TheValueTextGivesTheLevelInPercentAndDecibels) {
  struct Case {
    double dryOut;
    std::u16string text;
  };
  const Case cases[] = {
      {kDefaultGain, u"100%\n(0 dB)"}, {0.99, u"99%\n(-0.1 dB)"},  {0.75, u"75%\n(-2.5 dB)"},
      {0.5, u"50%\n(-6 dB)"},          {0.505, u"51%\n(-5.8 dB)"}, {0.33, u"33%\n(-9.6 dB)"},
      {0.01, u"1%\n(-40 dB)"},         {0.005, u"1%\n(-40 dB)"},   {0.004, u"0%\n(-Inf dB)"},
      {0.0, u"0%\n(-Inf dB)"},
  };
  for (const Case& c : cases) {
    Open(c.dryOut);
    EXPECT_EQ(TextOf(IDC_VALUE_TEXT), c.text) << c.dryOut;
  }
}

// The window passes whole percentages only; the threshold of 2^-23 lies far below them.
TEST(PercentToDecibels, AboveAndBelowItsThreshold) {
  constexpr double kThreshold = 1.1920928955078125e-07;       // 2^-23
  constexpr double kMinusInfinity = -3.4028234663852886e+38;  // the "-Inf" text's value
  struct Case {
    double percent, decibels;
  };
  const Case cases[] = {
      {100.0, 0.0},
      {1e-4, -120.0},
      {-1e-4, -120.0},
      {kThreshold, 20.0 * std::log10(kThreshold / 100.0)},
      {std::nextafter(kThreshold, 0.0), kMinusInfinity},
      {0.0, kMinusInfinity},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(PercentToDecibels(c.percent), c.decibels, 1e-9) << c.percent;
  }
}

TEST_F(SettingsWindow, DraggingTheDrySliderWritesTheRecordOnlyWhenReleased) {
  Open(kDefaultGain);
  Slide(IDC_DRY_SLIDER, 63, TB_THUMBTRACK);
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT), u"37%\n(-8.6 dB)");
  EXPECT_EQ(settings_->dryOut, kDefaultGain);
  EXPECT_EQ(Notifications(), 0);
  Slide(IDC_DRY_SLIDER, 63, TB_THUMBPOSITION);
  EXPECT_EQ(settings_->dryOut, 37 / 100.0);
  EXPECT_EQ(settings_->volume2, 0.125);
  EXPECT_EQ(Notifications(), 1);
  // The end of the gesture writes and notifies once more.
  Slide(IDC_DRY_SLIDER, 63, TB_ENDTRACK);
  EXPECT_EQ(Notifications(), 1);
  // Stepping with the keys follows the texts only, until the gesture ends.
  Slide(IDC_DRY_SLIDER, 100, TB_LINEDOWN);
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT), u"0%\n(-Inf dB)");
  EXPECT_EQ(settings_->dryOut, 0.37);
  EXPECT_EQ(Notifications(), 0);
  Slide(IDC_DRY_SLIDER, 100, TB_ENDTRACK);
  EXPECT_EQ(settings_->dryOut, 0.0);
  EXPECT_EQ(Notifications(), 1);
}

TEST_F(SettingsWindow, TheFrequencySlidersMoveTheEditsAndTheRecord) {
  Open();
  Slide(IDC_CENTER_SLIDER, 18030, TB_THUMBTRACK);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"2000");
  EXPECT_EQ(settings_->cutOffFreq, 1000);
  Slide(IDC_CENTER_SLIDER, 18030, TB_ENDTRACK);
  EXPECT_EQ(settings_->cutOffFreq, 2000);
  Slide(IDC_BANDWIDTH_SLIDER, 1, TB_THUMBPOSITION);
  EXPECT_EQ(TextOf(IDC_BANDWIDTH_EDIT), u"5000");
  EXPECT_EQ(settings_->bandWidth, 5000);
  EXPECT_EQ(Notifications(), 2);
  EXPECT_TRUE(boxes_.Take().empty());
}

TEST_F(SettingsWindow, AHorizontalScrollReadsTheControlsAndWritesTheRecord) {
  // No control of the window scrolls horizontally; the rule still reads the controls back,
  // follows in the texts and writes the record, whatever the code.
  Open();
  platform::SendToWindow(Item(IDC_DRY_SLIDER), TBM_SETPOS, 1, 50);
  platform::SendToWindow(Item(IDC_CENTER_SLIDER), TBM_SETPOS, 1, 18030);
  platform::SendToWindow(window_, WM_HSCROLL, TB_THUMBTRACK, 0);
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT), u"50%\n(-6 dB)");
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"2000");
  EXPECT_EQ(settings_->dryOut, 0.5);
  EXPECT_EQ(settings_->cutOffFreq, 2000);
  EXPECT_EQ(Notifications(), 1);
}

TEST_F(SettingsWindow, TypingAppliesOnlyNumbersInRangeAndLeavingCorrectsTheRest) {
  Open();
  Focus(IDC_CENTER_EDIT);
  Type(IDC_CENTER_EDIT, u"");
  Type(IDC_CENTER_EDIT, u"5");
  EXPECT_EQ(settings_->cutOffFreq, 1000);
  EXPECT_EQ(Position(IDC_CENTER_SLIDER), 19030);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"5") << "the text stays as typed";
  EXPECT_EQ(Notifications(), 0);

  Type(IDC_CENTER_EDIT, u"50");
  EXPECT_EQ(settings_->cutOffFreq, 50);
  EXPECT_EQ(Position(IDC_CENTER_SLIDER), 19980);
  EXPECT_EQ(Notifications(), 1);

  Type(IDC_CENTER_EDIT, u"5");
  EXPECT_EQ(Notifications(), 0);
  Leave(IDC_CENTER_EDIT);
  EXPECT_EQ(settings_->cutOffFreq, 30);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"30");
  EXPECT_EQ(Position(IDC_CENTER_SLIDER), 20000);
  EXPECT_EQ(Notifications(), 1);
  EXPECT_EQ(settings_->bandWidth, 400);
  EXPECT_EQ(settings_->volume2, 0.125);
}

TEST_F(SettingsWindow, LeadingBlanksAndZerosAndATrailingLetter) {
  Open();
  Focus(IDC_CENTER_EDIT);
  for (const char16_t* typed : {u"", u" ", u" 0", u" 01", u" 010"}) {
    Type(IDC_CENTER_EDIT, typed);
    EXPECT_EQ(settings_->cutOffFreq, 1000);
  }
  EXPECT_EQ(Notifications(), 0);
  Type(IDC_CENTER_EDIT, u" 0100");
  EXPECT_EQ(settings_->cutOffFreq, 100);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"100");
  EXPECT_EQ(Notifications(), 1);
  // The letter is taken out at once, and 100 is applied again.
  Type(IDC_CENTER_EDIT, u"100a");
  EXPECT_EQ(settings_->cutOffFreq, 100);
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"100");
  EXPECT_EQ(Notifications(), 1);
}

TEST_F(SettingsWindow, LeavingTheBandwidthEditCorrectsToItsBounds) {
  struct Case {
    std::u16string typed;
    int32_t bandWidth;
    std::u16string shown;
    int position;
  };
  const Case cases[] = {
      {u"", 1, u"1", 5000},  {u"abc", 1, u"1", 5000},     {u"-7", 1, u"1", 5000},
      {u"0", 1, u"1", 5000}, {u"9999", 5000, u"5000", 1}, {u"5001", 5000, u"5000", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    Open();
    Focus(IDC_BANDWIDTH_EDIT);
    Type(IDC_BANDWIDTH_EDIT, c.typed);
    EXPECT_EQ(settings_->bandWidth, 400) << "ignored while typed";
    EXPECT_EQ(Notifications(), 0);
    Leave(IDC_BANDWIDTH_EDIT);
    EXPECT_EQ(settings_->bandWidth, c.bandWidth);
    EXPECT_EQ(TextOf(IDC_BANDWIDTH_EDIT), c.shown);
    EXPECT_EQ(Position(IDC_BANDWIDTH_SLIDER), c.position);
    EXPECT_EQ(Notifications(), 1);
    EXPECT_EQ(settings_->cutOffFreq, 1000);
  }
}

TEST_F(SettingsWindow, LeavingAnEditThatShowsABoundWritesAndNotifiesAgain) {
  Open();
  Focus(IDC_CENTER_EDIT);
  Type(IDC_CENTER_EDIT, u"30");
  EXPECT_EQ(settings_->cutOffFreq, 30);
  EXPECT_EQ(Notifications(), 1);
  Leave(IDC_CENTER_EDIT);
  EXPECT_EQ(settings_->cutOffFreq, 30);
  EXPECT_EQ(Notifications(), 1);
  // Inside the bounds, leaving changes nothing.
  Focus(IDC_CENTER_EDIT);
  Type(IDC_CENTER_EDIT, u"31");
  EXPECT_EQ(Notifications(), 1);
  Leave(IDC_CENTER_EDIT);
  EXPECT_EQ(Notifications(), 0);
}

TEST_F(SettingsWindow, ASliderMovedWhileAnEditHoldsBadTextShowsTheMessage) {
  struct Case {
    int edit;
    std::u16string typed;
    int slider;
    int position;
    std::u16string message;
  };
  const Case cases[] = {
      {IDC_CENTER_EDIT, u"abc", IDC_BANDWIDTH_SLIDER, 4001, u"Enter a positive integer."},
      {IDC_CENTER_EDIT, u"25000", IDC_BANDWIDTH_SLIDER, 4001,
       u"Enter an integer between 30 and 20000."},
      {IDC_BANDWIDTH_EDIT, u"9999", IDC_DRY_SLIDER, 50, u"Enter an integer between 1 and 5000."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    Open();
    Focus(c.edit);
    Type(c.edit, c.typed);
    EXPECT_EQ(Notifications(), 0);
    Slide(c.slider, c.position, TB_ENDTRACK);
    const std::vector<ShownMessageBox> shown = boxes_.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_TRUE(shown[0].exclamation);
    EXPECT_EQ(platform::GetFocus(), Item(c.edit));
    // The refresh puts the slider's value back into the edit; the exchange stopped at the
    // edit, so a slider after it in the exchange is set back too.
    EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"1000");
    EXPECT_EQ(TextOf(IDC_BANDWIDTH_EDIT), u"400");
    EXPECT_EQ(Position(IDC_BANDWIDTH_SLIDER), 4601);
    EXPECT_EQ(settings_->cutOffFreq, 1000);
    EXPECT_EQ(settings_->bandWidth, 400);
    // The record is written from the sliders' positions: the default gain becomes 1.
    EXPECT_EQ(settings_->dryOut, c.slider == IDC_DRY_SLIDER ? 0.5 : 1.0);
    EXPECT_EQ(Notifications(), 1);
  }
}

TEST_F(SettingsWindow, TheChartShowsTheResponseZoomsAndRefitsOnANewMeasurement) {
  Open();
  // Right after creation, without any user action.
  EXPECT_TRUE(ChartShowsTheCurve());
  // 268 x 193 pixels, x 2..6 at 46 pixels a unit: grid lines at 76, 122, 168, 214, shown one
  // pixel to the left.
  const std::vector<int> fitted = {75, 121, 167, 213};
  ExpectColumnsNear(GridColumns(), fitted);
  // A drag from x 80 to 200 covers x 3..6: 62 pixels a unit, lines at 92, 154, 216.
  Mouse(WM_LBUTTONDOWN, 80, 100);
  Mouse(WM_MOUSEMOVE, 200, 150);
  Mouse(WM_LBUTTONUP, 200, 150);
  const std::vector<int> zoomed = GridColumns();
  ASSERT_EQ(zoomed.size(), 3u) << testing::PrintToString(zoomed);
  for (std::size_t i = 1; i < zoomed.size(); ++i) EXPECT_NEAR(zoomed[i] - zoomed[i - 1], 62, 5);
  EXPECT_TRUE(ChartShowsTheCurve());
  EXPECT_EQ(Notifications(), 0) << "zooming changes no setting";
  // An accepted change measures again, and the new curve is fitted.
  Focus(IDC_CENTER_EDIT);
  Type(IDC_CENTER_EDIT, u"2000");
  EXPECT_EQ(Notifications(), 1);
  ExpectColumnsNear(GridColumns(), fitted);
}

TEST_F(SettingsWindow, AScreenshotShowsTheControlsAndTheCurve) {
  Open();
  host_->Pump();
  const WindowPicture shot = CaptureWindow(host_->Handle());
  if (shot.pixels.empty()) {
    GTEST_SKIP() << "the in-memory windows of this build draw no controls of their own";
  }
  const std::string path = platform::ExecutableDirectory() + "/settings_window.png";
  std::string error;
  EXPECT_TRUE(WritePngFile(path, shot.width, shot.height, shot.pixels, error)) << error;

  std::set<uint32_t> colours(shot.pixels.begin(), shot.pixels.end());
  EXPECT_GT(colours.size(), 4u) << "a blank picture";
  std::size_t black = 0;
  for (uint32_t pixel : shot.pixels) black += pixel == 0;
  EXPECT_LT(black, shot.pixels.size() / 2) << "a black picture";
  for (uint32_t colour : {kCurve, kGrey, kWhite})
    EXPECT_EQ(colours.count(colour), 1u) << std::hex << colour;
  // Each control draws something: more than one colour inside its rectangle (in pixels, from
  // the template's dialog units with the base units 7 and 13).
  struct Area {
    const char* what;
    int left, top, right, bottom;
  };
  for (const Area& a : {Area{"dry slider", 23, 15, 54, 162}, Area{"centre edit", 75, 167, 133, 186},
                        Area{"value text", 4, 166, 70, 195}, Area{"Dry Out", 7, 0, 66, 13}}) {
    std::set<uint32_t> inside;
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) inside.insert(shot.Pixel(x, y));
    EXPECT_GT(inside.size(), 1u) << a.what;
  }
}

TEST_F(SettingsWindow, CreationNeedsARecordAndAParent) {
  SettingsPtr settings = MakeSettings(kDefaultGain, 1000, 400);
  EXPECT_EQ(PluginApi::Get().CreateSettingsWindow(host_->Handle(), nullptr), nullptr);
  EXPECT_EQ(PluginApi::Get().CreateSettingsWindow(nullptr, settings.get()), nullptr);
  EXPECT_EQ(settings->cutOffFreq, 1000);
}

TEST(SettingsWindowLifetime, DestroyingTheHostDeletesTheDialogAndKeepsTheRecord) {
  CHostWindow host;
  SettingsPtr settings = MakeSettings(0.5, 2000, 300);
  PluginSettings before;
  std::memcpy(&before, settings.get(), sizeof before);
  HWND window = PluginApi::Get().CreateSettingsWindow(host.Handle(), settings.get());
  ASSERT_NE(window, nullptr);
  HWND chart = platform::GetDlgItem(window, IDC_CHART);
  host.Destroy();
  EXPECT_FALSE(platform::IsWindow(window));
  EXPECT_FALSE(platform::IsWindow(chart));
  EXPECT_EQ(std::memcmp(&before, settings.get(), sizeof before), 0);
}

}  // namespace
