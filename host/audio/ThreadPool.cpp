#include "host/audio/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace cli {

void RunOnThreads(std::size_t count, unsigned workers,
                  const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) task(i);
  };
  const std::size_t threadCount = std::min<std::size_t>(std::max(workers, 1u), count);
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < threadCount; ++t) threads.emplace_back(work);
  work();
  for (auto& thread : threads) thread.join();
}

}  // namespace cli
