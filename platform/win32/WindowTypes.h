// The window types, messages and styles come from the platform's own headers.
#pragma once

#include <windows.h>
// After windows.h.
#include <commctrl.h>
