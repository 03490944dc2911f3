/*
 * Turns the command line into a list of file tasks and settles every refusal before a folder is
 * made. PlanBatch drives it: for --out-dir, OutDirTasks gathers the inputs and names their outputs
 * through COutputNames, otherwise the two operands make one task. The list is then cut to this
 * run's share, checked for outputs that would overwrite their inputs, and split into work to do
 * and work to skip. That order matters: clashes are judged over all inputs, and existing outputs
 * are looked at only after the split, so that shares do not shift between runs.
 */
#include "host/cli/commands/BatchPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>

#include "host/CommandError.h"
#include "host/files/InputList.h"

namespace cli {

namespace {

// Device and inode together identify a file, so links and different spellings of a path are seen
// through. If either path cannot be examined, as with an output not yet written, the answer is
// false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder or a device does
// not.
bool IsPlainFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A failure here comes from the system and not from the options, hence CCommandError.
std::string WorkingFolder() {
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) {
    throw CCommandError(std::string("cannot read the working folder: ") + std::strerror(errno));
  }
  return folder;
}

// name with its extension replaced by type, when one is given.
std::string WithType(const std::string& name, const std::string& type) {
  // Expects a bare file name, since a dot in a folder's name would be taken for the extension.
  // With type flac, take.wav becomes take.flac, take becomes take.flac and .hidden becomes
  // .hidden.flac.
  if (type.empty()) return name;
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "." + type;
}

// Where each input is written inside the output folder: under its own name, or, given a folder
// to keep the tree from, at its path below that folder.
class COutputNames {
 public:
  // outDir must not be empty, because back() is called on it; OutDirTasks refuses that first.
  COutputNames(const CCommandLine& line, const std::string& outDir)
      : folder_(outDir.back() == '/' ? outDir : outDir + "/"),
        type_(line.Value("type").value_or("")) {
    if (const auto root = line.Value("relative-to")) {
      if (root->empty()) throw CUsageError("--relative-to needs a folder name");
      // Read once and kept, so that the root and every relative input are resolved against the
      // same folder.
      working_ = WorkingFolder();
      root_ = PlainAbsolutePath(*root, working_);
      // The closing slash makes the prefix test in Of stop at a whole component: /rec/ does not
      // match /recent/a.wav. The root folder "/" already has it.
      if (root_.back() != '/') root_ += '/';
    }
  }

  std::string Of(const std::string& input) const {
    if (root_.empty()) return folder_ + WithType(FileNameOf(input), type_);
    const std::string path = PlainAbsolutePath(input, working_);
    // The size test also refuses the root folder itself, which would leave no name below it.
    if (path.size() <= root_.size() || path.compare(0, root_.size(), root_) != 0) {
      throw CUsageError(input + " is not inside " + root_ + " (--relative-to)");
    }
    // With root /rec/ and type flac, /rec/day1/a.wav gives below day1/a.wav and name a.wav, so the
    // result is day1/a.flac inside the output folder. Splitting off the name keeps WithType away
    // from dots in folder names.
    const std::string below = path.substr(root_.size());
    const std::size_t slash = below.rfind('/');
    const std::string name = slash == std::string::npos ? below : below.substr(slash + 1);
    return folder_ + below.substr(0, below.size() - name.size()) + WithType(name, type_);
  }

