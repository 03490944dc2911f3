#include "host/audio/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "host/audio/JoinedThreads.h"

namespace cli {

void RunOnThreads(std::size_t count, unsigned workers,
                  const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) task(i);
  };
  const std::size_t threadCount = std::min<std::size_t>(std::max(workers, 1u), count);
  // A thread that cannot be had leaves its share to the others.
  CJoinedThreads threads;
  try {
    for (std::size_t t = 1; t < threadCount; ++t) threads.Start(work);
  } catch (const std::exception&) {
  }
  work();
  threads.Join();
}

}  // namespace cli
