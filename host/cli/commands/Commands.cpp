/*
 * Builds the command table on first use and answers lookups and help from it, so a new row shows
 * up in both.
 */
#include "host/cli/commands/Commands.h"

#include <cstdio>

namespace cli {

const std::vector<Command>& CommandTable() {
  // Being static, the table outlives each call, and pointers from FindCommand stay valid.
  static const std::vector<Command> table = {ProcessCommand(), AnalyzeCommand(), ResponseCommand(),
                                             PresetCommand(),  EditCommand(),    InfoCommand(),
                                             ExampleCommand()};
  return table;
}

const Command* FindCommand(const std::string& name) {
  for (const Command& command : CommandTable()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

std::string HelpOf(const Command& command) {
  std::string text = command.about;
  for (const OptionGroup& group : command.options) text += "\n" + HelpOf(group);
  return text + command.closing;
}

std::string CommandList() {
  std::string text;
  for (const Command& command : CommandTable()) {
    char line[128];
    // Names are padded to 11 columns; text beyond 127 characters would be cut, newline included.
    std::snprintf(line, sizeof line, "  %-11s%s\n", command.name, command.summary);
    text += line;
  }
  return text;
}

}  // namespace cli
