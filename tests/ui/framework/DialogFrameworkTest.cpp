// The window framework over the platform's window system: a small dialog made from its
// template, its message map, and dialog data exchange with its checks.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "res/DialogTableRows.h"
#include "tests/support/HostWindow.h"
#include "tests/ui/framework/TestDialogIds.h"
#include "ui/framework/Controls.h"
#include "ui/framework/DataExchange.h"
#include "ui/framework/Dialog.h"

namespace {

// The definition file is expanded twice. In this pass the dialog row expands to nothing, so only
// the control rows are left as the initialisers of kControls.
#define TEST_DIALOG(...)
#define TEST_DIALOG_CONTROL BANDREJECT_DIALOG_CONTROL_ROW
const platform::DialogControlTemplate kControls[] = {
#include "tests/ui/framework/TestDialog.def"
};
#undef TEST_DIALOG
#undef TEST_DIALOG_CONTROL

// The second pass drops the control rows and keeps the dialog row, which refers to kControls, so
// the array has to be defined before the template.
#define TEST_DIALOG(...) BANDREJECT_DIALOG_ROW(kControls, __VA_ARGS__)
#define TEST_DIALOG_CONTROL(...)
const platform::DialogTemplate kTemplate =
#include "tests/ui/framework/TestDialog.def"
    ;
#undef TEST_DIALOG
#undef TEST_DIALOG_CONTROL

class CTestDialog : public CDialog {
 public:
  // The flag is held by reference and written while the window is being destroyed, so it must
  // outlive the dialog.
  CTestDialog(HWND parent, bool& destroyed) : CDialog(kTemplate, parent), destroyed_(destroyed) {}

  CEdit edit;
  int32_t position = 7;
  uint32_t number = 5;
  platform::WindowText text = FromU16(u"one");
  int editChanges = 0;
  int scrolls = 0;
  UINT lastScrollCode = 0;

 protected:
  const MessageMap* GetMessageMap() const override { return &kMap; }

  // The order matters: a failed check ends the exchange, so the slider is still read while the
  // text after the check keeps its old value. The check names no control and therefore has to
  // follow the exchange of the edit it belongs to.
  void DoDataExchange(CDataExchange& exchange) override {
    DDX_Control(exchange, IDC_TEST_EDIT, edit);
    DDX_Slider(exchange, IDC_TEST_SLIDER, position);
    DDX_Text(exchange, IDC_TEST_EDIT, number);
    DDV_MinMaxUInt(exchange, number, 1, 10);
    DDX_Text(exchange, IDC_TEST_TEXT, text);
  }

 private:
  bool OnEditChange(const WindowMessage&, LRESULT&) {
    ++editChanges;
    return true;
  }
  bool OnVScroll(const WindowMessage& message, LRESULT&) {
    ++scrolls;
    lastScrollCode = LOWORD(message.wParam);
    return true;
  }
  // The flag is set first, because destroyed_ is a member and cannot be reached after the delete.
  // Returning false lets the platform's own destroy handling go on.
  bool OnDestroy(const WindowMessage&, LRESULT&) {
    destroyed_ = true;
    DetachFromWindow();
    delete this;
    return false;
  }

  static const MessageMapEntry kEntries[];
  static const MessageMap kMap;
  bool& destroyed_;
};

const MessageMapEntry CTestDialog::kEntries[] = {
    OnCommand<&CTestDialog::OnEditChange>(EN_CHANGE, IDC_TEST_EDIT),
    OnMessage<&CTestDialog::OnVScroll>(WM_VSCROLL),
    OnMessage<&CTestDialog::OnDestroy>(WM_DESTROY),
};
const MessageMap CTestDialog::kMap = {nullptr, kEntries, std::size(kEntries)};

class DialogFramework : public testing::Test {
 protected:
  // One host window for all: under Wine, destroying a shown top-level window takes seconds.
  static void SetUpTestSuite() { host_ = new CHostWindow; }
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }

