// The plug-in library's exports as a host calls them: looked up by name in a loaded library.
#pragma once

#include <memory>
#include <string>

#include "bandreject/bandreject.h"
#include "platform/loader/DynamicLibrary.h"

class CPluginExports {
 public:
  // Looks every export up in library; returns the name of the first one it lacks, or null.
  const char* Bind(const platform::CDynamicLibrary& library);

  PlugInInfoProc PlugInInfo = nullptr;
  CopySettingsProc CopySettings = nullptr;
  FreeProc Free = nullptr;
  SetStreamCallBackProc SetStreamCallBack = nullptr;
  OpenStreamProc OpenStream = nullptr;
  ProcessStreamProc ProcessStream = nullptr;
  CloseStreamProc CloseStream = nullptr;
  InitializeProc Initialize = nullptr;
  InitializeXmlProc InitializeXml = nullptr;
  LoadPresetProc LoadPreset = nullptr;
  SavePresetProc SavePreset = nullptr;
  SavePresetXmlProc SavePresetXml = nullptr;
  CreateSettingsWindowProc CreateSettingsWindow = nullptr;
};

// The plug-in library built beside the running program, with its exports: for tests and
// benchmarks. Null with a reason in error when it cannot be loaded or lacks an export.
struct CLoadedPlugin {
  std::unique_ptr<platform::CDynamicLibrary> library;
  CPluginExports exports;
};
std::unique_ptr<CLoadedPlugin> LoadPluginBesideProgram(std::string& error);
