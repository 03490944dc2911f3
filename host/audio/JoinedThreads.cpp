#include "host/audio/JoinedThreads.h"

namespace cli {

CJoinedThreads::~CJoinedThreads() {
  if (!threads_.empty() && stop_) stop_();
  Join();
}

void CJoinedThreads::Start(std::function<void()> work) {
  // Room first, so that a thread once started is always kept.
  threads_.reserve(threads_.size() + 1);
  threads_.emplace_back(std::move(work));
}

void CJoinedThreads::Join() {
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace cli
