// The plug-in library as a host sees it: loaded at run time, exports looked up by name.
#pragma once

#include <memory>
#include <string>

#include "bandreject/bandreject.h"
#include "host/PluginExports.h"

class PluginApi : public CPluginExports {
 public:
  // The library built beside the test program, loaded once for the whole test program; a
  // library that cannot be loaded or lacks an export fails the test program.
  static const PluginApi& Get();

 private:
  PluginApi();

  std::unique_ptr<CLoadedPlugin> loaded_;
};

// A settings record made by the library (through CopySettings of a host-built image), freed
// with the library's Free.
struct SettingsDeleter {
  void operator()(PluginSettings* settings) const { PluginApi::Get().Free(settings); }
};
using SettingsPtr = std::unique_ptr<PluginSettings, SettingsDeleter>;

SettingsPtr MakeSettings(double dryOut, int32_t cutOffFreq, int32_t bandWidth);

StreamFormat MakeFormat(uint16_t channels, uint32_t sampleRate);
