#include "tests/support/PluginApi.h"

#include <gtest/gtest.h>

#include <cstdlib>

const PluginApi& PluginApi::Get() {
  static const PluginApi api;
  return api;
}

PluginApi::PluginApi() {
  const std::string path =
      platform::ExecutableDirectory() + "/" + platform::PluginLibraryFileName();
  std::string error;
  library_ = platform::CDynamicLibrary::Open(path, error);
  if (!library_) {
    ADD_FAILURE() << error;
    std::abort();
  }
  PlugInInfo = Export<PlugInInfoProc>("PlugInInfo");
  CopySettings = Export<CopySettingsProc>("CopySettings");
  Free = Export<FreeProc>("Free");
  SetStreamCallBack = Export<SetStreamCallBackProc>("SetStreamCallBack");
  OpenStream = Export<OpenStreamProc>("OpenStream");
  ProcessStream = Export<ProcessStreamProc>("ProcessStream");
  CloseStream = Export<CloseStreamProc>("CloseStream");
  CreateSettingsWindow = Export<CreateSettingsWindowProc>("CreateSettingsWindow");
  Initialize = Export<InitializeProc>("Initialize");
  InitializeXml = Export<InitializeXmlProc>("InitializeXml");
  LoadPreset = Export<LoadPresetProc>("LoadPreset");
  SavePreset = Export<SavePresetProc>("SavePreset");
  SavePresetXml = Export<SavePresetXmlProc>("SavePresetXml");
}

void* PluginApi::Lookup(const char* name) const {
  void* symbol = library_->Symbol(name);
  if (symbol == nullptr) ADD_FAILURE() << "the library does not export " << name;
  return symbol;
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
  format.nBlockAlign = static_cast<uint16_t>(channels * 4);
  format.nAvgBytesPerSec = sampleRate * format.nBlockAlign;
  return format;
}
