// The exports that describe the effect and copy, free and configure settings records.
#include <cstdlib>
#include <cstring>

#include "bandreject/bandreject.h"
#include "effects/EffectChain.h"
#include "plugin/ExportGuard.h"
#include "plugin/RecordLayout.h"

namespace {
const PluginChar kName[] = BANDREJECT_TEXT("Band Reject Filter");
const PluginChar kVendor[] = BANDREJECT_TEXT("Quenlow");
constexpr uint32_t kApiVersion = 0x00050000u;
constexpr uint32_t kKind = 2;
}  // namespace

extern "C" {

// These bodies throw nothing today; they run guarded like every export all the same, so that
// no change inside them can let an exception reach the host.

int BANDREJECT_CALL PlugInInfo(PluginInfoRecord* info) {
  return Guarded(0, [&] {
    if (info == nullptr || info->size != sizeof(PluginInfoRecord)) return 0;
    info->reserved = 0;
    info->name = kName;
    info->vendor = kVendor;
    info->apiVersion = kApiVersion;
    info->kind = kKind;
    return 1;
  });
}

int BANDREJECT_CALL CopySettings(PluginSettings** out, const PluginSettings* source) {
  if (out == nullptr) return 0;
  *out = nullptr;
  return Guarded(0, [&] {
    if (source == nullptr) return 0;
    auto* copy = static_cast<PluginSettings*>(std::malloc(sizeof(PluginSettings)));
    if (copy == nullptr) return 0;
    std::memcpy(copy, source, sizeof(PluginSettings));
    copy->volumeEffect = nullptr;
    copy->bandRejectEffect = nullptr;
    *out = copy;
    return 1;
  });
}

void BANDREJECT_CALL Free(PluginSettings* settings) {
  if (settings == nullptr) return;
  Guarded([&] { DestroyEffectChain(settings); });
  std::free(settings);
}

int BANDREJECT_CALL SetStreamCallBack(StreamCallBack callback, void* context,
                                      PluginSettings* settings) {
  return Guarded(0, [&] {
    if (settings == nullptr) return 0;
    settings->streamCallback = callback;
    settings->callbackContext = context;
    return 1;
  });
}

}  // extern "C"
