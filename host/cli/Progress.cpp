/*
 * Draws progress bars on standard error from a background thread while other threads report their
 * work. Begin hands out a slot, Advance adds frames to it and End retires its bar; the drawer
 * wakes at least every 100 ms, erases the lines it drew last and prints the current ones. One
 * mutex guards the tasks, the totals and the count of drawn lines, so ClearLocked and DrawLocked
 * expect it held, except when the destructor erases the bars after joining the drawer.
 */
#include "host/cli/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// A failed query or a width of 20 or less gives 80, which keeps BarLine's label at 7 characters or
// more.
int TerminalColumns() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
  return 80;
}

// Rounds to the nearest second: 59.6 gives 1:00 and 3725.4 gives 1:02:05. DrawLocked passes -1
// when there is no rate to reckon with, which comes out as dashes.
std::string Duration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "--:--";
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

bool CProgress::TerminalAvailable() {
  const char* term = std::getenv("TERM");
  return isatty(STDERR_FILENO) == 1 && (term == nullptr || std::strcmp(term, "dumb") != 0);
}

CProgress::CProgress(bool enabled, std::size_t fileCount, double totalSeconds)
    : enabled_(enabled), fileCount_(fileCount), totalSeconds_(totalSeconds), start_(Clock::now()) {
  if (!enabled_) return;
  columns_ = TerminalColumns();
  // Started last, because the drawer reads columns_ and the other members from its first moment.
  drawer_ = std::thread([this] { Run(); });
}

CProgress::~CProgress() {
  if (!enabled_) return;
  {
    // Run tests the flag and starts its wait under this mutex, so the notification cannot fall
    // between the two and be missed.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  drawer_.join();
  ClearLocked();
}

int CProgress::Begin(const std::string& name, int64_t frames, int sampleRate) {
  std::lock_guard<std::mutex> lock(mutex_);
  Task task;
  task.name = name;
  // A negative length becomes 0, which DrawLocked shows as unknown, and a rate of at least 1 keeps
  // the later divisions off zero.
  task.frames = std::max<int64_t>(frames, 0);
  task.sampleRate = std::max(sampleRate, 1);
  task.start = Clock::now();
  task.active = true;
  tasks_.push_back(task);
  wake_.notify_all();  // show the new file at once
  // The slot is the index in tasks_. Ended tasks stay in the vector, so slots already handed out
  // remain valid.
  return static_cast<int>(tasks_.size() - 1);
}

void CProgress::Advance(int slot, int64_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  Task& task = tasks_[static_cast<std::size_t>(slot)];
  task.done += frames;
  // Seconds are totalled rather than frames because files may differ in rate: 48000 frames at
  // 48000 Hz count as much as 44100 at 44100 Hz.
  doneSeconds_ += static_cast<double>(frames) / task.sampleRate;
}

void CProgress::End(int slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_[static_cast<std::size_t>(slot)].active = false;
  ++finished_;
}

void CProgress::Message(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The bars are erased first so that the line takes their place and they are drawn again below
  // it. With the display disabled nothing was drawn, and only the line is printed.
  ClearLocked();
  std::fprintf(stderr, "%s\n", line.c_str());
  if (enabled_) DrawLocked();
  std::fflush(stderr);
}

void CProgress::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  // At least once, however short the run.
  do {
    DrawLocked();
    // The wait releases the mutex, which lets the other threads report. An early or spurious wake
    // merely causes one more redraw.
    wake_.wait_for(lock, kRedrawInterval);
  } while (!stopping_);
}

std::string CProgress::BarLine(const std::string& label, double fraction, double rate,
                               double secondsLeft, bool known) const {
  char tail[96];
  if (known) {
    std::snprintf(tail, sizeof tail, " %3d%% %8.1fx %8s left", static_cast<int>(fraction * 100.0),
                  rate, Duration(secondsLeft).c_str());
  } else {
    std::snprintf(tail, sizeof tail, "      %8.1fx", rate);
  }
  const int labelWidth = std::min(28, columns_ / 3);
  std::string name = label;
  // A long label keeps its end, where the file name of a path stands.
  if (static_cast<int>(name.size()) > labelWidth) {
    name = "..." + name.substr(name.size() - static_cast<std::size_t>(labelWidth - 3));
  }
  name.resize(static_cast<std::size_t>(labelWidth), ' ');
  // With 80 columns and a known length the label takes 26, the brackets and space 3 and the tail
  // 29, leaving 21 for the bar. The line is then 79 wide; the free last column keeps it from
  // wrapping, which would upset the line count ClearLocked relies on.
  const int barWidth =
      std::max(10, columns_ - 1 - labelWidth - 3 - static_cast<int>(std::strlen(tail)));
  const int filled = known ? static_cast<int>(fraction * barWidth) : 0;
  std::string bar(static_cast<std::size_t>(barWidth), ' ');
  for (int i = 0; i < filled && i < barWidth; ++i) bar[static_cast<std::size_t>(i)] = '#';
  return name + " [" + bar + "]" + tail;
}

void CProgress::DrawLocked() {
  ClearLocked();
  const auto now = Clock::now();
  std::string text;
  int lines = 0;
  for (const Task& task : tasks_) {
    if (!task.active) continue;
    const double elapsed = std::chrono::duration<double>(now - task.start).count();
    const double doneSeconds = static_cast<double>(task.done) / task.sampleRate;
    const double rate = elapsed > 0 ? doneSeconds / elapsed : 0.0;
    const bool known = task.frames > 0;
    const double fraction =
        known ? std::min(1.0, static_cast<double>(task.done) / static_cast<double>(task.frames))
              : 0.0;
    // With 441000 frames at 44100 Hz, half of them done in 2.5 s, the rate is 2 and the 5 s of
    // audio left need 2.5 s.
    const double left =
        rate > 0
            ? std::max(0.0, static_cast<double>(task.frames - task.done) / task.sampleRate) / rate
            : -1;
    text += BarLine(task.name, fraction, rate, left, known) + "\n";
    ++lines;
  }
  if (fileCount_ > 1) {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double rate = elapsed > 0 ? doneSeconds_ / elapsed : 0.0;
    const bool known = totalSeconds_ > 0;
    const double fraction = known ? std::min(1.0, doneSeconds_ / totalSeconds_) : 0.0;
    const double left = rate > 0 ? std::max(0.0, totalSeconds_ - doneSeconds_) / rate : -1;
    const std::string label =
        "all: " + std::to_string(finished_) + " of " + std::to_string(fileCount_) + " files";
    text += BarLine(label, fraction, rate, left, known) + "\n";
    ++lines;
  }
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  drawnLines_ = lines;
}

void CProgress::ClearLocked() {
  // With no bars on screen the sequence must not be sent, since it would still move the cursor up
  // and erase what stands there.
  if (drawnLines_ == 0) return;
  // Up to the first bar's line, then clear to the end of the screen.
  std::fprintf(stderr, "\x1b[%dF\x1b[J", drawnLines_);
  drawnLines_ = 0;
}

}  // namespace cli
