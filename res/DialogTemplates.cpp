/*
 * Expands one dialog table twice, first into the array of controls and then into the template over
 * that array, and lends out the finished template by reference.
 */
#include "res/DialogTemplates.h"

#include "res/DialogTableRows.h"

namespace {

#define PLUGIN_DIALOG(...)
#define PLUGIN_DIALOG_CONTROL BANDREJECT_DIALOG_CONTROL_ROW
const platform::DialogControlTemplate kPluginDialogControls[] = {
#include "res/PluginDialog.def"
};
#undef PLUGIN_DIALOG
#undef PLUGIN_DIALOG_CONTROL

// The control array must be complete by now, since the row takes its std::size.
#define PLUGIN_DIALOG(...) BANDREJECT_DIALOG_ROW(kPluginDialogControls, __VA_ARGS__)
#define PLUGIN_DIALOG_CONTROL(...)
const platform::DialogTemplate kPluginDialog =
#include "res/PluginDialog.def"
    ;
#undef PLUGIN_DIALOG
#undef PLUGIN_DIALOG_CONTROL

}  // namespace

const platform::DialogTemplate& PluginDialogTemplate() { return kPluginDialog; }
