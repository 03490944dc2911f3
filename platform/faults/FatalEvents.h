// Turning fatal run-time events into platform faults that a host can tell apart by code.
#pragma once

#include <cstdint>

namespace platform {

struct FatalEventCodes {
  uint32_t signal;            // with the signal number as its one parameter
  uint32_t pureVirtualCall;   // no parameter
  uint32_t invalidParameter;  // no parameter
};

// Windows: handlers for SIGINT, SIGTERM, SIGBREAK and SIGABRT, silent abort, and pure-virtual
// and invalid-parameter handlers, each raising a non-continuable structured exception.
// Linux: signals are process-wide there and belong to the host, so no signal handler is
// installed; a pure virtual call inside the library reports its code and aborts.
void InstallFatalEventHandlers(const FatalEventCodes& codes);

// Raises the fault for code; does not return.
[[noreturn]] void RaiseFatalEvent(uint32_t code, const uint32_t* parameter);

}  // namespace platform
