// The LV2 user interface as a host drives it: loaded from the bundle in the build tree by its
// descriptor, shown inside a host window, given port values, and used with real X input.
#include <gtest/gtest.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/common/Ports.h"
#include "platform/loader/DynamicLibrary.h"
#include "res/ResourceIds.h"
#include "tests/support/HostWindow.h"
#include "tests/support/linux/UserInput.h"

namespace {

struct PortWrite {
  uint32_t port;
  float value;
};

// Each test gets a freshly loaded module and one UI instance. SetUp creates the UI inside host_
// with the fixture itself as controller, so Write can find its way back and append to writes_.
// Tests call Send or make real input, then Idle, and only then read the window or writes_.
class Lv2Ui : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    module_ = platform::CDynamicLibrary::Open(
        platform::ExecutableDirectory() + "/../lv2/bandreject.lv2/bandreject_ui.so", error);
    ASSERT_TRUE(module_) << error;
    auto descriptorOf =
        reinterpret_cast<LV2UI_DescriptorFunction>(module_->Symbol("lv2ui_descriptor"));
    ASSERT_NE(descriptorOf, nullptr);
    descriptor_ = descriptorOf(0);
    ASSERT_NE(descriptor_, nullptr);
    EXPECT_STREQ(descriptor_->URI, "urn:bandreject:lv2:ui");
    // A null at index 1 ends the enumeration, so the module offers exactly one UI.
    EXPECT_EQ(descriptorOf(1), nullptr);

    // The lambda captures nothing, so it converts to the plain C function pointer; the fixture
    // comes back through the handle. resize_ is a member because the UI may call it after SetUp
    // has returned.
    resize_ = {this, [](LV2UI_Feature_Handle handle, int width, int height) {
                 static_cast<Lv2Ui*>(handle)->size_ = {width, height};
                 return 0;
               }};
    const LV2_Feature parent = {LV2_UI__parent, host_.Handle()};
    const LV2_Feature resize = {LV2_UI__resize, &resize_};
    const LV2_Feature* features[] = {&parent, &resize, nullptr};
    ui_ = descriptor_->instantiate(descriptor_, "urn:bandreject:lv2:mono", "", Write, this,
                                   &widget_, features);
    ASSERT_NE(ui_, nullptr);
    idle_ = static_cast<const LV2UI_Idle_Interface*>(
        descriptor_->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle_, nullptr);
    dialog_ = platform::GetFirstChild(reinterpret_cast<HWND>(widget_));
    ASSERT_NE(dialog_, nullptr);
    // The host's first values, as hosts send them.
    for (uint32_t port = 0; port < ports::kControlCount; ++port)
      Send(port, ports::kControls[port].defaultValue);
    Idle();
    // Tests count writes from zero, so whatever the start-up values caused is dropped here.
    writes_.clear();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an assertion stopped SetUp, so ui_ may still be null. The
    // cleanup has to come before module_ is destroyed, since its code lives in that library.
    if (ui_ != nullptr) descriptor_->cleanup(ui_);
    host_.Pump();
  }

  // Static, as the UI calls it through a C function pointer. A failed ASSERT leaves only this
  // function, and the value is then not recorded. Format 0 is LV2's plain float.
  static void Write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                    const void* buffer) {
    ASSERT_EQ(size, sizeof(float));
    ASSERT_EQ(format, 0u);
    static_cast<Lv2Ui*>(controller)->writes_.push_back({port, *static_cast<const float*>(buffer)});
  }
  void Send(uint32_t port, float value) {
    descriptor_->port_event(ui_, port, sizeof value, 0, &value);
  }
  // The host's messages are handled first, then the UI gets its turn; a nonzero result would mean
  // that the UI has closed.
  void Idle() {
    host_.Pump();
    EXPECT_EQ(idle_->idle(ui_), 0);
  }
  HWND Item(int id) const { return platform::GetDlgItem(dialog_, id); }
  std::u16string TextOf(int id) const { return ToU16(platform::ReadWindowText(Item(id))); }
  int Position(int id) const {
    return static_cast<int>(platform::SendToWindow(Item(id), TBM_GETPOS, 0, 0));
  }

  CHostWindow host_;
  std::unique_ptr<platform::CDynamicLibrary> module_;
  const LV2UI_Descriptor* descriptor_ = nullptr;
  const LV2UI_Idle_Interface* idle_ = nullptr;
  LV2UI_Resize resize_{};
  LV2UI_Handle ui_ = nullptr;
  LV2UI_Widget widget_ = nullptr;
  HWND dialog_ = nullptr;
  struct {
    int width, height;
  } size_{0, 0};
  std::vector<PortWrite> writes_;
};

