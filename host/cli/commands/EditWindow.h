// bandreject edit's window, in the library of pictures with the window system under it.
#pragma once

#include <atomic>

#include "host/cli/options/CommandLine.h"

namespace cli {

// Shows the settings window on the preset at the place line names, until it is closed or stop
// is set, and returns the exit status. stopDescriptor becomes readable when stop is set (-1:
// none; a signal that sets it breaks the wait all the same). A stop saves nothing and says so
// when there were changes. Throws CUsageError when line names no place, CCommandError when
// there is no display or the preset cannot be read.
int ShowEditWindow(const CCommandLine& line, const std::atomic<bool>& stop, int stopDescriptor);

}  // namespace cli
