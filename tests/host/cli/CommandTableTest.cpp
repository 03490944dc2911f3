// The table of commands: every option a command reads is told of in its --help, and a command's
// options have names and aliases of their own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/cli/commands/Commands.h"

namespace {

TEST(CommandTable, EveryOptionIsInItsCommandsHelpOnce) {
  for (const cli::Command& command : cli::CommandTable()) {
    SCOPED_TRACE(command.name);
    const std::string help = cli::HelpOf(command);
    std::set<std::string> names;
    std::set<char> aliases;
    for (const cli::OptionEntry& entry : cli::EntriesOf(command.options)) {
      const std::string option = std::string("--") + entry.name;
      EXPECT_TRUE(names.insert(entry.name).second) << option;
      if (entry.alias != 0) {
        EXPECT_TRUE(aliases.insert(entry.alias).second) << entry.alias;
      }
      // As --help shows it: "--name VALUE", or "--name" for a flag.
      const std::string shown =
          entry.valueName != nullptr ? option + " " + entry.valueName : option;
      EXPECT_NE(help.find(shown), std::string::npos) << option;
    }
    EXPECT_EQ(cli::FindCommand(command.name), &command);
  }
  EXPECT_EQ(cli::FindCommand("frobnicate"), nullptr);
}

}  // namespace
