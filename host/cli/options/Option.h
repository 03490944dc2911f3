// The rows of the command table's options: each option as getopt_long reads it, its lines in
// the command's --help and, for a number, the values it accepts; and the groups --help shows
// them in.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/options/CommandLine.h"

namespace cli {

// The values a number may take, both ends included.
struct Range {
  double min;
  double max;
};

struct Option {
  Option(OptionEntry optionEntry, std::string helpText, std::optional<Range> values = std::nullopt,
         const char* shownAs = nullptr)
      : entry(optionEntry), help(std::move(helpText)), range(values), shown(shownAs) {}

  OptionEntry entry;
  // What it does, as --help says it after the option: lines separated by '\n'. Empty: the
  // option is told of in another's lines (--preset in those of --section and --element).
  std::string help;
  std::optional<Range> range;  // for an option that takes a number
  // How --help shows the option when not as "--name VALUE" ("--preset FILE.ini --section NAME").
  const char* shown;
};

// The option's value as a whole number or a number, checked against its range. Throws
// CUsageError, naming the option, as ParseWholeNumber and ParseReal do.
long long WholeNumberOf(const Option& option, const std::string& text);
double RealOf(const Option& option, const std::string& text);

// Options that --help shows together: a title above them, a note below them.
struct OptionGroup {
  OptionGroup(std::string titleText, std::vector<Option> members, std::string noteText = "")
      : title(std::move(titleText)), options(std::move(members)), note(std::move(noteText)) {}

  std::string title;  // its lines, each ending in '\n'; empty for none
  std::vector<Option> options;
  std::string note;  // its lines, each ending in '\n'; empty for none
};

// The group as --help shows it: the title, one entry per option (the option in the first 24
// columns, what it does beside it and below it), the note.
std::string HelpOf(const OptionGroup& group);

// Every option of the groups, as the command line reads them.
std::vector<OptionEntry> EntriesOf(const std::vector<OptionGroup>& groups);

// The two options every command takes last: --plugin PATH and -h, --help.
Option PluginOption();
Option HelpOption();

}  // namespace cli
