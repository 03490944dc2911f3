// Compile-time checks that the records have the layout hosts were built against.
#pragma once

#include <cstddef>

#include "bandreject/records.h"

// A 2-byte field ahead of nChannels puts it at offset 2, and the 4-byte sample rate follows at 4.
static_assert(offsetof(StreamFormat, nChannels) == 2 && offsetof(StreamFormat, nSamplesPerSec) == 4,
              "StreamFormat must keep the WAVEFORMATEX layout");
// 18 is not a multiple of 4, so the record has to be packed: natural alignment of its 4-byte
// fields would round the size up to 20.
static_assert(sizeof(StreamFormat) == 18, "StreamFormat must keep the WAVEFORMATEX size");

#if defined(_WIN32) && !defined(_WIN64)
// Two 8-byte gains, two 4-byte integers and four 4-byte pointers: 16 + 8 + 16 = 40, with no
// padding. Pointers are twice as wide in 64-bit builds, so these numbers hold only under the
// condition above.
static_assert(sizeof(PluginSettings) == 40, "PluginSettings is 40 bytes on 32-bit Windows");
static_assert(offsetof(PluginSettings, dryOut) == 0 && offsetof(PluginSettings, volume2) == 8 &&
                  offsetof(PluginSettings, cutOffFreq) == 16 &&
                  offsetof(PluginSettings, bandWidth) == 20 &&
                  offsetof(PluginSettings, volumeEffect) == 24 &&
                  offsetof(PluginSettings, bandRejectEffect) == 28 &&
                  offsetof(PluginSettings, streamCallback) == 32 &&
                  offsetof(PluginSettings, callbackContext) == 36,
              "PluginSettings field offsets");
// PlugInInfo compares the caller's size field with this sizeof, so a grown record would make it
// turn away hosts that pass 24.
static_assert(sizeof(PluginInfoRecord) == 24, "PluginInfoRecord is 24 bytes on 32-bit Windows");
static_assert(offsetof(PluginInfoRecord, name) == 8 && offsetof(PluginInfoRecord, vendor) == 12 &&
                  offsetof(PluginInfoRecord, apiVersion) == 16 &&
                  offsetof(PluginInfoRecord, kind) == 20,
              "PluginInfoRecord field offsets");
// Seven 4-byte fields without gaps, at offsets 0 to 24.
static_assert(sizeof(StreamBuffer) == 28, "StreamBuffer is 28 bytes on 32-bit Windows");
static_assert(offsetof(StreamBuffer, flag) == 0 && offsetof(StreamBuffer, channelsBegin) == 4 &&
                  offsetof(StreamBuffer, channelsEnd) == 8 &&
                  offsetof(StreamBuffer, channelsCapacityEnd) == 12 &&
                  offsetof(StreamBuffer, sampleCount) == 16 &&
                  offsetof(StreamBuffer, processedCount) == 20 &&
                  offsetof(StreamBuffer, spare) == 24,
              "StreamBuffer field offsets");
#endif
