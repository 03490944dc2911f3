/*
 * Checks that an owned buffer hands out zeroed channels, and that an effect given a copy of its
 * record still writes the owner's samples, because the copy holds the same pointers. Allocating
 * again replaces the channels, and releasing clears the pointers and the count.
 */
#include <gtest/gtest.h>

#include "effects/VolumeEffect.h"
#include "plugin/OwnedStreamBuffer.h"

namespace {

TEST(OwnedStreamBuffer, AllocateGivesZeroedChannelsThatAnEffectWrites) {
  COwnedStreamBuffer buffer;
  buffer.Allocate(2, 4000);
  ASSERT_EQ(buffer.record.channelsEnd - buffer.record.channelsBegin, 2);
  EXPECT_EQ(buffer.record.channelsCapacityEnd, buffer.record.channelsEnd);
  EXPECT_EQ(buffer.record.sampleCount, 4000);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(buffer.record.channelsBegin[c], buffer.Channel(static_cast<std::size_t>(c)));
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(buffer.Channel(c)[i], 0.0f) << c << ' ' << i;
  }

  // The last sample of the last channel is the one a short loop would miss: 0.5 times gain 0.5
  // gives 0.25.
  buffer.Channel(1)[3999] = 0.5f;
  CVolumeEffect gain;
  gain.gain = 0.5;
  gain.Process(buffer.record);  // a copy of the record, the samples shared
  EXPECT_EQ(buffer.Channel(1)[3999], 0.25f);
}

TEST(OwnedStreamBuffer, AllocateAgainReplacesAndReleaseEmpties) {
  COwnedStreamBuffer buffer;
  buffer.Allocate(1, 10);
  buffer.Channel(0)[9] = 1.0f;
  buffer.Allocate(3, 5);
  ASSERT_EQ(buffer.record.channelsEnd - buffer.record.channelsBegin, 3);
  EXPECT_EQ(buffer.record.sampleCount, 5);
  EXPECT_EQ(buffer.Channel(0)[4], 0.0f);

  buffer.Release();
  EXPECT_EQ(buffer.record.channelsBegin, nullptr);
  EXPECT_EQ(buffer.record.channelsEnd, nullptr);
  EXPECT_EQ(buffer.record.sampleCount, 0);
  // Releasing an already empty buffer has to be harmless.
  buffer.Release();
}

}  // namespace
