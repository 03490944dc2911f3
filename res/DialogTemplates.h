// The dialog templates of the module, as the window layer takes them.
#pragma once

#include "platform/windows/WindowSystem.h"
#include "res/ResourceIds.h"

// Template IDD_PLUGIN_DIALOG, the settings window.
const platform::DialogTemplate& PluginDialogTemplate();
