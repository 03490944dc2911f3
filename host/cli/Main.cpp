// bandreject: the command-line host of the band-reject plug-in.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/CommandError.h"
#include "host/cli/commands/Commands.h"
#include "host/files/OutputFile.h"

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

std::atomic<bool> stopRequested{false};
volatile std::sig_atomic_t stopSignal = 0;

// Ends the program as the signal's default action would, its temporary files removed first,
// so that the exit status is the one the signal gives.
void EndBySignal(int signal) {
  cli::RemoveTemporaryFiles();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

// The first Ctrl-C (or SIGTERM, or SIGHUP when the terminal goes) lets the running files stop
// cleanly and remove their partial outputs, and edit's window say what it did not save; a
// second one ends the program at once.
void RequestStop(int signal) {
  if (stopRequested.exchange(true)) EndBySignal(signal);
  stopSignal = signal;
}

// Every other signal whose default action ends the program ends it now, without leaving
// temporary files behind. A signal ignored when the program started (nohup's SIGHUP, say)
// stays ignored. Faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) are left to their
// default action and to the sanitizers, which report them.
void InstallSignalHandlers() {
  const struct {
    int signal;
    void (*handler)(int);
  } handlers[] = {
      {SIGINT, RequestStop},  {SIGTERM, RequestStop},   {SIGHUP, RequestStop},
      {SIGQUIT, EndBySignal}, {SIGPIPE, EndBySignal},   {SIGXFSZ, EndBySignal},
      {SIGXCPU, EndBySignal}, {SIGALRM, EndBySignal},   {SIGUSR1, EndBySignal},
      {SIGUSR2, EndBySignal}, {SIGVTALRM, EndBySignal}, {SIGPROF, EndBySignal},
      {SIGPOLL, EndBySignal}, {SIGPWR, EndBySignal},    {SIGSTKFLT, EndBySignal},
      {SIGABRT, EndBySignal},
  };
  for (const auto& entry : handlers) {
    struct sigaction current {};
    if (sigaction(entry.signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = entry.handler;
    sigemptyset(&action.sa_mask);
    sigaction(entry.signal, &action, nullptr);
  }
}

// After a clean stop: the message, then the end the signal itself gives.
int Interrupted() {
  std::fprintf(stderr, "bandreject: interrupted\n");
  std::fflush(stderr);
  EndBySignal(stopSignal != 0 ? stopSignal : SIGINT);
  return 128 + SIGINT;  // not reached
}

// Runs the command on its arguments, or shows its help when they ask for it.
int Run(const cli::Command& command, const std::vector<std::string>& args) {
  const cli::CCommandLine line(args, cli::EntriesOf(command.options));
  if (line.Has("help")) {
    std::fputs(cli::HelpOf(command).c_str(), stdout);
    return 0;
  }
  return command.run(line, stopRequested);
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

}  // namespace

int main(int argc, char** argv) {
  static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set by a signal");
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
  InstallSignalHandlers();
  try {
    const int status = Run(*command, std::vector<std::string>(argv + 2, argv + argc));
    if (stopRequested.load()) return Interrupted();
    return status;
  } catch (const cli::CUsageError& error) {
    return UsageError(command, error.what());
  } catch (const std::bad_alloc&) {
    if (stopRequested.load()) return Interrupted();
    std::fprintf(stderr, "bandreject %s: not enough memory\n", command->name);
    return cli::kExitFailure;
  } catch (const std::exception& error) {
    if (stopRequested.load()) return Interrupted();
    std::fprintf(stderr, "bandreject: %s\n", error.what());
    return cli::kExitFailure;
  }
}
