// bandreject process: filters audio files, one or many.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "host/CommandError.h"
#include "host/audio/FileProcessor.h"
#include "host/audio/ThreadPool.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/FilterOptions.h"
#include "host/cli/options/NotchOptions.h"
#include "host/library/PresetStore.h"

namespace cli {

namespace {

const char kAbout[] =
    "Usage: bandreject process [OPTION]... INPUT OUTPUT\n"
    "  or:  bandreject process [OPTION]... --out-dir DIR INPUT...\n"
    "Filter audio files through the band-reject plug-in: remove a band of frequencies\n"
    "around a centre frequency, then apply the output gain.\n"
    "\n"
    "INPUT may be any file libsndfile reads (WAV, AIFF, FLAC, Ogg, MP3, CAF, ...) with up to\n"
    "10 channels, or '-' for standard input. OUTPUT's format follows its extension or\n"
    "--type; its samples are stored as INPUT's are (the nearest the format holds; 16-bit\n"
    "for a lossy INPUT) unless --float or --bits says otherwise. OUTPUT is written under a\n"
    "temporary name beside it and appears only when complete; '-' writes standard output.\n";

const char kClosing[] =
    "\n"
    "Exit status: 0 when every file was written, 1 when any failed, 2 for a mistake on the\n"
    "command line.\n"
    "\n"
    "Examples:\n"
    "  bandreject process --center 1000 --bandwidth 200 take1.wav take1-clean.wav\n"
    "  bandreject process --center 50 --bandwidth 10 --out-dir clean/ -j 4 *.flac\n"
    "  bandreject process --hum 50 --harmonics 7 --notch 1000:20 take1.wav take1-clean.wav\n"
    "  bandreject process --preset notches.ini --section Hum --gain 0.9 in.wav out.wav\n";

Option QualityOption() {
  return {{"quality", 0, "Q"},
          "0 to 1, 1 the best: the VBR quality of ogg, opus and mp3\n"
          "outputs, the compression level of flac (1 the least)",
          Range{0.0, 1.0}};
}

Option JobsOption() {
  return {{"jobs", 'j', "N"},
          "files processed at once with --out-dir (default: one per\n"
          "processor)",
          Range{1, 1024}};
}

OptionGroup OutputGroup() {
  return {"Output:\n",
          {{{"float", 0, nullptr}, "store 32-bit float samples"},
           {{"bits", 0, "N"}, "store N-bit integer samples: 8, 16, 24 or 32"},
           {{"dither", 0, nullptr}, "add TPDF dither when reducing to 16 or 8 bits"},
           QualityOption(),
           {{"type", 't', "EXT"},
            "the output's format, whatever its name says: wav, flac, ...\n"
            "(needed for OUTPUT '-', standard output)"},
           {{"out-dir", 0, "DIR"},
            "write each INPUT into DIR (made if missing) under its own\n"
            "file name, with EXT for its extension when --type is given"},
           JobsOption(),
           {{"quiet", 'q', nullptr}, "show no progress bar (it is shown only on a terminal)"}}};
}

SampleFormatRequest ReadSampleFormat(const CCommandLine& line) {
  SampleFormatRequest request;
  const auto bits = line.Value("bits");
  if (line.Has("float") && bits) throw CUsageError("--float and --bits cannot be used together");
  if (line.Has("float")) request.kind = SampleFormatRequest::Kind::Float;
  if (bits) {
    const long long n = ParseWholeNumber("--bits", *bits, 8, 32);
    if (n != 8 && n != 16 && n != 24 && n != 32) {
      throw CUsageError("--bits: " + *bits + " is not one of 8, 16, 24 or 32");
    }
    request.kind = SampleFormatRequest::Kind::Bits;
    request.bits = static_cast<int>(n);
  }
  return request;
}

WriteOptions ReadWriteOptions(const CCommandLine& line, const SampleFormatRequest& format) {
  WriteOptions options;
  options.dither = line.Has("dither");
  if (options.dither && (format.kind == SampleFormatRequest::Kind::Float || format.bits > 16)) {
    throw CUsageError(
        "--dither is for reducing to 16 or 8 bits, not to " +
        std::string(format.bits > 16 ? std::to_string(format.bits) + "-bit" : "float") +
        " samples");
  }
  if (const auto quality = line.Value("quality")) {
    options.quality = RealOf(QualityOption(), *quality);
  }
  return options;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Creates folder and the folders above it that are missing, as mkdir -p does.
void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      throw CCommandError("cannot create " + part + ": " + std::strerror(errno));
    }
    if (slash == std::string::npos) break;
  }
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    throw CCommandError(folder + ": not a directory");
  }
}

