// What a batch of process does: its inputs (the operands and a list of files), where each is
// written inside the output folder (under its own name, or at its path under a folder, keeping
// the tree), which share of them this run takes (one task of a job array), and which are left
// because their outputs exist (a batch run again to finish it).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/audio/FileProcessor.h"
#include "host/cli/options/CommandLine.h"
#include "host/cli/options/Option.h"

namespace cli {

// --files-from, -0, --relative-to, --skip-existing, --shard and --report.
OptionGroup BatchOptionGroup();

// One of count equal shares of the inputs, numbered from 0.
struct Shard {
  std::size_t index = 0;
  std::size_t count = 1;
};
// "K/N" with K from 0 to N - 1. Throws CUsageError naming --shard.
Shard ParseShard(const std::string& text);
// The share's inputs: every count-th of the inputs sorted byte by byte, from the index-th on,
// so that every run computes the same split whatever the order they are given in, and the
// shares' sizes differ by one at most.
std::vector<std::string> ShareOf(std::vector<std::string> inputs, Shard shard);

// path made absolute from folder (absolute itself) and written plainly: no "." components,
// ".." taking away the component before it, single slashes; symbolic links are not followed,
// as realpath -s does.
std::string PlainAbsolutePath(const std::string& path, const std::string& folder);

struct BatchPlan {
  std::vector<FileTask> tasks;    // to process, in order
  std::vector<FileTask> skipped;  // left with --skip-existing: their outputs exist
};

// The tasks of an --out-dir batch, or of the one INPUT OUTPUT. Outputs that clash and inputs
// that are not under --relative-to's folder are refused (CUsageError) among all inputs, before
// any share is taken, so that every task of a job array refuses alike; outputs that would
// overwrite their input, among the share's. Nothing is written before; then the output folder
// is made. Throws CCommandError when the list cannot be read or the folder made.
BatchPlan PlanBatch(const CCommandLine& line, const FileTask& common);

// Makes folder and the folders above it that are missing, as mkdir -p does. Throws
// CCommandError when it cannot, or when folder is not a directory.
void MakeFolders(const std::string& folder);

}  // namespace cli
