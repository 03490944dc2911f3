#include "platform/faults/FatalEvents.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
FatalEventCodes installedCodes{};
}

void InstallFatalEventHandlers(const FatalEventCodes& codes) { installedCodes = codes; }

void RaiseFatalEvent(uint32_t code, const uint32_t* parameter) {
  if (parameter != nullptr) {
    std::fprintf(stderr, "bandreject: fatal run-time event 0x%08X (%u)\n",
                 static_cast<unsigned>(code), static_cast<unsigned>(*parameter));
  } else {
    std::fprintf(stderr, "bandreject: fatal run-time event 0x%08X\n", static_cast<unsigned>(code));
  }
  std::abort();
}

}  // namespace platform

// Replaces the C++ run time's handler for calls through a pure virtual slot. The symbol is
// hidden, so it serves this library's own classes and leaves the host's handler alone.
extern "C" [[noreturn]] void __cxa_pure_virtual() {
  platform::RaiseFatalEvent(platform::installedCodes.pureVirtualCall, nullptr);
}
