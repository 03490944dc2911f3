#include "res/DialogTemplates.h"

#include <iterator>

namespace {

#define PLUGIN_DIALOG(id, style, exStyle, cx, cy, face, points, weight, italic, charset)
#define PLUGIN_DIALOG_CONTROL(id, className, caption, x, y, cx, cy, style) \
  {static_cast<uint32_t>(id),                                              \
   BANDREJECT_TEXT(className),                                             \
   BANDREJECT_TEXT(caption),                                               \
   x,                                                                      \
   y,                                                                      \
   cx,                                                                     \
   cy,                                                                     \
   style},
const platform::DialogControlTemplate kPluginDialogControls[] = {
#include "res/PluginDialog.def"
};
#undef PLUGIN_DIALOG
#undef PLUGIN_DIALOG_CONTROL

#define PLUGIN_DIALOG(id, style, exStyle, cx, cy, face, points, weight, italic, charset) \
  {id,                                                                                   \
   style,                                                                                \
   exStyle,                                                                              \
   cx,                                                                                   \
   cy,                                                                                   \
   BANDREJECT_TEXT(face),                                                                \
   points,                                                                               \
   weight,                                                                               \
   italic,                                                                               \
   charset,                                                                              \
   kPluginDialogControls,                                                                \
   std::size(kPluginDialogControls)};
#define PLUGIN_DIALOG_CONTROL(id, className, caption, x, y, cx, cy, style)
const platform::DialogTemplate kPluginDialog =
#include "res/PluginDialog.def"
#undef PLUGIN_DIALOG
#undef PLUGIN_DIALOG_CONTROL

}  // namespace

const platform::DialogTemplate& PluginDialogTemplate() { return kPluginDialog; }
