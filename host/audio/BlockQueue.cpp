#include "host/audio/BlockQueue.h"

namespace cli {

CBlockQueue::CBlockQueue(std::size_t blocks, int channels, int framesPerBlock)
    : blocks_(blocks, CAudioBlock(channels, framesPerBlock)) {}

// A side that has to wait sleeps until half the ring has turned over, and the other side wakes
// it only then: a wake-up per half ring rather than per block.
CAudioBlock* CBlockQueue::NextFree() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (pushed_ == blocks_.size()) {
    changed_.wait(lock, [this] { return closed_ || pushed_ <= blocks_.size() / 2; });
  }
  if (closed_) return nullptr;
  return &blocks_[(first_ + pushed_) % blocks_.size()];
}

void CBlockQueue::Push() {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wake = ++pushed_ == (blocks_.size() + 1) / 2;
  }
  if (wake) changed_.notify_all();
}

void CBlockQueue::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

CAudioBlock* CBlockQueue::Front() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (pushed_ == 0) {
    changed_.wait(lock,
                  [this] { return closed_ || finished_ || pushed_ >= (blocks_.size() + 1) / 2; });
  }
  if (closed_ || pushed_ == 0) return nullptr;
  return &blocks_[first_];
}

void CBlockQueue::Pop() {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = (first_ + 1) % blocks_.size();
    wake = --pushed_ == blocks_.size() / 2;
  }
  if (wake) changed_.notify_all();
}

void CBlockQueue::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace cli
