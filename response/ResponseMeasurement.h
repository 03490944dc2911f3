// Measuring the frequency response of a record's settings with a sweep of sine tones.
#pragma once

#include <cstdint>
#include <functional>

#include "bandreject/records.h"
#include "effects/EffectChain.h"
#include "response/GraphData.h"

// Plays 101 tones, 20 Hz to 20 kHz at 0.03 decade apart, through a private effect chain, set
// to settings' gain, centre frequency and bandwidth at 44100 Hz, and replaces graph's response
// series with one point per tone: x = log10(frequency) + 1, y = level in dB / 5 (the peak of the
// settled part of the tone), z = 0. Only reads settings; never touches a stream's chain. The
// filter's history is cleared once per run, so runs with the same settings give the same points.
//
// Runs to its end on the calling thread; chain and graph belong to the caller. The first run
// in a process also makes the sweep's tones, which every later run (on any thread) reads.
void MeasureResponse(const PluginSettings& settings, CEffectChain& chain, CGraphContainer& graph);

// The same sweep through a filter that runs elsewhere, such as a loaded library's stream: the
// caller has set it to the settings and the test format (one channel at 44100 Hz) with its
// history cleared. filterTone filters each tone's samples in place, one tone after the other,
// carrying the filter's history from one to the next; the points are those of the run above.
void MeasureResponse(const std::function<void(float* samples, int32_t count)>& filterTone,
                     CGraphContainer& graph);