 private:
  std::string folder_;
  std::string type_;
  std::string working_;
  std::string root_;  // ending in '/'; empty without --relative-to
};

// Operands come first, then the listed names. A list that turns out empty is accepted; only the
// lack of both operands and --files-from is an error.
std::vector<std::string> BatchInputs(const CCommandLine& line) {
  std::vector<std::string> inputs = line.Operands();
  if (const auto list = line.Value("files-from")) {
    const auto listed =
        ReadInputList(*list, line.Has("null") ? ListSeparator::Nul : ListSeparator::Line);
    inputs.insert(inputs.end(), listed.begin(), listed.end());
  } else if (inputs.empty()) {
    throw CUsageError("no INPUT given");
  }
  // Runs after the list is added, so a "-" among the listed names is refused too. Reading the list
  // itself from standard input is still allowed.
  for (const auto& input : inputs) {
    if (IsStandardStream(input)) throw CUsageError("standard input (-) cannot go with --out-dir");
  }
  return inputs;
}

// The --out-dir form's tasks, for every input (not only this run's share).
std::vector<FileTask> OutDirTasks(const CCommandLine& line, const FileTask& common,
                                  const std::string& outDir) {
  if (outDir.empty()) throw CUsageError("--out-dir needs a folder name");
  const COutputNames names(line, outDir);
  const std::string typeOption = line.Value("type").value_or("");
  // Maps each output to the first input that claimed it. emplace leaves an existing entry alone,
  // so on a clash entry still names the earlier input for the message.
  std::map<std::string, std::string> inputOf;
  std::vector<FileTask> tasks;
  for (const auto& input : BatchInputs(line)) {
    const std::string output = names.Of(input);
    const auto [entry, added] = inputOf.emplace(output, input);
    if (!added) {
      // Only the same spelling counts as given twice; a.wav and ./a.wav get the message about a
      // shared output instead.
      if (entry->second == input) throw CUsageError(input + " is given twice");
      throw CUsageError(entry->second + " and " + input + " would both be written to " + output);
    }
    FileTask task = common;
    task.input = input;
    task.output = output;
    task.type = OutputType(output, typeOption);
    tasks.push_back(task);
  }
  return tasks;
}

// The options that only a batch takes.
void RefuseBatchOptions(const CCommandLine& line) {
  // --null needs no place here: PlanBatch has already tied it to --files-from, which is refused.
  for (const char* option : {"files-from", "relative-to", "shard"}) {
    if (line.Has(option)) throw CUsageError("--" + std::string(option) + " goes with --out-dir");
  }
}

}  // namespace

// --skip-existing and --report stand in this group but also work with a single INPUT OUTPUT, as
// RefuseBatchOptions does not name them.
OptionGroup BatchOptionGroup() {
  return {"Batches:\n",
          {{{"files-from", 0, "FILE"},
            "also process the INPUTs that FILE lists, one a line ('-':\n"
            "standard input); names not starting with / are taken from\n"
            "the working folder"},
           {{"null", '0', nullptr}, "the list's names each end in a NUL, as find -print0 writes"},
           {{"relative-to", 0, "DIR"},
            "write each INPUT at its path below DIR inside --out-dir,\n"
            "keeping the tree; folders are made as needed"},
           {{"skip-existing", 0, nullptr},
            "leave each INPUT whose output exists (outputs appear only\n"
            "when complete): run a stopped batch again to finish it"},
           {{"shard", 0, "K/N"},
            "process only share K (from 0) of N of the INPUTs, sorted,\n"
            "as one task of a job array"},
           {{"report", 0, "FILE"},
            "append a row per INPUT to FILE.csv or FILE.jsonl (JSON\n"
            "Lines): what was done, the notches, the peaks, the clipping"}}};
}

Shard ParseShard(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) throw CUsageError("--shard: '" + text + "' is not K/N");
  constexpr long long kMostShares = 1000000;
  // N is read first because it bounds K: 3/4 is the last share of four, and 4/4 is refused.
  const long long count = ParseWholeNumber("--shard N", text.substr(slash + 1), 1, kMostShares);
  const long long index = ParseWholeNumber("--shard K", text.substr(0, slash), 0, count - 1);
  return {static_cast<std::size_t>(index), static_cast<std::size_t>(count)};
}

