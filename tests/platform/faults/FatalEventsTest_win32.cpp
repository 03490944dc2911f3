// On Windows fatal run-time events become non-continuable structured exceptions with fixed
// codes. Each case runs in a child process whose first-chance handler turns the exception into
// the exit code, so Wine's debugger never starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "platform/faults/FatalEvents.h"
#include "tests/platform/faults/PureVirtualCall.h"
#include "tests/support/PluginApi.h"

namespace {

constexpr DWORD kSignalCode = 0x6F8E1DC8u;
constexpr DWORD kPureVirtualCallCode = 0xF6538887u;

// Exits with the exception's code when it is non-continuable and carries the expected
// parameters; with 1 otherwise.
LONG CALLBACK ExitWithCode(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const bool nonContinuable = (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) != 0;
  const char* expected = std::getenv("EXPECTED_PARAMETER");
  bool parametersMatch = record.NumberParameters == 0;
  if (expected != nullptr) {
    parametersMatch = record.NumberParameters == 1 &&
                      record.ExceptionInformation[0] == static_cast<ULONG_PTR>(std::atoi(expected));
  }
  ExitProcess(nonContinuable && parametersMatch ? record.ExceptionCode : 1u);
  return EXCEPTION_CONTINUE_SEARCH;
}

void WatchFaults(const char* expectedParameter) {
  if (expectedParameter != nullptr) {
    SetEnvironmentVariableA("EXPECTED_PARAMETER", expectedParameter);
    _putenv_s("EXPECTED_PARAMETER", expectedParameter);
  }
  AddVectoredExceptionHandler(1, ExitWithCode);
}

struct SignalCase {
  int signalNumber;
  const char* parameter;
};

TEST(FatalEventsDeathTest, SignalsRaiseTheSignalCodeOnceTheLibraryIsLoaded) {
  const SignalCase cases[] = {{SIGINT, "2"}, {SIGTERM, "15"}, {SIGBREAK, "21"}, {SIGABRT, "22"}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          PluginApi::Get();
          WatchFaults(c.parameter);
          std::raise(c.signalNumber);
          std::exit(0);
        },
        testing::ExitedWithCode(static_cast<int>(kSignalCode)), "")
        << c.signalNumber;
  }
}

TEST(FatalEventsDeathTest, AbortRaisesTheSignalCode) {
  EXPECT_EXIT(
      {
        PluginApi::Get();
        WatchFaults("22");
        std::abort();
      },
      testing::ExitedWithCode(static_cast<int>(kSignalCode)), "");
}

TEST(FatalEventsDeathTest, PureVirtualCallRaisesItsCode) {
  EXPECT_EXIT(
      {
        platform::InstallFatalEventHandlers({kSignalCode, kPureVirtualCallCode, 0xD142B808u});
        WatchFaults(nullptr);
        MakeAPureVirtualCall();
        std::exit(0);
      },
      testing::ExitedWithCode(static_cast<int>(kPureVirtualCallCode)), "");
}

}  // namespace
