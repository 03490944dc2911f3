/*
 * Turns the arguments of a subcommand into named options and operands, and the text of options
 * into checked numbers and picture settings. The constructor translates the command's option
 * entries into getopt_long's tables, walks the arguments once and files each option under its long
 * name, whichever spelling was typed. Later reads go by that name and hand the text to the strict
 * parsers, as ReadPngOptions does. What is refused leaves as a CUsageError that names the option
 * or quotes the argument.
 */
#include "host/cli/options/CommandLine.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/CommandError.h"

namespace cli {

namespace {

// getopt_long returns this plus the option's index for an option without a short alias.
constexpr int kLongOnly = 256;

std::string Shown(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The error for an argument getopt_long refused as an unknown or ambiguous long option.
CUsageError UnknownLong(const std::vector<OptionEntry>& options, const std::string& arg) {
  // Cuts out the name between "--" and "=": for "--no=5" the '=' is at 4, so 2 characters are
  // taken. Without an '=' the length stays huge and substr takes the rest.
  const std::string name = arg.substr(2, arg.find('=') - 2);
  std::string matches;
  int count = 0;
  for (const auto& option : options) {
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    if (std::string(option.name).rfind(name, 0) != 0) continue;
    matches += std::string(count++ == 0 ? "" : ", ") + "--" + option.name;
  }
  if (count > 1) return CUsageError("option --" + name + " is ambiguous (" + matches + ")");
  return CUsageError("unknown option --" + name);
}

}  // namespace

// Any exception leaves no half-built object behind, so a command holds either a complete parse or
// none.
CCommandLine::CCommandLine(const std::vector<std::string>& args,
                           const std::vector<OptionEntry>& options) {
  std::vector<option> table;
  std::string shortOptions = ":";  // ':' first: a missing value is told apart from an unknown
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionEntry& entry = options[i];
    const int hasArg = entry.valueName != nullptr ? required_argument : no_argument;
    // An alias is its own code; other options get 256 plus their index, so the fourth entry
    // without an alias is 259. Aliases are ASCII letters below 256, so the two kinds cannot
    // collide.
    const int code = entry.alias != 0 ? entry.alias : kLongOnly + static_cast<int>(i);
    table.push_back({entry.name, hasArg, nullptr, code});
    if (entry.alias != 0) shortOptions += std::string(1, entry.alias) + (hasArg ? ":" : "");
  }
  // getopt_long finds the end of the table by this all-zero entry.
  table.push_back({nullptr, 0, nullptr, 0});

  // getopt_long wants writable char pointers and reorders them, so it works on copies. These must
  // outlive the loop and the reading of the operands, since argv points into them.
  std::vector<std::string> copies(args);
  std::vector<char*> argv{const_cast<char*>("bandreject")};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  // The reverse of the code assigned above: from a code back to its entry, or null for a letter
  // that no option has.
  const auto entryOf = [&](int code) -> const OptionEntry* {
    if (code >= kLongOnly && code - kLongOnly < static_cast<int>(options.size())) {
      return &options[static_cast<std::size_t>(code - kLongOnly)];
    }
    for (const auto& entry : options) {
      if (entry.alias != 0 && entry.alias == code) return &entry;
    }
    return nullptr;
  };

  optind = 0;  // glibc: start afresh, forgetting any earlier parse
  opterr = 0;  // errors are reported here, in the command's own words
  for (;;) {
    const int code = getopt_long(argc, argv.data(), shortOptions.c_str(), table.data(), nullptr);
    if (code == -1) break;
    if (code == '?' || code == ':') {
      const std::string arg = argv[optind - 1];
      const OptionEntry* entry = entryOf(optopt);
      // ':' is returned for a known option only, so entry is not null here.
      if (code == ':') {
        throw CUsageError("option --" + std::string(entry->name) + " needs a value (" +
                          entry->valueName + ")");
      }
      // A value given to a flag, as in "--csv=1": optopt then holds the flag's code. For a flag
      // with an alias that code is a letter, and only the leading "--" tells this case from a
      // short option.
      if (optopt >= kLongOnly || (entry != nullptr && arg.rfind("--", 0) == 0)) {
        throw CUsageError("option --" + std::string(entry->name) + " takes no value");
      }
      if (optopt != 0) throw CUsageError("unknown option -" + std::string(1, char(optopt)));
      throw UnknownLong(options, arg);
    }
    const OptionEntry* entry = entryOf(code);
    // A flag is stored with an empty value, so that Has finds it by its key.
    values_[entry->name].push_back(entry->valueName != nullptr ? optarg : "");
    given_.emplace_back(entry->name, values_[entry->name].back());
  }
  // getopt_long has moved the operands behind the options, in their order.
  for (int i = optind; i < argc; ++i) operands_.push_back(argv[static_cast<std::size_t>(i)]);
}

std::optional<std::string> CCommandLine::Value(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second.back();
}

const std::vector<std::string>& CCommandLine::Values(const std::string& name) const {
  // The result is a reference, so the empty list has to outlive the call.
  static const std::vector<std::string> kNone;
  const auto found = values_.find(name);
  return found == values_.end() ? kNone : found->second;
}

// strtoll leaves errno alone on success, so it is cleared first. strtoll also skips leading white
// space, which is why " 5" needs the search for blanks; "5x" fails because parsing stops at the x.
long long ParseWholeNumber(const std::string& option, const std::string& text, long long min,
                           long long max) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || text.find_first_of(" \t\n") != std::string::npos) {
    throw CUsageError(option + ": '" + text + "' is not a whole number");
  }
  if (errno == ERANGE || value < min || value > max) {
    throw CUsageError(option + ": " + text + " is out of range (" + std::to_string(min) + " to " +
                      std::to_string(max) + ")");
  }
  return value;
}

// NaN is refused by name because both range comparisons would be false for it. Infinity is left to
// the range: "-inf" passes where min is minus infinity, as for --gain-db.
double ParseReal(const std::string& option, const std::string& text, double min, double max) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || std::isnan(value) ||
      text.find_first_of(" \t\n") != std::string::npos) {
    throw CUsageError(option + ": '" + text + "' is not a number");
  }
  if (value < min || value > max) {
    throw CUsageError(option + ": " + text + " is out of range (" + Shown(min) + " to " +
                      Shown(max) + ")");
  }
  return value;
}

PngOptions ReadPngOptions(const CCommandLine& line, int defaultWidth, int defaultHeight) {
  PngOptions png{line.Value("png"), defaultWidth, defaultHeight};
  if (png.file) {
    const std::string& path = *png.file;
    if (path.empty()) throw CUsageError("--png needs a file name");
    // A name under 4 characters has no room for the extension and gets an empty one, which the
    // test below refuses.
    std::string extension = path.size() < 4 ? "" : path.substr(path.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png") {
      throw CUsageError("--png writes PNG files only: name " + path + " as FILE.png");
    }
  }
  if (const auto size = line.Value("size")) {
    if (!png.file) throw CUsageError("--size goes with --png");
    constexpr long long kLargestSide = 32767;
    // Splits at the first x, so "640x480x2" leaves "480x2" as the height, which ParseWholeNumber
    // refuses.
    const std::size_t x = size->find_first_of("xX");
    if (x == std::string::npos) throw CUsageError("--size: '" + *size + "' is not WIDTHxHEIGHT");
    png.width =
        static_cast<int>(ParseWholeNumber("--size width", size->substr(0, x), 1, kLargestSide));
    png.height =
        static_cast<int>(ParseWholeNumber("--size height", size->substr(x + 1), 1, kLargestSide));
  }
  return png;
}

}  // namespace cli
