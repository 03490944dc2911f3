// The window layer over the platform's own windows and common controls.
#include "platform/windows/WindowSystem.h"

#include <vector>

namespace platform {
namespace {

// Maps the window layer's operations onto Win32, most of them one call each. Dialogs come from the
// library's resources and child windows from a class registered on first use. Both kinds carry
// their target as a plain pointer in a window slot, DWLP_USER for dialogs and GWLP_USERDATA for
// child windows; DialogProcedure and ChildProcedure read it for each message and leave what the
// target does not handle to the system. DetachWindowTarget empties the slot, after which the
// window lives on with default behaviour.
const wchar_t kChildClass[] = L"BandRejectWindow";
const wchar_t kCaption[] = L"BandReject";

// The module that holds this code, and so the dialog resources: the plug-in library.
HINSTANCE Module() {
  // Found through the address of this very function, because a null module name would give the
  // host's executable, which has neither the dialogs nor the class. The reference count is left
  // alone, so the lookup does not keep the library loaded.
  static HINSTANCE module = [] {
    HMODULE handle = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&Module), &handle);
    return handle;
  }();
  return module;
}

IWindowTarget* TargetOf(HWND window, int index) {
  return reinterpret_cast<IWindowTarget*>(GetWindowLongPtrW(window, index));
}

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_INITDIALOG brings the target in lParam. Messages that arrive before it, such as WM_SETFONT,
  // find an empty slot and get the default handling.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lParam);
  IWindowTarget* target = TargetOf(window, DWLP_USER);
  LRESULT result = 0;
  if (target == nullptr || !target->OnWindowMessage(window, message, wParam, lParam, result))
    return FALSE;
  // For this message the return value itself is the answer (whether the system sets the default
  // focus), so it does not go through DWLP_MSGRESULT.
  if (message == WM_INITDIALOG) return result;
  // For other messages the dialog manager takes the result from this slot when the procedure
  // returns TRUE. The handler may have destroyed the dialog, and then there is no slot left to
  // write.
  if (::IsWindow(window)) SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}

LRESULT CALLBACK ChildProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Stored before the target is read below, so the target already sees WM_NCCREATE. If it claims
  // that message it must give a nonzero result, or the creation fails.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  IWindowTarget* target = TargetOf(window, GWLP_USERDATA);
  LRESULT result = 0;
  if (target != nullptr && target->OnWindowMessage(window, message, wParam, lParam, result))
    return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

// The trackbar is a common control: registered here, so that a host need not do it. The child
// window class goes again when the library is unloaded, since its procedure goes with it.
class CWindowClasses {
 public:
  CWindowClasses() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // No background brush is set, so the default procedure erases nothing and the target has to
    // fill the window itself.
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ChildProcedure;
    windowClass.hInstance = Module();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kChildClass;
    // Remembers whether this object made the class, so that the destructor does not remove one
    // that was registered elsewhere under the same name.
    registered_ = RegisterClassW(&windowClass) != 0;
  }
  ~CWindowClasses() {
    if (registered_) UnregisterClassW(kChildClass, Module());
  }
  CWindowClasses(const CWindowClasses&) = delete;
  CWindowClasses& operator=(const CWindowClasses&) = delete;

 private:
  bool registered_;
};

// The static object registers on the first call and costs nothing on later ones; its destructor
// runs when the library is unloaded. It must come before any window is created here.
void RegisterClasses() { static CWindowClasses classes; }

}  // namespace

// Only resourceId is used: size, style and controls come from the dialog resource, not from the
// other fields of the template.
HWND CreateDialogFromTemplate(const DialogTemplate& dialog, HWND parent, IWindowTarget* target) {
  RegisterClasses();
  return CreateDialogParamW(Module(), MAKEINTRESOURCEW(dialog.resourceId), parent, DialogProcedure,
                            reinterpret_cast<LPARAM>(target));
}

HWND CreateChildWindow(HWND parent, int id, const WindowRect& rect, IWindowTarget* target) {
  RegisterClasses();
  // For a child window the menu parameter holds the control id, hence the cast. WS_CHILD without
  // WS_VISIBLE leaves it hidden until ShowWindow.
  return CreateWindowExW(0, kChildClass, L"", WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module(), target);
}

void DetachWindowTarget(HWND window) {
  wchar_t name[16] = {};
  ::GetClassNameW(window, name, 16);
  // "#32770" is the system's class for dialogs, and it decides which slot holds the target. The
  // buffer takes 15 characters, so the 16 of kChildClass arrive cut, which still differs from the
  // dialog's name.
  const bool dialog = lstrcmpW(name, L"#32770") == 0;
  SetWindowLongPtrW(window, dialog ? DWLP_USER : GWLP_USERDATA, 0);
}

void DestroyWindow(HWND window) { ::DestroyWindow(window); }

bool IsWindow(HWND window) { return ::IsWindow(window) != FALSE; }

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(window, message, wParam, lParam);
}

bool PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(window, message, wParam, lParam) != FALSE;
}

HWND GetDlgItem(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }

int GetDlgCtrlID(HWND window) { return ::GetDlgCtrlID(window); }

HWND GetParent(HWND window) { return ::GetParent(window); }

HWND GetFirstChild(HWND window) { return ::GetWindow(window, GW_CHILD); }

HWND GetNextSibling(HWND window) { return ::GetWindow(window, GW_HWNDNEXT); }

WindowText GetWindowClass(HWND window) {
  // Room for 255 characters and the terminator; a failed call returns 0 and gives an empty text.
  wchar_t name[256];
  const int length = ::GetClassNameW(window, name, 256);
  return WindowText(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

WindowText ReadWindowText(HWND window, std::size_t maxLength) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return WindowText();
  // One more than the length, for the terminator. The reported length may exceed the real one, so
  // the count from the second call decides: "100 Hz" needs 7 places, reads 6, and with maxLength 3
  // gives "100".
  std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
  const int read = GetWindowTextW(window, text.data(), length + 1);
  return WindowText(text.data(), read > 0 ? static_cast<std::size_t>(read) : 0)
      .substr(0, maxLength);
}

void WriteWindowText(HWND window, const WindowText& text) { SetWindowTextW(window, text.c_str()); }

WindowRect GetClientRect(HWND window) {
  // Zeroed first, so a failed call gives an empty rectangle rather than random numbers.
  RECT rect = {};
  ::GetClientRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

WindowRect MapDialogRect(HWND dialog, const WindowRect& rect) {
  RECT mapped = {rect.left, rect.top, rect.right, rect.bottom};
  ::MapDialogRect(dialog, &mapped);
  return {mapped.left, mapped.top, mapped.right, mapped.bottom};
}

void ShowWindow(HWND window, bool show) { ::ShowWindow(window, show ? SW_SHOW : SW_HIDE); }

// Reads the window's own style bit. The system's IsWindowVisible would also ask the ancestors and
// say no for a control in a dialog that is still hidden.
bool IsWindowVisible(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

void InvalidateWindow(HWND window, bool erase) { ::InvalidateRect(window, nullptr, erase); }

void RedrawWindowNow(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

HWND SetFocus(HWND window) { return ::SetFocus(window); }

HWND GetFocus() { return ::GetFocus(); }

void SetCapture(HWND window) { ::SetCapture(window); }

void ReleaseCapture() { ::ReleaseCapture(); }

HWND GetCapture() { return ::GetCapture(); }

int ShowMessageBox(HWND owner, const WindowText& text, UINT flags) {
  return MessageBoxW(owner, text.c_str(), kCaption, flags);
}

}  // namespace platform
