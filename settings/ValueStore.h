// The typed value store: a list of named values read from or written to a registry key, a
// section of an INI file or the children of an XML element, in one call.
//
// types is a list of keywords separated by single blanks (0x20), compared without regard to
// the case of A-Z; for each token, names holds the value's name and the argument list one
// pointer to the caller's variable:
//   "UINT", "DWORD", "INT"  int32_t*        (signed decimal as text)
//   "FLOAT"                 float*
//   "DOUBLE"                double*
//   "STRING"                WideString*     (its text is read and replaced)
//   "LSS"                   LssValue*
// Every token, also an empty one or one that matches no keyword, consumes one name and one
// pointer. Only the first 1023 characters of types are walked.
//
// The backend: element when not null, else the registry key rootKey\section when rootKey is
// not 0, else section of the INI file fileName when it is not null, else none. The registry
// backend stores only the integer keywords, as 4-byte REG_NONE values.
//
// Stateless; runs on the caller's thread and takes no lock. The element must not be used on
// another thread meanwhile.
#pragma once

#include <cstdint>

#include "bandreject/bandreject.h"
#include "settings/WideString.h"
#include "settings/XmlTree.h"

// A counted block of bytes. ReadValues allocates data with new[] (the previous contents are
// overwritten, not released); the caller releases it with delete[].
struct LssValue {
  int32_t size;
  uint8_t* data;
};

// 0 on success, or the registry's error code when the key cannot be opened (no variable is
// touched then). Values that are not found leave their variables as they were, except that an
// INI "STRING" becomes empty and an XML "LSS" without its size becomes {0, null}. Linux: the INI
// file, or the registry's hive, is read once for all the values, so that they come from one
// save, never some from before another process's save and some from after it. Windows: the
// system's reads, one value after the other, which a save meanwhile may fall between.
int32_t ReadValues(const PluginChar* fileName, const PluginChar* section, HKEY rootKey,
                   enXml* element, const PluginChar* const* names, const PluginChar* types, ...);

// 1 when every value was stored; 0 when the registry key can be neither created nor opened, or
// a value was not stored (the file or hive could not be written; an INI section or key name the
// file cannot hold, such as one with a line break). Linux: one call is one atomic rewrite of the
// INI file or of the registry's hive, a registry key that is new made in the same rewrite, so
// all the values land or none does. Windows: the system's writes, the key's creation and then
// one value after the other, a failed one not stopping the others.
int32_t WriteValues(const PluginChar* fileName, const PluginChar* section, HKEY rootKey,
                    enXml* element, const PluginChar* const* names, const PluginChar* types, ...);
