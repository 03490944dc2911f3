#include "platform/faults/FatalEvents.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace platform {
namespace {

FatalEventCodes installedCodes{};

void RaiseForSignal(int signalNumber) {
  const uint32_t parameter = static_cast<uint32_t>(signalNumber);
  RaiseFatalEvent(installedCodes.signal, &parameter);
}

[[noreturn]] void RaiseForPureVirtualCall() {
  RaiseFatalEvent(installedCodes.pureVirtualCall, nullptr);
}

[[noreturn]] void RaiseForInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned,
                                           uintptr_t) {
  RaiseFatalEvent(installedCodes.invalidParameter, nullptr);
}

// abort() writes no message and calls no fault reporting. Only newer run-time DLLs have the
// switch; where msvcrt.dll lacks it, abort raises SIGABRT first, whose handler never returns.
void SilenceAbort() {
  using SetAbortBehavior = unsigned(__cdecl*)(unsigned, unsigned);
  HMODULE crt = GetModuleHandleW(L"msvcrt.dll");
  if (crt == nullptr) return;
  auto* setAbortBehavior = reinterpret_cast<SetAbortBehavior>(
      reinterpret_cast<void*>(GetProcAddress(crt, "_set_abort_behavior")));
  if (setAbortBehavior != nullptr) setAbortBehavior(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT);
}

}  // namespace

void InstallFatalEventHandlers(const FatalEventCodes& codes) {
  installedCodes = codes;
  for (int signalNumber : {SIGINT, SIGTERM, SIGBREAK, SIGABRT}) {
    std::signal(signalNumber, RaiseForSignal);
  }
  SilenceAbort();
  _set_purecall_handler(RaiseForPureVirtualCall);
  _set_invalid_parameter_handler(RaiseForInvalidParameter);
}

void RaiseFatalEvent(uint32_t code, const uint32_t* parameter) {
  ULONG_PTR argument = parameter != nullptr ? *parameter : 0;
  RaiseException(code, EXCEPTION_NONCONTINUABLE, parameter != nullptr ? 1 : 0,
                 parameter != nullptr ? &argument : nullptr);
  // A handler that tries to continue a non-continuable exception gets another fault; never
  // come back to the caller.
  std::abort();
}

}  // namespace platform

// Code built with g++ reaches this, not the C run time's handler, on a pure virtual call.
extern "C" [[noreturn]] void __cxa_pure_virtual() { platform::RaiseForPureVirtualCall(); }
