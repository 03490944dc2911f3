/*
 * Loads the plug-in library on first use, keeps it for the rest of the run, and builds the
 * settings and format records that tests pass to it.
 */
#include "tests/support/PluginApi.h"

#include <gtest/gtest.h>

#include <cstdlib>

const PluginApi& PluginApi::Get() {
  static const PluginApi api;
  return api;
}

PluginApi::PluginApi() {
  std::string error;
  loaded_ = LoadPluginBesideProgram(error);
  if (!loaded_) {
    ADD_FAILURE() << error;
    std::abort();
  }
  // Copies the export table into the base part, so callers use the exports directly on this
  // object.
  static_cast<CPluginExports&>(*this) = loaded_->exports;
}

SettingsPtr MakeSettings(double dryOut, int32_t cutOffFreq, int32_t bandWidth) {
  PluginSettings image{};
  image.dryOut = dryOut;
  image.volume2 = dryOut;
  image.cutOffFreq = cutOffFreq;
  image.bandWidth = bandWidth;
  PluginSettings* copy = nullptr;
  PluginApi::Get().CopySettings(&copy, &image);
  return SettingsPtr(copy);
}

StreamFormat MakeFormat(uint16_t channels, uint32_t sampleRate) {
  StreamFormat format{};
  format.wFormatTag = 3;  // IEEE float
  format.nChannels = channels;
  format.nSamplesPerSec = sampleRate;
  format.wBitsPerSample = 32;
  // Four bytes per sample: 2 channels at 44100 Hz give blocks of 8 and 352800 bytes per second.
  format.nBlockAlign = static_cast<uint16_t>(channels * 4);
  format.nAvgBytesPerSec = sampleRate * format.nBlockAlign;
  return format;
}
