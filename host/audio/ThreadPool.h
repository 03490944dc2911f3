// Runs many independent tasks on a fixed number of worker threads.
#pragma once

#include <cstddef>
#include <functional>

namespace cli {

// Calls task(i) once for each i in [0, count), on min(workers, count) threads, each taking the
// next index when it is free; returns when all calls have returned. task must not throw.
void RunOnThreads(std::size_t count, unsigned workers,
                  const std::function<void(std::size_t)>& task);

}  // namespace cli
