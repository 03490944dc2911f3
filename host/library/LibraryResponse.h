// The response measurement of the settings window, run through a loaded library's own stream
// exports: the tones go through the filter of the library the host loaded, not one built
// into the host.
#pragma once

#include "host/library/PluginLibrary.h"
#include "response/GraphData.h"

namespace cli {

// Replaces graph's response series with the sweep's points for settings, measured on a
// stream of the library opened on a record of its own (one channel at 44100 Hz).
void MeasureThroughLibrary(const CPluginLibrary& plugin, const PluginSettings& settings,
                           CGraphContainer& graph);

}  // namespace cli