  void SetUp() override {
    // The fixture never deletes the dialog; its OnDestroy handler does that when the window goes.
    dialog_ = new CTestDialog(host_->Handle(), destroyed_);
    ASSERT_TRUE(dialog_->Create());
    // The handle is kept apart from the dialog, since TearDown still has to ask about the window
    // when the object may already be gone.
    window_ = dialog_->GetSafeHwnd();
    platform::ShowWindow(window_, true);
    host_->Pump();
  }
  void TearDown() override {
    if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    // Checked after each test: the destroy message must have reached the dialog's own handler,
    // which is also what frees it.
    EXPECT_TRUE(destroyed_);
  }

  HWND Item(int id) const { return platform::GetDlgItem(window_, id); }
  std::u16string TextOf(int id) const { return ToU16(platform::ReadWindowText(Item(id))); }
  // Replaces the whole text. For the edit this raises EN_CHANGE, as real typing would.
  void Type(int id, const std::u16string& text) {
    platform::WriteWindowText(Item(id), FromU16(text));
  }

  static CHostWindow* host_;
  CMessageBoxWatch boxes_;
  bool destroyed_ = false;
  CTestDialog* dialog_ = nullptr;
  HWND window_ = nullptr;
};

CHostWindow* DialogFramework::host_ = nullptr;

