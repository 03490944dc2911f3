// The progress display on standard error: one bar per file being processed and, for several
// files, one for all of them, each with its rate (seconds of audio per second) and time left;
// the one for all files counts files instead when the length of their audio is not known.
// Drawn only when standard error is a terminal, to its width as it is at each redraw, so a
// resized terminal (SIGWINCH) is followed. All members may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cli {

class CProgress {
 public:
  // totalSeconds: the audio of all files together, for the overall bar (0 when unknown: the bar
  // then counts files, its rate in files per second).
  CProgress(bool enabled, std::size_t fileCount, double totalSeconds);
  ~CProgress();
  CProgress(const CProgress&) = delete;
  CProgress& operator=(const CProgress&) = delete;

  // A file starts; frames may be 0 when its length is unknown. Returns its slot.
  int Begin(const std::string& name, int64_t frames, int sampleRate);
  void Advance(int slot, int64_t frames);
  void End(int slot);
  // Prints one line on standard error without tearing the bars.
  void Message(const std::string& line);

  // Whether standard error is a terminal that can show the bars.
  static bool TerminalAvailable();

  // What one bar shows.
  struct Bar {
    std::string label;
    double fraction = 0;  // done, 0 to 1
    double rate = 0;      // seconds of audio per second, or what unit says
    double secondsLeft = -1;
    bool known = false;      // whether the length, and so fraction and time left, are known
    const char* unit = "x";  // after the rate
  };
  // The bars as lines for a terminal columns wide: one line per bar, or, below
  // kNarrowColumns, one short line for the last bar (the overall one). No line reaches the
  // last column, so none wraps.
  static std::vector<std::string> Lines(const std::vector<Bar>& bars, int columns);
  static constexpr int kNarrowColumns = 60;

 private:
  using Clock = std::chrono::steady_clock;
  struct Task {
    std::string name;
    int64_t frames = 0;
    int64_t done = 0;
    int sampleRate = 1;
    Clock::time_point start;
    bool active = false;
  };

  void Run();
  void DrawLocked();
  void ClearLocked();

  const bool enabled_;
  const std::size_t fileCount_;
  const double totalSeconds_;
  const Clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<Task> tasks_;
  std::size_t finished_ = 0;
  double doneSeconds_ = 0.0;
  std::vector<std::size_t> drawnLengths_;  // of the lines on the terminal now
  std::thread drawer_;
};

}  // namespace cli
