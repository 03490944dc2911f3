// bandreject: the command-line host of the band-reject plug-in.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/CommandError.h"
#include "host/cli/commands/Commands.h"
#include "host/files/OutputFile.h"
#include "host/pictures/Pictures.h"

namespace {

const char kHelp[] =
    "Usage: bandreject COMMAND [OPTION]... [FILE]...\n"
    "Remove a band of frequencies from audio files with the band-reject (notch) plug-in.\n"
    "\n"
    "Commands:\n"
    "  process    filter audio files\n"
    "  analyze    find the steady tones in a file (hum, whistles) and how to remove them\n"
    "  response   draw the frequency response of settings to a PNG, or print it as CSV\n"
    "  preset     show or save the four stored values of a preset\n"
    "  edit       change a preset in the plug-in's settings window\n"
    "  info       print what the plug-in library reports about itself\n"
    "  example    write the built-in example, a voice-like sound with a 1 kHz whistle\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit; 'bandreject COMMAND --help' for a command's\n"
    "      --version  print the version and exit\n"
    "\n"
    "Example:\n"
    "  bandreject process --center 1000 --bandwidth 200 in.wav out.wav\n";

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

// The first Ctrl-C (or SIGTERM) lets the running files stop cleanly and remove their partial
// outputs; a second one ends the program at once.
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
      {SIGINT, RequestStop},  {SIGTERM, RequestStop},   {SIGHUP, EndBySignal},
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

int Run(const std::string& command, const cli::Arguments& args) {
  if (command == "process") return cli::RunProcess(args, stopRequested);
  if (command == "response") return cli::RunResponse(args);
  if (command == "info") return cli::RunInfo(args);
  if (command == "preset") return cli::RunPreset(args);
  if (command == "example") return cli::RunExample(args);
  if (command == "analyze") return cli::RunAnalyze(args);
  if (command == "edit") return cli::Pictures().runEdit(args);
  throw cli::CUsageError("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
  static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set by a signal");
  if (argc < 2) {
    std::fputs(kHelp, stderr);
    return cli::kExitUsage;
  }
  const std::string command = argv[1];
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("bandreject %s\n", BANDREJECT_VERSION);
    return 0;
  }
  InstallSignalHandlers();
  const cli::Arguments args(argv + 2, argv + argc);
  const bool known = command == "process" || command == "response" || command == "preset" ||
                     command == "info" || command == "example" || command == "analyze";
  try {
    const int status = Run(command, args);
    if (stopRequested.load()) return Interrupted();
    return status;
  } catch (const cli::CUsageError& error) {
    if (known) {
      std::fprintf(stderr, "bandreject %s: %s (see 'bandreject %s --help')\n", command.c_str(),
                   error.what(), command.c_str());
    } else {
      std::fprintf(stderr, "bandreject: %s (see 'bandreject --help')\n", error.what());
    }
    return cli::kExitUsage;
  } catch (const std::exception& error) {
    if (stopRequested.load()) return Interrupted();
    std::fprintf(stderr, "bandreject: %s\n", error.what());
    return cli::kExitFailure;
  }
}
