// bandreject edit's window, in the library of pictures with the window system under it.
#pragma once

#include "host/cli/options/CommandLine.h"

namespace cli {

// Shows the settings window on the preset at the place line names, until it is closed, and
// returns the exit status. Throws CUsageError when line names no place, CCommandError when
// there is no display or the preset cannot be read.
int ShowEditWindow(const CCommandLine& line);

}  // namespace cli
