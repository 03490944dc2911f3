// The commands of bandreject as one table: each command's name, its line in the program's
// --help, its own --help around its options, and the function that runs it. The program reads
// the command line with the command's options and shows its help from here; the manual's check
// and the bash completion read that help. Each command's row is in its own file.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "host/cli/options/CommandLine.h"
#include "host/cli/options/Option.h"

namespace cli {

struct Command {
  const char* name;
  const char* summary;               // its line under "Commands:" in bandreject --help
  std::string about;                 // its --help above the options: usage and what it does
  std::vector<OptionGroup> options;  // in the order of its --help
  std::string closing;               // its --help below the options: exit status, examples
  // Runs the command on its command line, printing its results on standard output, and returns
  // the exit status; errors are thrown as CCommandError or CUsageError with a one-line message.
  // stop is set when the user asks the program to stop.
  int (*run)(const CCommandLine& line, const std::atomic<bool>& stop);
};

// The commands, in the order bandreject --help lists them.
const std::vector<Command>& CommandTable();
// The command of that name, or null.
const Command* FindCommand(const std::string& name);

// The command's --help.
std::string HelpOf(const Command& command);
// The "Commands:" lines of bandreject --help.
std::string CommandList();

// The rows, one in each command's file.
Command ProcessCommand();
Command AnalyzeCommand();
Command ResponseCommand();
Command PresetCommand();
Command EditCommand();
Command InfoCommand();
Command ExampleCommand();

}  // namespace cli
