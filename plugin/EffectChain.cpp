/*
 * Builds, runs and deletes the two linked effects of a settings record, which holds a separate
 * owning pointer to each.
 */
#include "plugin/EffectChain.h"

#include "effects/BandRejectEffect.h"
#include "effects/VolumeEffect.h"

void CreateEffectChain(PluginSettings* settings) {
  settings->volumeEffect = new CVolumeEffect;
  settings->bandRejectEffect = new CEffectBWBandReject;
  settings->volumeEffect->gain = settings->dryOut;
  settings->volumeEffect->SetNext(settings->bandRejectEffect);
  settings->bandRejectEffect->cutOffFreq = settings->cutOffFreq;
  settings->bandRejectEffect->bandWidth = settings->bandWidth;
}

void RunEffectChain(PluginSettings* settings, const StreamBuffer& block) {
  // Both pointers must be set, so CreateEffectChain has to come first.
  settings->bandRejectEffect->ProcessBlockThenGain(block, *settings->volumeEffect);
}

void DestroyEffectChain(PluginSettings* settings) {
  // Destroying an effect never destroys the one it links to: both go separately.
  delete settings->volumeEffect;
  // Clearing the pointers makes a second call harmless, since deleting null does nothing.
  settings->volumeEffect = nullptr;
  delete settings->bandRejectEffect;
  settings->bandRejectEffect = nullptr;
}
