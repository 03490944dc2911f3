// Threads that are always joined: when their owner goes, also while an exception leaves it or
// its constructor, and when starting one more of them fails. A std::thread destroyed while
// still joinable ends the program.
#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace cli {

class CJoinedThreads {
 public:
  // stop tells the running threads to end; it is called before they are joined, unless they
  // were joined already.
  explicit CJoinedThreads(std::function<void()> stop = nullptr) : stop_(std::move(stop)) {}
  ~CJoinedThreads();
  CJoinedThreads(const CJoinedThreads&) = delete;
  CJoinedThreads& operator=(const CJoinedThreads&) = delete;

  // Runs work on a thread of its own. Throws std::system_error when the thread cannot be had,
  // std::bad_alloc when the memory to keep it cannot, having started nothing.
  void Start(std::function<void()> work);
  // Waits for every thread to end by itself.
  void Join();

 private:
  std::function<void()> stop_;
  std::vector<std::thread> threads_;
};

}  // namespace cli
