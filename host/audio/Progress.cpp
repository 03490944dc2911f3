/*
 * Draws progress bars on standard error from a thread of its own, while the threads doing the work
 * only change counters. A slot from Begin is what Advance and End take; they update the tasks and
 * totals under mutex_, and the drawer picks the changes up at its next redraw. Each redraw erases
 * the old lines, turns the active tasks into Bar records, lets Lines lay them out as text and
 * keeps the length of each line for the next erase. DrawLocked expects the caller to hold mutex_.
 */
#include "host/audio/Progress.h"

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

// Asked at every redraw: cheaper than a SIGWINCH handler and never stale.
int TerminalColumns() {
  // Standard error is asked, since the bars go there; 80 serves when the call fails or reports no
  // columns.
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Counts bytes. The check for 0 or less comes first because a negative width cast to size_t would
// be huge.
std::string Fit(std::string text, int width) {
  if (width <= 0) return "";
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  return text;
}

// The last bytes of text, at most count of them, starting on a character of UTF-8.
std::string Tail(const std::string& text, std::size_t count) {
  // count must not exceed the text's size, or the subtraction wraps; Label calls this only for
  // longer texts.
  std::size_t start = text.size() - count;
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return text.substr(start);
}

// A label cut to width from the front, where names differ least.
std::string Label(const std::string& label, int width) {
  if (width <= 0) return "";
  if (static_cast<int>(label.size()) <= width) return label;
  if (width <= 3) return Tail(label, static_cast<std::size_t>(width));
  // A 14-byte label at width 10 becomes "..." and its last 7 bytes, or fewer when the cut falls
  // inside a character.
  return "..." + Tail(label, static_cast<std::size_t>(width - 3));
}

std::string Duration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "--:--";
  // Rounds to the nearest second before splitting, so 59.6 gives "1:00" and never "0:60"; 3725
  // gives "1:02:05".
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

// The figures after a bar's label: done, rate and time left; in columns when aligned.
std::string Figures(const CProgress::Bar& bar, bool aligned) {
  char text[96];
  // Truncated, so 0.999 still shows 99%.
  const int percent = static_cast<int>(bar.fraction * 100.0);
  const std::string left = Duration(bar.secondsLeft);
  if (bar.known && aligned) {
    std::snprintf(text, sizeof text, " %3d%% %8.1f%s %8s left", percent, bar.rate, bar.unit,
                  left.c_str());
  } else if (bar.known) {
    std::snprintf(text, sizeof text, " %d%% %.1f%s %s left", percent, bar.rate, bar.unit,
                  left.c_str());
  } else if (aligned) {
    // Six blanks take the place of the percentage and the spaces around it, which keeps the rates
    // in one column.
    std::snprintf(text, sizeof text, "      %8.1f%s", bar.rate, bar.unit);
  } else {
    std::snprintf(text, sizeof text, " %.1f%s", bar.rate, bar.unit);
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
  drawer_ = std::thread([this] { Run(); });
}

CProgress::~CProgress() {
  if (!enabled_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so the drawer cannot test the flag, miss the notify and then begin its
    // wait.
    stopping_ = true;
  }
  wake_.notify_all();
  drawer_.join();
  // The drawer has been joined, so nothing draws after this erase.
  ClearLocked();
}

int CProgress::Begin(const std::string& name, int64_t frames, int sampleRate) {
  std::lock_guard<std::mutex> lock(mutex_);
  Task task;
  task.name = name;
  task.frames = std::max<int64_t>(frames, 0);
  // At least 1, because Advance and DrawLocked divide by it.
  task.sampleRate = std::max(sampleRate, 1);
  task.start = Clock::now();
  task.active = true;
  tasks_.push_back(task);
  wake_.notify_all();  // show the new file at once
  // Tasks are never removed, only marked inactive, so a slot stays valid as an index.
  return static_cast<int>(tasks_.size() - 1);
}

void CProgress::Advance(int slot, int64_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  Task& task = tasks_[static_cast<std::size_t>(slot)];
  task.done += frames;
  // Summed in seconds, since files may differ in sample rate: 48000 frames at 48000 Hz add 1.
  doneSeconds_ += static_cast<double>(frames) / task.sampleRate;
}

void CProgress::End(int slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_[static_cast<std::size_t>(slot)].active = false;
  ++finished_;
}

void CProgress::Message(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without a drawer no lengths are recorded, so this writes nothing and the line is printed
  // plainly.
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
    // Releases mutex_ while waiting, which is when the other members get in. A notify sent before
    // the first wait is lost, but costs one interval at most.
    wake_.wait_for(lock, kRedrawInterval);
  } while (!stopping_);
}

std::vector<std::string> CProgress::Lines(const std::vector<Bar>& bars, int columns) {
  const int width = columns - 1;  // the last column would wrap on some terminals
  std::vector<std::string> lines;
  if (bars.empty()) return lines;
  if (columns < kNarrowColumns) {
    const Bar& bar = bars.back();
    const std::string tail = Figures(bar, false);
    // May turn negative beside a long tail; Label then returns an empty string and Fit cuts the
    // rest.
    const int labelWidth = std::min<int>(20, width - static_cast<int>(tail.size()));
    lines.push_back(Fit(Label(bar.label, labelWidth) + tail, width));
    return lines;
  }
  for (const Bar& bar : bars) {
    const std::string tail = Figures(bar, true);
    // The label gives way to a long tail (a rate in files per second) on a narrow terminal.
    const int tailWidth = static_cast<int>(tail.size());
    // The 4 is the space, the two brackets and at least one cell of bar. With 80 columns and a
    // 29-byte tail, the label gets min(28, 26, 46) = 26 and the bar 79 - 26 - 3 - 29 = 21.
    const int labelWidth = std::max(0, std::min({28, columns / 3, width - 4 - tailWidth}));
    std::string name = Label(bar.label, labelWidth);
    name.resize(static_cast<std::size_t>(labelWidth), ' ');
    const int barWidth = std::max(1, width - labelWidth - 3 - tailWidth);
    const int filled = bar.known ? static_cast<int>(bar.fraction * barWidth) : 0;
    std::string drawn(static_cast<std::size_t>(barWidth), ' ');
    for (int i = 0; i < filled && i < barWidth; ++i) drawn[static_cast<std::size_t>(i)] = '#';
    lines.push_back(Fit(name + " [" + drawn + "]" + tail, width));
  }
  return lines;
}

void CProgress::DrawLocked() {
  ClearLocked();
  const auto now = Clock::now();
  std::vector<Bar> bars;
  for (const Task& task : tasks_) {
    if (!task.active) continue;
    const double elapsed = std::chrono::duration<double>(now - task.start).count();
    const double doneSeconds = static_cast<double>(task.done) / task.sampleRate;
    Bar bar;
    bar.label = task.name;
    // The average since the file began: 30 seconds of audio done in 10 gives 3.0.
    bar.rate = elapsed > 0 ? doneSeconds / elapsed : 0.0;
    bar.known = task.frames > 0;
    bar.fraction =
        bar.known ? std::min(1.0, static_cast<double>(task.done) / static_cast<double>(task.frames))
                  : 0.0;
    // A rate of 0 gives -1, which Duration shows as "--:--". More frames done than announced count
    // as none left.
    bar.secondsLeft =
        bar.rate > 0
            ? std::max(0.0, static_cast<double>(task.frames - task.done) / task.sampleRate) /
                  bar.rate
            : -1;
    bars.push_back(bar);
  }
  if (fileCount_ > 1) {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    Bar bar;
    bar.label =
        "all: " + std::to_string(finished_) + " of " + std::to_string(fileCount_) + " files";
    // In seconds of audio when their total is known, else in files.
    const bool inSeconds = totalSeconds_ > 0;
    const double done = inSeconds ? doneSeconds_ : static_cast<double>(finished_);
    const double total = inSeconds ? totalSeconds_ : static_cast<double>(fileCount_);
    bar.rate = elapsed > 0 ? done / elapsed : 0.0;
    bar.known = true;
    // total is above 0 here: either totalSeconds_ is, or it is a file count of at least 2.
    bar.fraction = std::min(1.0, done / total);
    bar.secondsLeft = bar.rate > 0 ? std::max(0.0, total - done) / bar.rate : -1;
    bar.unit = inSeconds ? "x" : " files/s";
    bars.push_back(bar);
  }
  std::string text;
  for (const std::string& line : Lines(bars, TerminalColumns())) {
    text += line + "\n";
    drawnLengths_.push_back(line.size());
  }
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void CProgress::ClearLocked() {
  if (drawnLengths_.empty()) return;
  // A terminal made narrower since has wrapped the longer lines onto more rows.
  const std::size_t columns = static_cast<std::size_t>(TerminalColumns());
  // A 79-byte line on a terminal now 40 columns wide takes (79 + 39) / 40 = 2 rows; an empty line
  // still takes one.
  std::size_t rows = 0;
  for (const std::size_t length : drawnLengths_)
    rows += std::max<std::size_t>(1, (length + columns - 1) / columns);
  // Up to the first bar's line, then clear to the end of the screen.
  std::fprintf(stderr, "\x1b[%zuF\x1b[J", rows);
  // Forgotten once erased, so a second call does not move up over lines that are not bars.
  drawnLengths_.clear();
}

}  // namespace cli
