// The two kinds of failure the command reports: a mistake on the command line (exit status 2,
// as common Unix tools do) and a failure while working (exit status 1). Both carry one line.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace cli {

class CCommandError : public std::runtime_error {
 public:
  explicit CCommandError(const std::string& message) : std::runtime_error(message) {}
};

class CUsageError : public CCommandError {
 public:
  explicit CUsageError(const std::string& message) : CCommandError(message) {}
};

// Called in a catch block: rethrows the exception being handled, a lack of memory (or of a
// thread, which needs memory too) as a CCommandError that names what and the step that could
// not have it: "in.wav: not enough memory for the analysis".
[[noreturn]] inline void RethrowNamingMemory(const std::string& what, const std::string& step) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    throw CCommandError(what + ": not enough memory for " + step);
  } catch (const std::length_error&) {
    // More than a vector can hold at all, as for a second of a header's absurd sample rate.
    throw CCommandError(what + ": not enough memory for " + step);
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::resource_unavailable_try_again) throw;
    throw CCommandError(what + ": not enough memory for " + step + " (no thread could be had)");
  }
}

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

}  // namespace cli
