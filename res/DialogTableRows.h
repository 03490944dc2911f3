// The rows of a dialog table (a .def file of one dialog row and its control rows) as the
// window layer's templates. A table is included twice: once with its control rows defined as
// BANDREJECT_DIALOG_CONTROL_ROW, inside the array of controls, and once with its dialog row
// defined as BANDREJECT_DIALOG_ROW over that array (the initialiser of a template); the other
// row empty each time.
#pragma once

#include <cstdint>
#include <iterator>

#include "platform/windows/WindowSystem.h"

#define BANDREJECT_DIALOG_CONTROL_ROW(id, className, caption, x, y, cx, cy, style) \
  {static_cast<uint32_t>(id),                                                      \
   BANDREJECT_TEXT(className),                                                     \
   BANDREJECT_TEXT(caption),                                                       \
   x,                                                                              \
   y,                                                                              \
   cx,                                                                             \
   cy,                                                                             \
   style},

#define BANDREJECT_DIALOG_ROW(controls, id, style, exStyle, cx, cy, face, points, weight, italic, \
                              charset)                                                            \
  {                                                                                               \
    id, style, exStyle, cx, cy, BANDREJECT_TEXT(face), points, weight, italic, charset, controls, \
        std::size(controls)                                                                       \
  }
