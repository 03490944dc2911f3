#include "host/cli/Interruption.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>

#include "host/files/OutputFile.h"

namespace cli {

namespace {

// How long a stop may take before the program is ended where it waits: a clean stop takes a
// block of audio at most, far less than this.
constexpr long kGraceNanoseconds = 50L * 1000 * 1000;

std::atomic<bool> stopRequested{false};
volatile std::sig_atomic_t stopSignal = 0;
std::atomic<bool> ending{false};
std::atomic<bool> stopsInOwnLoop{false};
int stopPipe[2] = {-1, -1};
timer_t graceTimer;
bool graceTimerMade = false;

static_assert(std::atomic<bool>::is_always_lock_free, "the stop flags are set by signals");

// Ends the program as the signal's default action would, its temporary files removed first,
// so that the exit status is the one the signal gives.
[[noreturn]] void EndBySignal(int signal) {
  RemoveTemporaryFiles();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: the default action of these signals ends the process
}

void EndBySignalHandler(int signal) { EndBySignal(signal); }

void GraceOver(int) { EndInterrupted(); }

// The first Ctrl-C (or SIGTERM) lets the program stop cleanly; a second one ends it at once.
void RequestStop(int signal) {
  if (stopRequested.exchange(true)) EndBySignal(signal);
  stopSignal = signal;
  const char byte = 0;
  if (stopPipe[1] >= 0) (void)!write(stopPipe[1], &byte, 1);
  if (graceTimerMade && !stopsInOwnLoop.load()) {
    struct itimerspec grace {};
    grace.it_value.tv_nsec = kGraceNanoseconds;
    timer_settime(graceTimer, 0, &grace, nullptr);
  }
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  // No SA_RESTART: a wait the signal breaks returns, for the loops that look at the flag.
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe[0] = stopPipe[1] = -1;
  const int graceSignal = SIGRTMIN + 1;
  struct sigevent event {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = graceSignal;
  struct sigaction action {};
  action.sa_handler = GraceOver;
  sigemptyset(&action.sa_mask);
  graceTimerMade = sigaction(graceSignal, &action, nullptr) == 0 &&
                   timer_create(CLOCK_MONOTONIC, &event, &graceTimer) == 0;

  // Faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) are left to their default action
  // and to the sanitizers, which report them.
  // SIGHUP too: edit's window is left when its terminal goes, saying what it did not save.
  Install(SIGINT, RequestStop);
  Install(SIGTERM, RequestStop);
  Install(SIGHUP, RequestStop);
  for (const int signal : {SIGQUIT, SIGPIPE, SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
                           SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT, SIGABRT}) {
    Install(signal, EndBySignalHandler);
  }
}

const std::atomic<bool>& StopRequested() { return stopRequested; }

int StopDescriptor() { return stopPipe[0]; }

void StopInOwnLoop() { stopsInOwnLoop = true; }

void EndInterrupted() {
  // Once, whichever comes first: the program's own clean stop or the end of the grace.
  if (ending.exchange(true)) {
    for (;;) pause();
  }
  static const char kMessage[] = "bandreject: interrupted\n";
  (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  EndBySignal(stopSignal != 0 ? stopSignal : SIGINT);
}

}  // namespace cli
