// The subcommands of bandreject. Each takes the arguments after its name, prints its results
// on standard output and returns the exit status; errors are thrown as CCommandError or
// CUsageError with a one-line message.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "host/cli/options/CommandLine.h"

namespace cli {

using Arguments = std::vector<std::string>;

int RunProcess(const Arguments& args, const std::atomic<bool>& stop);
// The options of process and of response (the command-line fuzz target parses with them too).
std::vector<OptionEntry> ProcessOptions();
std::vector<OptionEntry> ResponseOptions();
int RunInfo(const Arguments& args);
int RunResponse(const Arguments& args);
int RunPreset(const Arguments& args);
int RunExample(const Arguments& args);
int RunAnalyze(const Arguments& args);
int RunEdit(const Arguments& args);

}  // namespace cli
