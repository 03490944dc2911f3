// The progress display on standard error: one bar per file being processed and, for several
// files, one for all of them, each with its rate (seconds of audio per second) and time left.
// Drawn only when standard error is a terminal. All members may be called from any thread.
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
  // totalSeconds: the audio of all files together, for the overall bar (0 when unknown).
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
  std::string BarLine(const std::string& label, double fraction, double rate, double secondsLeft,
                      bool known) const;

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
  int drawnLines_ = 0;
  int columns_ = 80;
  std::thread drawer_;
};

}  // namespace cli
