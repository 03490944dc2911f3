// The plug-in library as a host sees it: loaded at run time, exports looked up by name.
#pragma once

#include <memory>
#include <string>

#include "bandreject/bandreject.h"
#include "platform/DynamicLibrary.h"

class PluginApi {
 public:
  // The library built beside the test program, loaded once for the whole test program.
  static const PluginApi& Get();

  // The export's address; fails the test when the library does not export it.
  template <typename Proc>
  Proc Export(const char* name) const {
    return reinterpret_cast<Proc>(Lookup(name));
  }

  PlugInInfoProc PlugInInfo;
  CopySettingsProc CopySettings;
  FreeProc Free;
  SetStreamCallBackProc SetStreamCallBack;
  OpenStreamProc OpenStream;
  ProcessStreamProc ProcessStream;
  CloseStreamProc CloseStream;
  CreateSettingsWindowProc CreateSettingsWindow;
  InitializeProc Initialize;
  InitializeXmlProc InitializeXml;
  LoadPresetProc LoadPreset;
  SavePresetProc SavePreset;
  SavePresetXmlProc SavePresetXml;

 private:
  PluginApi();
  void* Lookup(const char* name) const;

  std::unique_ptr<platform::CDynamicLibrary> library_;
};

// A settings record made by the library (through CopySettings of a host-built image), freed
// with the library's Free.
struct SettingsDeleter {
  void operator()(PluginSettings* settings) const { PluginApi::Get().Free(settings); }
};
using SettingsPtr = std::unique_ptr<PluginSettings, SettingsDeleter>;

SettingsPtr MakeSettings(double dryOut, int32_t cutOffFreq, int32_t bandWidth);

StreamFormat MakeFormat(uint16_t channels, uint32_t sampleRate);
