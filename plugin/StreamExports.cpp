// The stream exports: open a record's chain on a format, pull buffers through the host's
// callback and the chain, close the chain.
#include "bandreject/bandreject.h"
#include "effects/EffectChain.h"
#include "plugin/ExportGuard.h"

// The public header promises real-time safety up to this many channels.
static_assert(CEffectChain::kInlineChannels == 64, "bandreject.h names the channel count");

extern "C" {

int BANDREJECT_CALL OpenStream(PluginSettings* settings, const StreamFormat* format) {
  // 0 means "built": without a record or a format nothing is built.
  constexpr int kNotBuilt = -1;
  if (settings == nullptr || format == nullptr) return kNotBuilt;
  return Guarded(kNotBuilt, [&] {
    DestroyEffectChain(settings);
    CreateEffectChain(settings);
    ChainOf(*settings).Open(ChainSettingsOf(*settings), *format);
    return 0;
  });
}

int32_t BANDREJECT_CALL ProcessStream(StreamBuffer* buffer, PluginSettings* settings) {
  if (buffer == nullptr || settings == nullptr) return 0;
  if (settings->volumeEffect == nullptr || settings->bandRejectEffect == nullptr ||
      settings->streamCallback == nullptr) {
    buffer->processedCount = 0;
    return 0;
  }
  // A failure (the host's callback may throw) delivers nothing; the host's record is left as
  // it was.
  return Guarded(0, [&] {
    return ChainOf(*settings).RunInBlocks(*buffer, settings->streamCallback,
                                          settings->callbackContext);
  });
}

int BANDREJECT_CALL CloseStream(PluginSettings* settings) {
  if (settings != nullptr) Guarded([&] { DestroyEffectChain(settings); });
  return 1;
}

}  // extern "C"
