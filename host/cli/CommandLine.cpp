/*
 * Splits command-line arguments into options and operands against a table of known options, and
 * turns option values into range-checked numbers. The constructor does the matching once and
 * stores each value under the option's long name, even when the alias was typed, so Value must be
 * asked by the long name. Mistakes are thrown as CUsageError, with a message that names the option
 * or argument.
 */
#include "host/cli/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/cli/CommandError.h"

namespace cli {

namespace {

const OptionSpec* FindLong(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const auto& option : options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const OptionSpec* FindAlias(const std::vector<OptionSpec>& options, char alias) {
  for (const auto& option : options) {
    // An alias of 0 marks an option without a short form, which must not match.
    if (option.alias != 0 && option.alias == alias) return &option;
  }
  return nullptr;
}

std::string Shown(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

CCommandLine::CCommandLine(const std::vector<std::string>& args,
                           const std::vector<OptionSpec>& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      operands_.insert(operands_.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      return;
    }
    const OptionSpec* option = nullptr;
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      // In --center=1000 the first '=' is at 8, so the name is the 6 characters from 2 on and the
      // value is 1000; a further '=' stays in the value.
      const std::size_t equals = arg.find('=');
      const std::string name =
          arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      option = FindLong(options, name);
      if (option == nullptr) throw CUsageError("unknown option --" + name);
      if (equals != std::string::npos) inlineValue = arg.substr(equals + 1);
    } else if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
      option = FindAlias(options, arg[1]);
      if (option == nullptr) throw CUsageError("unknown option " + arg);
    } else {
      operands_.push_back(arg);
      continue;
    }
    const std::string name = option->name;
    if (option->valueName == nullptr) {
      if (inlineValue) throw CUsageError("option --" + name + " takes no value");
      values_[name] = "";
    } else if (inlineValue) {
      values_[name] = *inlineValue;
    } else if (i + 1 < args.size()) {
      // The next argument is taken as it stands, even with a leading dash, so a value of -6 can be
      // given; ++i keeps it from being parsed as an option too.
      values_[name] = args[++i];
    } else {
      throw CUsageError("option --" + name + " needs a value (" + option->valueName + ")");
    }
  }
}

std::optional<std::string> CCommandLine::Value(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

long long ParseWholeNumber(const std::string& option, const std::string& text, long long min,
                           long long max) {
  // strtoll reports overflow through errno but does not clear it on success, so an old ERANGE must
  // go first.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // strtoll stops at the first character it cannot use, so 12x leaves end at the x; it skips
  // leading spaces silently, which is why they are searched for.
  if (text.empty() || *end != '\0' || text.find_first_of(" \t\n") != std::string::npos) {
    throw CUsageError(option + ": '" + text + "' is not a whole number");
  }
  if (errno == ERANGE || value < min || value > max) {
    throw CUsageError(option + ": " + text + " is out of range (" + std::to_string(min) + " to " +
                      std::to_string(max) + ")");
  }
  return value;
}

double ParseReal(const std::string& option, const std::string& text, double min, double max) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Both range comparisons below are false for NaN, so it has to be refused here.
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

}  // namespace cli
