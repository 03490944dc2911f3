/*
 * Hands out the maker linked into this library, never null.
 */
#include "plugin/SettingsWindowMaker.h"

SettingsWindowMaker FindSettingsWindowMaker() { return &BandRejectMakeSettingsWindow; }
