// Blocks of interleaved audio passed from one thread to another in order, through a fixed ring: the
// producer fills the next free block and pushes it, the consumer takes the oldest pushed block
// and pops it when done, which frees it for the producer again. All the memory is taken when
// the queue is made, so a stream of any length runs in the same few blocks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace cli {

// Room for capacity interleaved frames, of which the first frames are in use.
class CAudioBlock {
 public:
  CAudioBlock(int channels, int capacity)
      : capacity_(capacity),
        samples_(static_cast<std::size_t>(channels) * static_cast<std::size_t>(capacity)) {}

  float* Samples() { return samples_.data(); }
  const float* Samples() const { return samples_.data(); }
  int Capacity() const { return capacity_; }

  int frames = 0;

 private:
  int capacity_;
  std::vector<float> samples_;
};

// For one producer thread and one consumer thread.
class CBlockQueue {
 public:
  CBlockQueue(std::size_t blocks, int channels, int framesPerBlock);
  CBlockQueue(const CBlockQueue&) = delete;
  CBlockQueue& operator=(const CBlockQueue&) = delete;

  // Producer: the block to fill next, waiting while every block is pushed; null once closed.
  CAudioBlock* NextFree();
  // Producer: hands the block NextFree gave over to the consumer.
  void Push();
  // Producer: no more blocks will come; the consumer still gets those pushed.
  void Finish();

  // Consumer: the oldest pushed block, waiting while there is none; null once the queue is
  // closed, or finished with every block popped.
  CAudioBlock* Front();
  // Consumer: frees the block Front gave.
  void Pop();

  // Either side: ends the stream at once; every wait returns null from now on.
  void Close();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CAudioBlock> blocks_;
  std::size_t first_ = 0;   // the oldest pushed block
  std::size_t pushed_ = 0;  // blocks pushed and not popped yet
  bool finished_ = false;
  bool closed_ = false;
};

}  // namespace cli