TEST_F(Lv2Ui, ShowsTheSettingsWindowAtItsSizeInsideTheHostsWindow) {
  EXPECT_EQ(platform::GetParent(reinterpret_cast<HWND>(widget_)), host_.Handle());
  // 317 x 122 dialog units with the base units 7 and 13.
  EXPECT_EQ(size_.width, 555);
  // A dialog unit is a quarter of the base width and an eighth of the base height: 317 * 7 / 4 =
  // 554.75 gives 555, and 122 * 13 / 8 = 198.25 gives 198.
  EXPECT_EQ(size_.height, 198);
  EXPECT_TRUE(platform::IsWindowVisible(dialog_));
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"1000");
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT), u"100%\n(0 dB)");
}

TEST_F(Lv2Ui, ThePortsTheHostChangesShowInTheWindowWithoutComingBack) {
  Send(ports::kCenterFreq, 2000.0f);
  Send(ports::kBandWidth, 123.4f);
  Send(ports::kDryOut, 0.555f);
  Idle();
  EXPECT_EQ(TextOf(IDC_CENTER_EDIT), u"2000");
  // Slider positions run against the values: 18030 + 2000 = 20030 here, and 44 + 56 = 100 for the
  // level below.
  EXPECT_EQ(Position(IDC_CENTER_SLIDER), 18030);
  EXPECT_EQ(TextOf(IDC_BANDWIDTH_EDIT), u"123");
  // The window holds the level in whole percent: 55.5 % shows as 56 %, and 0.555 stays the
  // host's value.
  EXPECT_EQ(Position(IDC_DRY_SLIDER), 44);
  EXPECT_EQ(TextOf(IDC_VALUE_TEXT), u"56%\n(-5 dB)");
  EXPECT_TRUE(writes_.empty()) << "the host's own values were written back";
}

TEST_F(Lv2Ui, WhatTheUserChangesGoesToThePorts) {
  user_input::Click(Item(IDC_CENTER_EDIT), 10, 8);
  user_input::Key('a', false, true);
  user_input::Type("3000");
  Idle();
  // 3 is out of range; 30, 300 and 3000 are each applied.
  ASSERT_EQ(writes_.size(), 3u);
  for (const PortWrite& write : writes_) EXPECT_EQ(write.port, ports::kCenterFreq);
  EXPECT_EQ(writes_.back().value, 3000.0f);
  writes_.clear();

  // The Dry Out thumb dragged down 60 pixels of its 121: one write when it is released. The
  // host's bandwidth in a fraction of a hertz, which the window shows as whole hertz, is not
  // written back as that whole number.
  Send(ports::kBandWidth, 123.4f);
  Idle();
  HWND slider = Item(IDC_DRY_SLIDER);
  user_input::Drag(slider, 14, 13, 14, 73);
  Idle();
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].port, ports::kDryOut);
  EXPECT_FLOAT_EQ(writes_[0].value, (100 - Position(IDC_DRY_SLIDER)) / 100.0f);
  EXPECT_NEAR(writes_[0].value, 0.5, 0.02);
}

}  // namespace
