// The queue between the file threads and the stream: blocks arrive whole and in order, the
// producer waits while every block is pushed, and either side can end the stream.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/audio/BlockQueue.h"

namespace cli {
namespace {

// Frame i of stereo block n holds n * 1000 + i in channel 0 and its negative in channel 1.
void FillNumbered(CAudioBlock& block, int n) {
  block.frames = n % block.Capacity() + 1;  // lengths vary, the last frame included
  for (int i = 0; i < block.frames; ++i) {
    block.Samples()[2 * i] = static_cast<float>(n * 1000 + i);
    block.Samples()[2 * i + 1] = -static_cast<float>(n * 1000 + i);
  }
}

TEST(BlockQueue, CarriesEveryBlockInOrderFromOneThreadToAnother) {
  constexpr int kBlocks = 2000;
  CBlockQueue queue(3, 2, 7);
  std::thread producer([&] {
    for (int n = 0; n < kBlocks; ++n) {
      CAudioBlock* block = queue.NextFree();
      ASSERT_NE(block, nullptr);
      FillNumbered(*block, n);
      queue.Push();
    }
    queue.Finish();
  });
  int received = 0;
  while (CAudioBlock* block = queue.Front()) {
    ASSERT_EQ(block->frames, received % 7 + 1);
    for (int i = 0; i < block->frames; ++i) {
      ASSERT_EQ(block->Samples()[2 * i], static_cast<float>(received * 1000 + i));
      ASSERT_EQ(block->Samples()[2 * i + 1], -static_cast<float>(received * 1000 + i));
    }
    queue.Pop();
    ++received;
  }
  producer.join();
  EXPECT_EQ(received, kBlocks);
}

TEST(BlockQueue, HoldsNoMoreThanItsBlocksAndClosingReleasesAWaitingProducer) {
  CBlockQueue queue(2, 2, 4);
  std::atomic<int> pushed{0};
  std::thread producer([&] {
    while (CAudioBlock* block = queue.NextFree()) {
      FillNumbered(*block, pushed.load());
      queue.Push();
      ++pushed;
    }
  });
  while (pushed.load() < 2) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(pushed.load(), 2);  // waiting for a free block
  CAudioBlock* first = queue.Front();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Samples()[0], 0.0f);  // the oldest
  queue.Close();
  producer.join();
  EXPECT_EQ(pushed.load(), 2);
  EXPECT_EQ(queue.Front(), nullptr);
  EXPECT_EQ(queue.NextFree(), nullptr);
}

TEST(BlockQueue, AFinishedQueueGivesWhatWasPushedThenNothing) {
  CBlockQueue queue(4, 2, 4);
  for (int n = 0; n < 3; ++n) {
    FillNumbered(*queue.NextFree(), n);
    queue.Push();
  }
  queue.Finish();
  for (int n = 0; n < 3; ++n) {
    CAudioBlock* block = queue.Front();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Samples()[0], static_cast<float>(n * 1000));
    queue.Pop();
  }
  EXPECT_EQ(queue.Front(), nullptr);
}

}  // namespace
}  // namespace cli
