// Options and operands of one subcommand, read by getopt_long as GNU tools read theirs: long
// options as "--name VALUE" or "--name=VALUE" and abbreviated to any unambiguous prefix, short
// aliases joined ("-qj4", "-j 4"), options and operands in any order, "--" ends the options.
// An option given twice keeps its last value, except where a command asks for all of them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct OptionEntry {
  const char* name;       // without the leading "--"
  char alias;             // one-letter alias after "-", or 0
  const char* valueName;  // null for a flag
};

class CCommandLine {
 public:
  // Throws CUsageError on an unknown or ambiguous option, a missing value or a value given to
  // a flag. Not reentrant: getopt_long keeps its state in globals.
  CCommandLine(const std::vector<std::string>& args, const std::vector<OptionEntry>& options);

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
  // Every value given to the option, in order.
  const std::vector<std::string>& Values(const std::string& name) const;
  // Every option given, with its value ("" for a flag), in the order given.
  const std::vector<std::pair<std::string, std::string>>& Given() const { return given_; }
  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::pair<std::string, std::string>> given_;
  std::vector<std::string> operands_;
};

// Strict number parsing: the whole text must be the number, in the C locale. Errors name the
// option and say what was expected.
long long ParseWholeNumber(const std::string& option, const std::string& text, long long min,
                           long long max);
double ParseReal(const std::string& option, const std::string& text, double min, double max);
// The options of a command that draws a picture: --png FILE, none when not given, and --size
// WxH, each side 1 to 32767 pixels, the default size when not given. Refuses a file name that
// does not end in .png (in any letter case), rather than write a PNG under another name, and
// --size without --png.
struct PngOptions {
  std::optional<std::string> file;
  int width;
  int height;
};
PngOptions ReadPngOptions(const CCommandLine& line, int defaultWidth, int defaultHeight);

}  // namespace cli
