// On Linux signals are process-wide: loading the library must leave the host's handlers alone,
// and a pure virtual call inside the library reports its code before aborting.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/faults/FatalEvents.h"
#include "tests/platform/faults/PureVirtualCall.h"
#include "tests/support/PluginApi.h"

namespace {

TEST(FatalEvents, LoadingTheLibraryInstallsNoSignalHandler) {
  PluginApi::Get();
  for (int signalNumber : {SIGINT, SIGTERM, SIGABRT}) {
    struct sigaction current {};
    ASSERT_EQ(sigaction(signalNumber, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << signalNumber;
  }
}

TEST(FatalEventsDeathTest, PureVirtualCallReportsItsCode) {
  platform::InstallFatalEventHandlers({0x6F8E1DC8u, 0xF6538887u, 0xD142B808u});
  EXPECT_DEATH({ MakeAPureVirtualCall(); }, "fatal run-time event 0xF6538887");
}

}  // namespace
