// bandreject edit: changes a preset in the plug-in's settings window. The window, with the
// window system under it, is in the library of pictures, loaded only now.
#include "host/cli/Interruption.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/PresetPlace.h"
#include "host/pictures/Pictures.h"

namespace cli {

namespace {

const char kAbout[] =
    "Usage: bandreject edit PLACE\n"
    "Open the plug-in's settings window on the preset stored at PLACE, in a window with Save\n"
    "and Close. Nothing is written until Save; closing with changes not saved asks whether to\n"
    "save them. Needs an X display (DISPLAY).\n";

const char kClosing[] =
    "\n"
    "Example:\n"
    "  bandreject edit --preset notches.ini --section Hum\n";

int RunEdit(const CCommandLine& line, const std::atomic<bool>& stop) {
  // The window's event loop wakes on a stop and ends itself, naming the changes not saved.
  StopInOwnLoop();
  return Pictures().runEdit(line, stop, StopDescriptor());
}

}  // namespace

Command EditCommand() {
  return {"edit",   "change a preset in the plug-in's settings window",
          kAbout,   {PresetPlaceGroup(), {"", {PluginOption(), HelpOption()}}},
          kClosing, RunEdit};
}

}  // namespace cli
