// Making the settings window behind CreateSettingsWindow. On Windows the dialog is linked into
// the library; on Linux it lives in a library of its own, loaded on the first window, so that a
// host that only filters maps none of the window system, Cairo or the fonts.
#pragma once

#include "bandreject/bandreject.h"

// Makes the dialog on the record and returns its window, or null; never throws.
extern "C" HWND BandRejectMakeSettingsWindow(HWND parent, PluginSettings* settings);

using SettingsWindowMaker = HWND (*)(HWND parent, PluginSettings* settings);

// The maker, or null when the settings window's library cannot be loaded.
SettingsWindowMaker FindSettingsWindowMaker();
