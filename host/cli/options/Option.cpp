/*
 * Builds the text of --help and the list of entries the command line reads from the same option
 * rows, so the two come from one table. HelpOf lays out a group through a per-option overload,
 * while WholeNumberOf and RealOf check a value against its row's range.
 */
#include "host/cli/options/Option.h"

namespace cli {

namespace {

// The column where what an option does starts.
constexpr std::size_t kHelpColumn = 24;

// An alias such as 'h' gives "  -h, ", six characters, matched by six spaces without one, so the
// long names line up.
std::string OptionColumn(const Option& option) {
  const OptionEntry& entry = option.entry;
  std::string column = entry.alias != 0 ? std::string("  -") + entry.alias + ", " : "      ";
  if (option.shown != nullptr) return column + option.shown;
  column += std::string("--") + entry.name;
  if (entry.valueName != nullptr) column += std::string(" ") + entry.valueName;
  return column;
}

std::string HelpOf(const Option& option) {
  const std::string indent(kHelpColumn, ' ');
  std::string text = OptionColumn(option);
  // At least two spaces must part the columns: "--plugin PATH" ends at 19 and gets 5 spaces, while
  // text longer than 22 sends the help to the next line.
  text +=
      text.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - text.size(), ' ') : "\n" + indent;
  for (const char c : option.help) text += c == '\n' ? "\n" + indent : std::string(1, c);
  return text + "\n";
}

std::string Name(const Option& option) { return std::string("--") + option.entry.name; }

}  // namespace

long long WholeNumberOf(const Option& option, const std::string& text) {
  // The option must carry a range, as value() throws std::bad_optional_access without one.
  return ParseWholeNumber(Name(option), text, static_cast<long long>(option.range.value().min),
                          static_cast<long long>(option.range.value().max));
}

double RealOf(const Option& option, const std::string& text) {
  return ParseReal(Name(option), text, option.range.value().min, option.range.value().max);
}

std::string HelpOf(const OptionGroup& group) {
  std::string text = group.title;
  for (const Option& option : group.options) {
    if (!option.help.empty()) text += HelpOf(option);
  }
  return text + group.note;
}

std::vector<OptionEntry> EntriesOf(const std::vector<OptionGroup>& groups) {
  std::vector<OptionEntry> entries;
  for (const OptionGroup& group : groups) {
    for (const Option& option : group.options) entries.push_back(option.entry);
  }
  return entries;
}

Option PluginOption() {
  return {{"plugin", 0, "PATH"},
          "load the plug-in library from PATH (default: libbandreject.so\n"
          "beside this program, or in " BANDREJECT_INSTALLED_LIBRARY_FOLDER
          "\n"
          "from its folder)"};
}

Option HelpOption() { return {{"help", 'h', nullptr}, "show this help and exit"}; }

}  // namespace cli
