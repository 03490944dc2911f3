// The folder a loaded library was loaded from, for a library that loads another from beside
// itself. Its run path cannot serve: a sanitizer's run time takes over dlopen, and the loader
// then searches the run time's run path, not the caller's.
#pragma once

#include <string>

namespace platform {

// The folder (without a trailing separator) of the executable or library whose memory holds
// address; "." when the loader cannot tell.
std::string LibraryFolderOf(const void* address);

}  // namespace platform
