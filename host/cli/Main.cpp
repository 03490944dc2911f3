// bandreject: the command-line host of the band-reject plug-in.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/CommandError.h"
#include "host/cli/Interruption.h"
#include "host/cli/commands/Commands.h"

namespace {

const char kAbout[] =
    "Usage: bandreject COMMAND [OPTION]... [FILE]...\n"
    "Remove a band of frequencies from audio files with the band-reject (notch) plug-in.\n"
    "\n"
    "Commands:\n";

const char kClosing[] =
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit; 'bandreject COMMAND --help' for a command's\n"
    "      --version  print the version and exit\n"
    "\n"
    "Example:\n"
    "  bandreject process --center 1000 --bandwidth 200 in.wav out.wav\n";

void PrintHelp(std::FILE* stream) {
  std::fputs((kAbout + cli::CommandList() + kClosing).c_str(), stream);
}

// Runs the command on its arguments, or shows its help when they ask for it.
int Run(const cli::Command& command, const std::vector<std::string>& args) {
  const cli::CCommandLine line(args, cli::EntriesOf(command.options));
  if (line.Has("help")) {
    std::fputs(cli::HelpOf(command).c_str(), stdout);
    return 0;
  }
  return command.run(line, cli::StopRequested());
}

// A mistake on the command line, with where to read how it is used.
int UsageError(const cli::Command* command, const char* message) {
  if (command != nullptr) {
    std::fprintf(stderr, "bandreject %s: %s (see 'bandreject %s --help')\n", command->name, message,
                 command->name);
  } else {
    std::fprintf(stderr, "bandreject: %s (see 'bandreject --help')\n", message);
  }
  return cli::kExitUsage;
}

// As GNU tools do: what did not reach standard output, or a close of it that fails (a full
// disk, a file system that reports late), is a failure of the command.
int FinishStandardOutput(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  int reason = errno;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (reason == 0) reason = errno;
  if (flushed && closed) return status;
  std::fprintf(stderr, "bandreject: cannot write standard output%s%s\n", reason != 0 ? ": " : "",
               reason != 0 ? std::strerror(reason) : "");
  return cli::kExitFailure;
}

int RunProgram(int argc, char** argv) {
  if (argc < 2) {
    PrintHelp(stderr);
    return cli::kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintHelp(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("bandreject %s\n", BANDREJECT_VERSION);
    return 0;
  }
  const cli::Command* command = cli::FindCommand(name);
  if (command == nullptr) return UsageError(nullptr, ("unknown command '" + name + "'").c_str());
  cli::InstallSignalHandlers();
  try {
    const int status = Run(*command, std::vector<std::string>(argv + 2, argv + argc));
    if (cli::StopRequested().load()) cli::EndInterrupted();
    return status;
  } catch (const cli::CUsageError& error) {
    return UsageError(command, error.what());
  } catch (const std::bad_alloc&) {
    if (cli::StopRequested().load()) cli::EndInterrupted();
    std::fprintf(stderr, "bandreject %s: not enough memory\n", command->name);
    return cli::kExitFailure;
  } catch (const std::exception& error) {
    if (cli::StopRequested().load()) cli::EndInterrupted();
    std::fprintf(stderr, "bandreject: %s\n", error.what());
    return cli::kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) { return FinishStandardOutput(RunProgram(argc, argv)); }