std::vector<std::string> ShareOf(std::vector<std::string> inputs, Shard shard) {
  std::sort(inputs.begin(), inputs.end());
  std::vector<std::string> share;
  // Takes every count-th name: a to e in two shares gives a, c, e and b, d. An index beyond the
  // last input yields an empty share, not an error.
  for (std::size_t i = shard.index; i < inputs.size(); i += shard.count) {
    share.push_back(std::move(inputs[i]));
  }
  return share;
}

// Works on the text alone, so the path need not exist. From /rec, ../x/./a.wav becomes /x/a.wav.
std::string PlainAbsolutePath(const std::string& path, const std::string& folder) {
  const std::string whole = !path.empty() && path[0] == '/' ? path : folder + "/" + path;
  std::vector<std::string> parts;
  // start passes size() once the last part is taken, which ends the loop. Doubled or trailing
  // slashes give empty parts, which are dropped.
  for (std::size_t start = 0; start <= whole.size();) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing to take away, so /../a is /a.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string plain;
  for (const auto& part : parts) plain += "/" + part;
  // Only the root keeps a closing slash, which COutputNames relies on when it adds one.
  return plain.empty() ? "/" : plain;
}

BatchPlan PlanBatch(const CCommandLine& line, const FileTask& common) {
  if (line.Has("null") && !line.Has("files-from")) {
    throw CUsageError("--null (-0) goes with --files-from");
  }
  std::vector<FileTask> tasks;
  const auto outDir = line.Value("out-dir");
  if (outDir) {
    tasks = OutDirTasks(line, common, *outDir);
  } else {
    RefuseBatchOptions(line);
    const auto& operands = line.Operands();
    if (operands.size() != 2) {
      throw CUsageError(operands.size() < 2 ? "missing OUTPUT (or INPUT)"
                                            : "too many files; use --out-dir DIR for several");
    }
    FileTask task = common;
    task.input = operands[0];
    task.output = operands[1];
    task.type = OutputType(task.output, line.Value("type").value_or(""));
    tasks.push_back(task);
  }
  if (const auto text = line.Value("shard")) {
    const Shard shard = ParseShard(*text);
    // Inputs are unique keys here: a repeated one would have had the same output and been refused
    // in OutDirTasks, so no task is lost. The name is copied before its task is moved from.
    std::map<std::string, FileTask> taskOf;
    std::vector<std::string> inputs;
    for (auto& task : tasks) {
      inputs.push_back(task.input);
      taskOf.emplace(task.input, std::move(task));
    }
    tasks.clear();
    // The tasks end up in sorted order, not in the order given.
    for (const auto& input : ShareOf(inputs, shard)) tasks.push_back(std::move(taskOf.at(input)));
  }
  for (const auto& task : tasks) {
    if (IsStandardStream(task.input) || IsStandardStream(task.output)) continue;
    // Comparing the text catches equal paths that do not exist yet; SameFile catches links and
    // other spellings.
    if (task.input == task.output || SameFile(task.input, task.output)) {
      throw CUsageError(task.input + ": the output would overwrite the input");
    }
  }
  // Made after all the refusals above, so a rejected command line leaves no folder behind. Only
  // the output folder itself is made here, not the ones below it.
  if (outDir) MakeFolders(*outDir);

  BatchPlan plan;
  for (auto& task : tasks) {
    const bool exists =
        line.Has("skip-existing") && !IsStandardStream(task.output) && IsPlainFile(task.output);
    (exists ? plan.skipped : plan.tasks).push_back(std::move(task));
  }
  return plan;
}

void MakeFolders(const std::string& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
  // Starts at 1 to pass over a leading slash. /a/b tries /a, then the whole path, as substr with
  // npos takes everything.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // EEXIST is no failure: the folder may have been there, or another task of a job array may
    // have just made it.
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      throw CCommandError("cannot create " + part + ": " + std::strerror(errno));
    }
    if (slash == std::string::npos) break;
  }
  // Catches what EEXIST let through, such as a regular file of that name.
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    throw CCommandError(folder + ": not a directory");
  }
}

}  // namespace cli
