// A list of input files, as find or a manifest writes one: a name a line, or each name ended by
// a NUL character (find -print0), from a file or standard input.
#pragma once

#include <string>
#include <vector>

namespace cli {

enum class ListSeparator { Line, Nul };

// The names the list at path holds ("-": standard input), in its order, empty entries left out.
// A name is taken as it is written, relative to the working directory when not absolute. Throws
// CCommandError naming path when it cannot be read.
std::vector<std::string> ReadInputList(const std::string& path, ListSeparator separator);

}  // namespace cli
