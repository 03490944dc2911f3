// Building a settings record's effect chain.
#pragma once

#include "bandreject/records.h"

// Creates the record's gain effect (the head) and band-reject filter (its next effect) from
// the record's values. The record must hold no chain.
void CreateEffectChain(PluginSettings* settings);

// Runs the block through the record's chain: what the head's Process does (the filter, then
// the gain), in one pass over the samples.
void RunEffectChain(PluginSettings* settings, const StreamBuffer& block);

// Destroys the record's chain, if any, and clears both pointers.
void DestroyEffectChain(PluginSettings* settings);
