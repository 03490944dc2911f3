// PlugInInfo, CopySettings, Free and SetStreamCallBack, called through the loaded library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/PluginApi.h"

namespace {

// Calls the exported functions through the PluginApi table and then reads the records' own fields,
// so both the return value and the memory left behind are checked. PlugInInfo is tested on a
// record the test owns. The other tests work on settings the library allocates, which go back to
// it through Free.
const PluginApi& Api() { return PluginApi::Get(); }

// Reads up to the terminating zero, so the text must not be null. Widening into a u16string lets
// the result be compared with a u"" literal.
std::u16string Text(const PluginChar* text) {
  std::u16string result;
  for (; *text != 0; ++text) result.push_back(static_cast<char16_t>(*text));
  return result;
}

int32_t BANDREJECT_CALL DeliverAll(void*, StreamBuffer* buffer) { return buffer->sampleCount; }
int32_t BANDREJECT_CALL DeliverNone(void*, StreamBuffer*) { return 0; }

TEST(PlugInInfo, AcceptsOnlyTheRecordsOwnSize) {
  // 24 bytes on 32-bit Windows; on a 64-bit build 24 is too small to fill and is refused.
  const uint32_t size = sizeof(PluginInfoRecord);
  EXPECT_EQ(size, sizeof(void*) == 4 ? 24u : 32u);

  // The wrong sizes are 31, 33 and 24 where the record has 32 bytes, and 23, 25 and 0 where it has
  // 24.
  for (uint32_t wrong : {size - 1, size + 1, 24u == size ? 0u : 24u}) {
    PluginInfoRecord info;
    std::memset(&info, 0xAB, sizeof info);
    info.size = wrong;
    PluginInfoRecord before = info;
    EXPECT_EQ(Api().PlugInInfo(&info), 0) << wrong;
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0) << wrong;
  }

  PluginInfoRecord info;
  // The 0xAB filler shows which fields the call writes: reserved equals 0 afterwards only because
  // PlugInInfo stored it.
  std::memset(&info, 0xAB, sizeof info);
  info.size = size;
  ASSERT_EQ(Api().PlugInInfo(&info), 1);
  EXPECT_EQ(info.size, size);
  EXPECT_EQ(info.reserved, 0u);
  EXPECT_EQ(Text(info.name), u"Band Reject Filter");
  EXPECT_EQ(Text(info.vendor), u"Quenlow");
  EXPECT_EQ(info.apiVersion, 0x00050000u);
  EXPECT_EQ(info.kind, 2u);
}

TEST(CopySettings, CopiesValuesAndCallbackButNeverTheChain) {
  SettingsPtr source = MakeSettings(0.25, 2000, 300);
  int context = 0;
  Api().SetStreamCallBack(DeliverAll, &context, source.get());
  const StreamFormat format = MakeFormat(1, 44100);
  // Opening the source first gives it a chain; otherwise the null effect pointers in the copy
  // would prove nothing.
  ASSERT_EQ(Api().OpenStream(source.get(), &format), 0);
  ASSERT_NE(source->volumeEffect, nullptr);

  PluginSettings* copy = nullptr;
  ASSERT_EQ(Api().CopySettings(&copy, source.get()), 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source.get());
  EXPECT_EQ(copy->dryOut, 0.25);
  EXPECT_EQ(copy->volume2, 0.25);
  EXPECT_EQ(copy->cutOffFreq, 2000);
  EXPECT_EQ(copy->bandWidth, 300);
  EXPECT_EQ(copy->volumeEffect, nullptr);
  EXPECT_EQ(copy->bandRejectEffect, nullptr);
  EXPECT_EQ(copy->streamCallback, &DeliverAll);
  EXPECT_EQ(copy->callbackContext, &context);
  Api().Free(copy);

  // The source's chain survives the copy's release.
  float samples[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  float* channels[1] = {samples};
  StreamBuffer buffer{0, channels, channels + 1, channels + 1, 4, 0, 0};
  EXPECT_EQ(Api().ProcessStream(&buffer, source.get()), 4);
  // The impulse goes in as 1.0 with a gain of 0.25, so it can stay 1.0 only if the chain did not
  // run.
  EXPECT_NE(samples[0], 1.0f);
}

TEST(SetStreamCallBack, KeepsOnlyTheLastCallbackAndContext) {
  SettingsPtr settings = MakeSettings(1.0, 1000, 400);
  EXPECT_EQ(settings->streamCallback, nullptr);
  EXPECT_EQ(settings->callbackContext, nullptr);
  int first = 0, second = 0;
  EXPECT_EQ(Api().SetStreamCallBack(DeliverAll, &first, settings.get()), 1);
  EXPECT_EQ(Api().SetStreamCallBack(DeliverNone, &second, settings.get()), 1);
  EXPECT_EQ(settings->streamCallback, &DeliverNone);
  EXPECT_EQ(settings->callbackContext, &second);
}

// Under the sanitizers a chain that Free did not destroy shows as a leak.
TEST(Free, DestroysAnOpenChain) {
  // release() takes the record away from the smart pointer, so the Free below is its only release.
  PluginSettings* settings = MakeSettings(1.0, 1000, 400).release();
  const StreamFormat format = MakeFormat(2, 48000);
  Api().OpenStream(settings, &format);
  ASSERT_NE(settings->bandRejectEffect, nullptr);
  Api().Free(settings);
  // Free must accept null; returning without a crash is the whole check.
  Api().Free(nullptr);
}

}  // namespace
