// Whole-file reads and atomic, serialised rewrites, for the Linux registry hive and INI files.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class FileReadResult { kRead, kMissing, kFailed };

// Reads the whole file at path (UTF-8) into contents.
FileReadResult ReadWholeFile(const std::string& path, std::string& contents);

// Rewrites the file at path under an exclusive lock that every writer through this function
// takes, so two writers, in this process or others, never lose each other's changes. edit gets
// the current contents (empty when the file is new) and changes them in place; when it returns
// false nothing is written. The new contents go to a temporary file in the same folder that is
// flushed to disk and renamed over the old one, so a crash leaves either the old or the new file.
// Returns false when the file could not be locked or written, or edit refused.
bool RewriteFileAtomically(const std::string& path,
                           const std::function<bool(std::string& contents)>& edit);

}  // namespace platform
