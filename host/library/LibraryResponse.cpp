/*
 * Measures the response by sending the tones through a stream of the loaded library. The record
 * must have its callback before the stream is opened on it, and it outlives the stream, which is
 * closed before the record goes.
 */
#include "host/library/LibraryResponse.h"

#include "response/ResponseMeasurement.h"

namespace cli {

namespace {

// The tone is in the buffer before the call: every block counts as delivered.
int32_t BANDREJECT_CALL DeliverTone(void* /*context*/, StreamBuffer* block) {
  return block->sampleCount;
}

}  // namespace

void MeasureThroughLibrary(const CPluginLibrary& plugin, const PluginSettings& settings,
                           CGraphContainer& graph) {
  const CSettingsRecord record = plugin.Copy(settings);
  plugin.SetStreamCallBack(DeliverTone, nullptr, record.get());
  StreamFormat format{};
  format.nChannels = 1;
  format.nSamplesPerSec = 44100;
  plugin.OpenStream(record.get(), &format);
  MeasureResponse(
      [&](float* samples, int32_t count) {
        float* channels[] = {samples};
        // channels + 1 is one past the single pointer: an end, not to be read through.
        StreamBuffer buffer{0, channels, channels + 1, channels + 1, count, 0, 0};
        plugin.ProcessStream(&buffer, record.get());
      },
      graph);
  plugin.CloseStream(record.get());
}

}  // namespace cli