TEST_F(DialogFramework, MadeFromTheTemplateAndRefreshedWithoutNotifyingItself) {
  EXPECT_EQ(platform::GetParent(window_), host_->Handle());
  // 120 by 60 dialog units with the dialog font's base units, 7 and 13 pixels, rounded.
  const platform::WindowRect client = platform::GetClientRect(window_);
  // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
  // base height: 120 * 7 / 4 = 210, and 60 * 13 / 8 = 97.5, which rounds to 98.
  EXPECT_EQ(client.right, 210);
  EXPECT_EQ(client.bottom, 98);
  EXPECT_EQ(dialog_->edit.GetSafeHwnd(), Item(IDC_TEST_EDIT));
  // The values the members were initialised with, carried into the controls by the exchange that
  // runs during Create.
  EXPECT_EQ(platform::SendToWindow(Item(IDC_TEST_SLIDER), TBM_GETPOS, 0, 0), 7);
  EXPECT_EQ(TextOf(IDC_TEST_EDIT), u"5");
  EXPECT_EQ(TextOf(IDC_TEST_TEXT), u"one");
  EXPECT_EQ(dialog_->editChanges, 0) << "the refresh's own change reached the handler";

  // The controls in template order, with their classes.
  std::vector<std::u16string> classes;
  for (HWND child = platform::GetFirstChild(window_); child != nullptr;
       child = platform::GetNextSibling(child))
    classes.push_back(ToU16(platform::GetWindowClass(child)));
  const std::vector<std::u16string> expected = {u"msctls_trackbar32", u"Edit", u"Static",
                                                u"Static"};
  ASSERT_EQ(classes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(classes[i], expected[i]) << i;
  // This control has the id -1, so it is reached as the next sibling and not through GetDlgItem.
  EXPECT_EQ(platform::GetDlgCtrlID(platform::GetNextSibling(Item(IDC_TEST_TEXT))), -1);
  EXPECT_TRUE(boxes_.Take().empty());
}

TEST_F(DialogFramework, RoutesNotificationsByCodeAndControl) {
  Type(IDC_TEST_EDIT, u"8");
  EXPECT_EQ(dialog_->editChanges, 1);
  // The same code from another control, and another code from the edit, have no entry.
  platform::SendToWindow(window_, WM_COMMAND, (EN_CHANGE << 16) | IDC_TEST_TEXT,
                         reinterpret_cast<LPARAM>(Item(IDC_TEST_TEXT)));
  // WM_COMMAND carries the notification code in the high word of wParam and the control id in the
  // low word; an entry has to match both.
  platform::SendToWindow(window_, WM_COMMAND, (EN_KILLFOCUS << 16) | IDC_TEST_EDIT,
                         reinterpret_cast<LPARAM>(Item(IDC_TEST_EDIT)));
  EXPECT_EQ(dialog_->editChanges, 1);
  // A slider reports through WM_VSCROLL with its code in the low word of wParam, which is the part
  // the handler stores.
  platform::SendToWindow(window_, WM_VSCROLL, TB_ENDTRACK,
                         reinterpret_cast<LPARAM>(Item(IDC_TEST_SLIDER)));
  EXPECT_EQ(dialog_->scrolls, 1);
  EXPECT_EQ(dialog_->lastScrollCode, static_cast<UINT>(TB_ENDTRACK));
}

TEST_F(DialogFramework, ReadBackChecksTheNumberAndStopsAtTheFailingEdit) {
  const std::u16string kPositive = u"Enter a positive integer.";
  const std::u16string kRange = u"Enter an integer between 1 and 10.";
  struct Case {
    std::u16string typed;
    bool accepted;
    uint32_t number;  // when accepted
    std::u16string message;
  };
  // The number ends at the first character that is not a digit, so "10a" is 10. A minus sign
  // wraps: "-7" becomes 4294967289, which is a number but out of range, hence the range message.
  // Only texts that yield no number at all get the other message.
  const Case cases[] = {
      {u"7", true, 7, u""},
      {u" 0009", true, 9, u""},
      {u"10a", true, 10, u""},
      {u"+3", true, 3, u""},
      {u"", false, 0, kPositive},
      {u"abc", false, 0, kPositive},
      {u" x1", false, 0, kPositive},
      {u"-7", false, 0, kRange},
      {u"11", false, 0, kRange},
      {u"0", false, 0, kRange},
      // Wraps modulo 2^32 to 1, which is in range.
      {u"4294967297", true, 1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    // Both members start from values that no accepted case expects, so a match proves that they
    // were really read.
    dialog_->number = 5;
    dialog_->text = FromU16(u"one");
    platform::SendToWindow(Item(IDC_TEST_SLIDER), TBM_SETPOS, 1, 42);
    Type(IDC_TEST_EDIT, c.typed);
    Type(IDC_TEST_TEXT, u"two");
    host_->Activate();
    // The focus starts away from the edit, so that a failed check visibly moves it there and a
    // successful one visibly leaves it alone.
    platform::SetFocus(Item(IDC_TEST_SLIDER));
    // Drops anything shown so far, so that the next Take holds only what UpdateData caused.
    boxes_.Take();

    const bool accepted = dialog_->UpdateData(true);
    const std::vector<ShownMessageBox> shown = boxes_.Take();
    // The slider comes before the edit in the exchange, so it is read either way.
    EXPECT_EQ(dialog_->position, 42);
    EXPECT_EQ(accepted, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(dialog_->number, c.number);
      EXPECT_EQ(ToU16(dialog_->text), u"two");
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(platform::GetFocus(), Item(IDC_TEST_SLIDER));
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_TRUE(shown[0].exclamation);
    EXPECT_EQ(ToU16(dialog_->text), u"one") << "the exchange went on after the failure";
    EXPECT_EQ(platform::GetFocus(), Item(IDC_TEST_EDIT));
    // Neither 99 can be a right answer here, so a query that fills in nothing fails the checks. A
    // selection from 0 to the text's length means the whole text is selected, ready to be typed
    // over; for the empty text both ends are 0.
    uint32_t start = 99, end = 99;
    platform::SendToWindow(Item(IDC_TEST_EDIT), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, c.typed.size());
  }
}

// The range check is part of the same exchange function in both directions, and 12345 is far
// outside 1 to 10. A refresh must still show the value as it is.
TEST_F(DialogFramework, RefreshShowsNoMessageWhateverTheValues) {
  dialog_->number = 12345;
  EXPECT_TRUE(dialog_->UpdateData(false));
  EXPECT_EQ(TextOf(IDC_TEST_EDIT), u"12345");
  EXPECT_TRUE(boxes_.Take().empty());
  EXPECT_EQ(dialog_->editChanges, 0);
}

// Uses a host of its own, because the shared one has to survive for the other tests. Destroying a
// parent window destroys its children, and the dialog then deletes itself, so its pointer must not
// be used after Destroy; the handle is saved beforehand for the last check.
TEST(DialogFrameworkLifetime, DestroyingTheHostDestroysTheDialogWhichDeletesItself) {
  CHostWindow host;
  bool destroyed = false;
  auto* dialog = new CTestDialog(host.Handle(), destroyed);
  ASSERT_TRUE(dialog->Create());
  HWND window = dialog->GetSafeHwnd();
  host.Destroy();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(platform::IsWindow(window));
}

}  // namespace
