/*
 * Passes audio blocks from a filling thread to a reading thread through a fixed ring: one fills
 * the block NextFree returns and then calls Push, the other reads the one from Front and then
 * calls Pop.
 */
#include "host/cli/BlockQueue.h"

namespace cli {

CBlockQueue::CBlockQueue(std::size_t blocks, int channels, int framesPerBlock)
    : blocks_(blocks, CAudioBlock(channels, framesPerBlock)) {}

CAudioBlock* CBlockQueue::NextFree() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return closed_ || pushed_ < blocks_.size(); });
  if (closed_) return nullptr;
  // With 4 blocks, first_ at 3 and pushed_ at 2, the next free one is (3 + 2) % 4 = 1.
  return &blocks_[(first_ + pushed_) % blocks_.size()];
}

void CBlockQueue::Push() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++pushed_;
  }
  changed_.notify_all();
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
  changed_.wait(lock, [this] { return closed_ || finished_ || pushed_ > 0; });
  // After Finish the blocks still queued are handed out before null is returned; after Close they
  // are not.
  if (closed_ || pushed_ == 0) return nullptr;
  return &blocks_[first_];
}

void CBlockQueue::Pop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = (first_ + 1) % blocks_.size();
    --pushed_;
  }
  changed_.notify_all();
}

void CBlockQueue::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace cli
