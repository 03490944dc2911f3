#include "plugin/PluginApp.h"

#include "platform/faults/FatalEvents.h"

// Constructed when the library is loaded, before any export can be called.
static CPluginApp theApp;

CPluginApp::CPluginApp() { InitInstance(); }

bool CPluginApp::InitInstance() {
  platform::InstallFatalEventHandlers({kSignalCode, kPureVirtualCallCode, kInvalidParameterCode});
  return true;
}
