// Work the hum canceller splits by channel (or by spectrum), which its caller may run at once on
// threads of its own: the DSP core starts none.
#pragma once

#include <cstddef>
#include <functional>

// Calls task(0) to task(count - 1), each once, in any order and possibly at once, and returns
// when every call has; an exception from a task leaves it once every call has ended.
using TaskRunner =
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

// One task after another, on the calling thread.
inline void RunInTurn(std::size_t count, const std::function<void(std::size_t)>& task) {
  for (std::size_t i = 0; i < count; ++i) task(i);
}
