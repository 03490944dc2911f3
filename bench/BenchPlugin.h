// The plug-in library beside the benchmark program, as the benchmarks that drive its exports
// load it.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "host/PluginExports.h"

// Loaded once per program; null, with the benchmark marked skipped, when it cannot be loaded.
inline const CPluginExports* PluginOrSkip(benchmark::State& state) {
  static std::string error;
  static const auto plugin = LoadPluginBesideProgram(error);
  if (!plugin) state.SkipWithError(error.c_str());
  return plugin ? &plugin->exports : nullptr;
}
