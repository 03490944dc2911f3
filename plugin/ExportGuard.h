// No C++ exception leaves an export: the host may be written in another language or built with
// another compiler, and could not catch it. A noexcept export would end the host's process
// instead, so each export runs its body through Guarded, which turns any exception into that
// export's failure result.
#pragma once

#include <utility>

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

// For the exports that return nothing.
template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}
