// The LV2 and LADSPA modules as their hosts load them: from the build tree, by descriptor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/loader/DynamicLibrary.h"

// One plug-in of one format, behind the calls every port-based host makes.
class CFormatPlugin {
 public:
  virtual ~CFormatPlugin() = default;
  // A new instance at the rate, or null when the plug-in refuses the rate.
  virtual void* Instantiate(double rate) const = 0;
  virtual void Connect(void* instance, uint32_t port, float* data) const = 0;
  virtual void Activate(void* instance) const = 0;
  virtual void Run(void* instance, uint32_t frames) const = 0;
  virtual void Cleanup(void* instance) const = 0;
};

enum class PluginFormat { kLv2, kLadspa };

// The mono (channels 1) or stereo (2) plug-in of the format's module; fails the test when the
// module or the plug-in is missing.
std::unique_ptr<CFormatPlugin> LoadFormatPlugin(PluginFormat format, uint32_t channels);

const char* FormatName(PluginFormat format);
