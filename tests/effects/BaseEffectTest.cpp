/*
 * Checks how effects linked by SetNext are run when Process is called on one of them. Process lets
 * the linked effect work first and then calls its own ProcessBlock, whose result it returns. A
 * recording effect writes to a log shared by the chain, so the order of calls and the sample count
 * each effect received can be compared as strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/BaseEffect.h"
#include "tests/effects/Signals.h"

namespace {

// Records the order in which a chain runs its effects and what each was given.
class CRecordingEffect : public CBaseEffect {
 public:
  // The log is held by reference and must outlive the effect; result is what ProcessBlock will
  // report.
  CRecordingEffect(std::string name, std::vector<std::string>& log, int result = 1)
      : name_(std::move(name)), log_(log), result_(result) {}
  int ProcessBlock(StreamBuffer buffer) override {
    log_.push_back(name_ + ":" + std::to_string(buffer.sampleCount));
    // A change to this effect's copy of the record must not reach the others.
    buffer.sampleCount = -99;
    return result_;
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  int result_;
};

TEST(BaseEffect, ProcessBlockChangesNothingAndSucceeds) {
  std::vector<std::vector<float>> channels{{0.25f, -1.0f, 3.0f}};
  BufferOver buffer(channels);
  CBaseEffect effect;
  EXPECT_EQ(effect.ProcessBlock(buffer.record), 1);
  // With no effect linked, Process comes down to this effect's own ProcessBlock.
  EXPECT_EQ(effect.Process(buffer.record), 1);
  EXPECT_EQ(channels[0], (std::vector<float>{0.25f, -1.0f, 3.0f}));
}

TEST(BaseEffect, ChainRunsFromTailToHeadEachOnItsOwnCopy) {
  std::vector<std::string> log;
  CRecordingEffect head("head", log), middle("middle", log), tail("tail", log);
  head.SetNext(&middle);
  middle.SetNext(&tail);
  std::vector<std::vector<float>> channels{{1.0f, 2.0f}};
  BufferOver buffer(channels);

  EXPECT_EQ(head.Process(buffer.record), 1);
  // Each effect logs 2 although the one before it set its count to -99, so the changed copy was
  // not passed on; the caller's record must stay at 2 too.
  EXPECT_EQ(log, (std::vector<std::string>{"tail:2", "middle:2", "head:2"}));
  EXPECT_EQ(buffer.record.sampleCount, 2);
}

TEST(BaseEffect, ResultIsTheHeadsOwnWhateverTheTailReturns) {
  std::vector<std::string> log;
  CRecordingEffect failingTail("tail", log, 0), head("head", log, 1);
  head.SetNext(&failingTail);
  std::vector<std::vector<float>> channels{{1.0f}};
  BufferOver buffer(channels);
  EXPECT_EQ(head.Process(buffer.record), 1);

  // The reverse case: a tail that succeeds does not hide the head's 0.
  CRecordingEffect failingHead("head2", log, 0), tail("tail2", log, 1);
  failingHead.SetNext(&tail);
  EXPECT_EQ(failingHead.Process(buffer.record), 0);
}

TEST(BaseEffect, SetNextReplacesTheLinkAndDestroyingTheHeadLeavesTheTail) {
  std::vector<std::string> log;
  // Allocated with new so that it can be destroyed while the effects it linked to are still in
  // scope.
  auto* head = new CRecordingEffect("head", log);
  CRecordingEffect first("first", log), second("second", log);
  head->SetNext(&first);
  head->SetNext(&second);
  std::vector<std::vector<float>> channels{{1.0f}};
  BufferOver buffer(channels);
  head->Process(buffer.record);
  delete head;
  second.Process(buffer.record);
  // "first" is absent because the second SetNext replaced it. The last entry comes from running
  // "second" after the head is gone, so the head must not delete what it links to.
  EXPECT_EQ(log, (std::vector<std::string>{"second:1", "head:1", "second:1"}));
}

}  // namespace
