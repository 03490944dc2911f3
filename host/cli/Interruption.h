// How bandreject ends when asked to stop. The first SIGINT, SIGTERM or SIGHUP sets StopRequested,
// which the long loops look at to stop cleanly, makes StopDescriptor readable, for a loop that
// waits on descriptors (a window's events) to wait on it too, and gives the program a moment to
// stop by itself: if it has not, wherever it waits (a pipe nobody reads, a lock another process
// holds, a named pipe nobody writes), it is ended then as by a clean stop, its temporary files
// removed, "bandreject: interrupted" said and the status that of the signal (128 + N). A second one
// ends it at once. Every other signal whose default action ends the program ends it at once, its
// temporary files removed first.
#pragma once

#include <atomic>

namespace cli {

// Installs the handlers; a signal ignored when the program started (nohup's SIGHUP, say) stays
// ignored.
void InstallSignalHandlers();

const std::atomic<bool>& StopRequested();

// A descriptor that becomes readable when a stop is asked; -1 when none could be made.
int StopDescriptor();

// For a command whose every wait wakes on StopDescriptor (edit's event loop): a stop is left to
// it, without the moment after which the program is ended where it waits, so that it can say
// what it leaves undone.
void StopInOwnLoop();

// After a clean stop: the message, then the end the signal itself gives. Does not return.
[[noreturn]] void EndInterrupted();

}  // namespace cli