// The name an INPUT gets in --out-dir: its own, or with its extension replaced by type.
std::string OutputName(const std::string& input, const std::string& type) {
  const std::string name = FileNameOf(input);
  if (type.empty()) return name;
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "." + type;
}

std::vector<FileTask> PlanTasks(const CCommandLine& line, const FileTask& common) {
  const auto& operands = line.Operands();
  const std::string typeOption = line.Value("type").value_or("");
  std::vector<FileTask> tasks;
  if (const auto dir = line.Value("out-dir")) {
    if (operands.empty()) throw CUsageError("no INPUT given");
    if (dir->empty()) throw CUsageError("--out-dir needs a folder name");
    for (const auto& input : operands) {
      if (IsStandardStream(input)) throw CUsageError("standard input (-) cannot go with --out-dir");
    }
    const std::string folder = dir->back() == '/' ? *dir : *dir + "/";
    std::map<std::string, std::string> inputOf;
    for (const auto& input : operands) {
      const std::string output = folder + OutputName(input, typeOption);
      const auto [entry, added] = inputOf.emplace(output, input);
      if (!added) {
        throw CUsageError(entry->second + " and " + input + " would both be written to " + output);
      }
      FileTask task = common;
      task.input = input;
      task.output = output;
      task.type = OutputType(output, typeOption);
      tasks.push_back(task);
    }
    MakeFolders(*dir);
  } else {
    if (operands.size() != 2) {
      throw CUsageError(operands.size() < 2 ? "missing OUTPUT (or INPUT)"
                                            : "too many files; use --out-dir DIR for several");
    }
    FileTask task = common;
    task.input = operands[0];
    task.output = operands[1];
    task.type = OutputType(task.output, typeOption);
    tasks.push_back(task);
  }
  for (const auto& task : tasks) {
    if (IsStandardStream(task.input) || IsStandardStream(task.output)) continue;
    if (task.input == task.output || SameFile(task.input, task.output)) {
      throw CUsageError(task.input + ": the output would overwrite the input");
    }
  }
  return tasks;
}

double TotalSeconds(const std::vector<FileTask>& tasks) {
  double seconds = 0.0;
  for (const auto& task : tasks) {
    try {
      if (IsStandardStream(task.input)) continue;
      CSoundReader reader(task.input);
      seconds += static_cast<double>(reader.Frames()) / reader.SampleRate();
    } catch (const CCommandError&) {
      // Reported when the file's turn comes.
    }
  }
  return seconds;
}

int RunProcess(const CCommandLine& line, const std::atomic<bool>& stop) {
  const std::vector<PresetPlace> places = ReadPresetPlaces(line);
  SettingsOverrides overrides = ReadSettingsOverrides(line);
  const CNotchPlan plan(line);
  plan.WidenByQ(overrides);
  FileTask common;
  common.sampleFormat = ReadSampleFormat(line);
  common.write = ReadWriteOptions(line, common.sampleFormat);
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  if (const auto text = line.Value("jobs")) {
    jobs = static_cast<unsigned>(WholeNumberOf(JobsOption(), *text));
  }
  const std::vector<FileTask> tasks = PlanTasks(line, common);

  const auto plugin = CPluginLibrary::Load(line.Value("plugin").value_or(""));
  const CSettingsRecord settings = LoadSettings(*plugin, places[0], overrides);
  const CNotchBankMaker banks(*plugin, *settings.get(),
                              plan.KeepsSettingsNotch(overrides, places[0]),
                              LaterPresetNotches(*plugin, places), plan);

  const bool showProgress = !line.Has("quiet") && CProgress::TerminalAvailable();
  CProgress progress(showProgress, tasks.size(),
                     showProgress && tasks.size() > 1 ? TotalSeconds(tasks) : 0.0);
  if (tasks.size() == 1) {
    ProcessFile(banks, tasks[0], FileIo::Overlapped, progress, stop);
    return 0;
  }

  // Records, and so chains, of their own for every file.
  std::atomic<int> failures{0};
  const FileIo io =
      std::min<std::size_t>(jobs, tasks.size()) > 1 ? FileIo::Inline : FileIo::Overlapped;
  RunOnThreads(tasks.size(), jobs, [&](std::size_t i) {
    try {
      ProcessFile(banks, tasks[i], io, progress, stop);
    } catch (const std::exception& error) {
      ++failures;
      if (!stop.load()) progress.Message(std::string("bandreject: ") + error.what());
    }
  });
  return failures.load() == 0 ? 0 : kExitFailure;
}

}  // namespace

Command ProcessCommand() {
  return {"process",
          "filter audio files",
          kAbout,
          {FilterOptionGroup(),
           NotchOptionGroup(),
           PresetPlaceGroup(),
           OutputGroup(),
           {"", {PluginOption(), HelpOption()}}},
          kClosing,
          RunProcess};
}

}  // namespace cli
