// The two kinds of failure the command reports: a mistake on the command line (exit status 2,
// as common Unix tools do) and a failure while working (exit status 1). Both carry one line.
#pragma once

#include <stdexcept>
#include <string>

namespace cli {

class CCommandError : public std::runtime_error {
 public:
  explicit CCommandError(const std::string& message) : std::runtime_error(message) {}
};

class CUsageError : public CCommandError {
 public:
  explicit CUsageError(const std::string& message) : CCommandError(message) {}
};

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

}  // namespace cli
