// bandreject process: filters audio files, one or many.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "host/CommandError.h"
#include "host/analysis/ToneFinder.h"
#include "host/audio/BatchReport.h"
#include "host/audio/FileProcessor.h"
#include "host/audio/ThreadPool.h"
#include "host/cli/commands/BatchPlan.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/FilterOptions.h"
#include "host/cli/options/NotchOptions.h"
#include "host/files/OutputFile.h"
#include "host/library/PresetStore.h"

namespace cli {

namespace {

const char kAbout[] =
    "Usage: bandreject process [OPTION]... INPUT OUTPUT\n"
    "  or:  bandreject process [OPTION]... --out-dir DIR INPUT...\n"
    "  or:  bandreject process [OPTION]... --out-dir DIR --files-from LIST [INPUT]...\n"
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
    "  find archive -name '*.wav' > list; bandreject process --hum 50 --files-from list \\\n"
    "      --relative-to archive --out-dir clean --skip-existing --report clean/report.csv\n"
    "  bandreject process --hum 50 --harmonics 7 --notch 1000:20 take1.wav take1-clean.wav\n"
    "  bandreject process --hum 50 --cancel interview.wav interview-clean.wav\n"
    "  bandreject process --auto --out-dir clean/ takes/*.wav\n"
    "  bandreject process --preset notches.ini --section Hum --gain 0.9 in.wav out.wav\n";

// A function, so that the help table and the parsing in ReadWriteOptions share one range.
Option QualityOption() {
  return {{"quality", 0, "Q"},
          "0 to 1, 1 the best: the VBR quality of ogg, opus and mp3\n"
          "outputs, the compression level of flac (1 the least)",
          Range{0.0, 1.0}};
}

// Used by the option table and again by RunProcess to parse the number, so the limits 1 to 1024
// are stated once.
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

// With neither option given the request keeps its default kind.
SampleFormatRequest ReadSampleFormat(const CCommandLine& line) {
  SampleFormatRequest request;
  const auto bits = line.Value("bits");
  if (line.Has("float") && bits) throw CUsageError("--float and --bits cannot be used together");
  if (line.Has("float")) request.kind = SampleFormatRequest::Kind::Float;
  if (bits) {
    const long long n = ParseWholeNumber("--bits", *bits, 8, 32);
    // The range check above lets through numbers such as 12 or 20, which are refused here.
    if (n != 8 && n != 16 && n != 24 && n != 32) {
      throw CUsageError("--bits: " + *bits + " is not one of 8, 16, 24 or 32");
    }
    request.kind = SampleFormatRequest::Kind::Bits;
    request.bits = static_cast<int>(n);
  }
  return request;
}

// Needs the format from ReadSampleFormat first, because whether dither is allowed depends on it:
// --bits 16 and --bits 8 pass, --bits 24, --bits 32 and --float are refused.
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

// The failure of a run whose files may all have been written: told, and the exit status.
int Failure(const std::string& message) {
  std::fprintf(stderr, "bandreject: %s\n", message.c_str());
  return kExitFailure;
}

// An INPUT that can be read only once (standard input, a named pipe). --auto, which reads each
// INPUT twice, to find its interference and then to remove it, first copies it whole into a
// temporary file, which goes when the file is done, or with the other temporaries on a signal;
// the progress display does not open it for its length.
bool ReadOnce(const std::string& input) {
  struct stat status {};
  // A path that stat cannot read counts as an ordinary file, so its error comes from the code that
  // opens it. "-" is settled first and never reaches stat.
  return IsStandardStream(input) || (stat(input.c_str(), &status) == 0 && !S_ISREG(status.st_mode));
}

// The total length for the progress display. Inputs that can be read only once or cannot be opened
// add nothing, so the sum may fall short.
double TotalSeconds(const std::vector<FileTask>& tasks) {
  double seconds = 0.0;
  for (const auto& task : tasks) {
    try {
      if (ReadOnce(task.input)) continue;
      CSoundReader reader(task.input);
      // The cast keeps the fraction: 66150 frames at 44100 Hz make 1.5 seconds, where whole-number
      // division would give 1.
      seconds += static_cast<double>(reader.Frames()) / reader.SampleRate();
    } catch (const CCommandError&) {
      // Reported when the file's turn comes.
    }
  }
  return seconds;
}

// Reports each input's outcome to the report, when one is asked for. Safe to call from several
// threads at once; a failure to write the report is told once and fails the run.
class CReportWriter {
 public:
  // Without a path report_ stays empty and every call below does nothing, so callers need not ask
  // whether a report is wanted.
  explicit CReportWriter(const std::optional<std::string>& path) {
    if (path) report_.emplace(*path);
  }

  void Skipped(const FileTask& task) {
    Append({task.input, task.output, ReportRow::Status::Skipped, "the output exists", {}, 0.0});
  }
  void Written(const FileTask& task, const FileOutcome& outcome, double seconds) {
    Append({task.input, task.output, ReportRow::Status::Written, "", outcome, seconds});
  }
  void Failed(const FileTask& task, const std::string& reason, double seconds) {
    Append({task.input, task.output, ReportRow::Status::Failed, reason, {}, seconds});
  }
  // Whether every row asked for was written; the first error, when not.
  const std::string& Error() const { return error_; }

 private:
  void Append(const ReportRow& row) {
    if (!report_) return;
    try {
      report_->Append(row);
    } catch (const std::exception& error) {
      // Errors go no further than this, so a report that cannot be written does not stop the
      // filtering. call_once keeps the first error and lets only one thread write error_.
      std::call_once(failed_, [&] { error_ = error.what(); });
    }
  }

  std::optional<CBatchReport> report_;
  std::once_flag failed_;
  std::string error_;  // set once, read after every row
};

// The folder an output of --out-dir is written in.
std::string FolderOf(const std::string& output) { return output.substr(0, output.rfind('/')); }

// The steady clock does not jump when the system time is set, so a duration cannot come out
// negative.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Owns a temporary copy of an input that can be read only once. The file is never committed, so it
// stays temporary, and the object must live as long as anything reads Path().
class CSpool {
 public:
  CSpool(const std::string& input, const std::atomic<bool>& stop) : file_(SpoolTarget()) {
    const bool standard = IsStandardStream(input);
    const std::string name = standard ? "standard input" : input;
    // Standard input is used as descriptor 0 directly; it was not opened here, so it is not closed
    // below either.
    const int from = standard ? 0 : open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) throw CCommandError("cannot read " + name + ": " + std::strerror(errno));
    // From here on the descriptor is this function's to close.
    const int to = file_.TakeDescriptor();
    // Failures are noted here and thrown only after the loop, so that both descriptors are closed
    // on every way out of it.
    std::string failure;
    std::vector<char> buffer(1 << 20);
    while (failure.empty() && !stop.load()) {
      const ssize_t got = read(from, buffer.data(), buffer.size());
      // A signal may have broken the read; going round again tests stop first, so an interruption
      // ends the copy and other signals do not.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failure = "cannot read " + name + ": " + std::strerror(errno);
      if (got <= 0) break;
      // write may take less than it is offered. If 1000 bytes were read and 600 written, the next
      // turn writes the other 400 from offset 600.
      for (ssize_t done = 0; done < got && failure.empty();) {
        const ssize_t put = write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0)
          failure = "cannot keep " + name + " in " + Path() + ": " + std::strerror(errno);
        // A failed write returns -1, which must not move done backwards.
        done += std::max<ssize_t>(put, 0);
      }
    }
    close(to);
    if (!standard) close(from);
    // A stop is told before any failure, since it may have cut the copy short with no error to
    // show.
    if (stop.load()) throw CCommandError(name + ": interrupted");
    if (!failure.empty()) throw CCommandError(failure);
  }

  const std::string& Path() const { return file_.TemporaryPath(); }

 private:
  // Only the name the temporary file is made for: TMPDIR when set and not empty, otherwise /tmp.
  static std::string SpoolTarget() {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
           "/bandreject-input";
  }

  COutputFile file_;
};

// What removal takes out of a file, in a line: the mains hum (as a comb, its harmonics counted)
// and every other line by its frequency and kind.
std::string DescribeRemoval(const FileTask& task, const RecordingAnalysis& analysis) {
  const std::string name = IsStandardStream(task.input) ? "standard input" : FileNameOf(task.input);
  const std::string written = IsStandardStream(task.output) ? "standard output" : task.output;
  if (analysis.removal.empty()) {
    return name + ": no interference found; written unchanged to " + written;
  }
  // Points into analysis, so it is valid only during this call. The first comb found is the one
  // named, even if other findings have their own.
  const MainsComb* comb = nullptr;
  for (const Findings& findings : analysis.findings) {
    if (findings.comb && comb == nullptr) comb = &*findings.comb;
  }
  int harmonics = 0;
  std::string others;
  for (const Notch& notch : analysis.removal) {
    const Tone* line = nullptr;
    for (const Findings& findings : analysis.findings) {
      for (const Tone& tone : findings.tones) {
        // Notches carry no link to their tones, so they are paired by frequency: a notch at 1000.2
        // Hz matches a tone at 999.9 Hz, being 0.3 Hz apart. If several match, the last one
        // decides the kind.
        if (std::fabs(tone.frequency - notch.center) < 0.5 && tone.Interference()) line = &tone;
      }
    }
    // The suffix starts with a separator, which is dropped here; substr would throw if the suffix
    // were empty.
    const std::string channels = notch.channels.IsEvery() ? "" : notch.channels.Suffix().substr(1);
    // A comma in the list means more than one channel, which chooses the plural.
    const std::string where =
        channels.empty()
            ? ""
            : (channels.find(',') == std::string::npos ? " in channel " : " in channels ") +
                  channels;
    // Mains harmonics are only counted, to be summed up in one phrase below instead of one entry
    // each.
    if (line != nullptr && line->kind == ToneKind::Mains) {
      ++harmonics;
      continue;
    }
    // A notch with no matching tone is also called a steady line.
    const char* kind = line != nullptr && line->kind == ToneKind::Whistle ? "a line-scan whistle"
                                                                          : "a steady line";
    others += std::string(others.empty() ? "" : ", ") + kind + " at " + HertzText(notch.center) +
              " Hz" + where;
  }
  std::string text = name + ": removed ";
  if (harmonics > 0 && comb != nullptr) {
    char hum[120];
    std::snprintf(hum, sizeof hum, "the %d Hz mains hum at %.3f Hz (%d harmonic%s)", comb->mainsHz,
                  comb->fundamental, harmonics, harmonics == 1 ? "" : "s");
    text += hum;
    if (!others.empty()) text += " and ";
  }
  // The count covers every notch, mains included: five harmonics and one whistle give "6 notches".
  // With --cancel the caller has already taken the mains lines out of removal.
  text += others + "; " + std::to_string(analysis.removal.size()) + " notch" +
          (analysis.removal.size() == 1 ? "" : "es") + ", written to " + written;
  return text;
}

// Filters task as the bank says, with --auto after finding what is to go and saying so.
FileOutcome RunTask(const CNotchBankMaker& banks, const CNotchPlan& plan, const FileTask& task,
                    FileIo io, CProgress& progress, const std::atomic<bool>& stop) {
  if (!plan.FindsInterference()) return ProcessFile(banks, task, io, progress, stop);
  // Declared at function level because the copy is read twice, by the analysis and then by
  // ProcessFile, and must last through both.
  std::optional<CSpool> spool;
  if (ReadOnce(task.input)) spool.emplace(task.input, stop);
  // A copy takes the spool path and the findings; task keeps the user's own names for the
  // messages.
  FileTask cleaned = task;
  if (spool) cleaned.spool = spool->Path();
  RecordingAnalysis analysis = AnalyseRecording(spool ? spool->Path() : task.input, ToneSearch{});
  if (plan.Cancels()) {
    // The mains comb is subtracted (the canceller says how); the other lines are notched.
    const auto comb = std::find_if(analysis.findings.begin(), analysis.findings.end(),
                                   [](const Findings& f) { return f.comb.has_value(); });
    // Splits the removal in two: lines that match a mains tone go to the canceller as a harmonic
    // count and a channel mask, the others stay notches.
    std::vector<Notch> others;
    uint32_t channels = 0;
    for (const Notch& notch : analysis.removal) {
      bool mains = false;
      for (const Findings& findings : analysis.findings) {
        for (const Tone& tone : findings.tones) {
          if (tone.kind == ToneKind::Mains && std::fabs(tone.frequency - notch.center) < 0.5) {
            mains = true;
            // The highest harmonic found is kept, not the number of them: harmonics 1, 3 and 5
            // give 5.
            cleaned.hum.harmonics = std::max(cleaned.hum.harmonics, tone.harmonic);
          }
        }
      }
      if (!mains) {
        others.push_back(notch);
      } else {
        // One bit for each channel, gathered over all mains notches: channels 0 and 2 give 1 + 4 =
        // 5. The shift limits this to 32 channels.
        for (int c = 0; c < 32; ++c) channels |= notch.channels.Has(c) ? 1u << c : 0u;
      }
    }
    if (comb != analysis.findings.end() && cleaned.hum.harmonics > 0) {
      cleaned.hum.mains = comb->comb->mainsHz;
      // A mask with all 32 bits set becomes the default channel set instead of a list of channels.
      cleaned.hum.channels = channels == ~0u ? CChannelSet() : CChannelSet::Of(channels);
    }
    // DescribeRemoval reads removal, so without this it would report the subtracted harmonics as
    // notches.
    analysis.removal = others;
    cleaned.found = others;
    const FileOutcome outcome = ProcessFile(banks, cleaned, io, progress, stop);
    // Silent when the comb alone was subtracted. When no comb was handed over the line is still
    // given, also to say that nothing was found.
    if (!others.empty() || cleaned.hum.mains == 0.0) {
      progress.Message(DescribeRemoval(task, analysis));
    }
    return outcome;
  }
  cleaned.found = analysis.removal;
  const FileOutcome outcome = ProcessFile(banks, cleaned, io, progress, stop);
  // Told only after ProcessFile has returned, so a file that failed is never said to have been
  // written.
  progress.Message(DescribeRemoval(task, analysis));
  return outcome;
}

int RunProcess(const CCommandLine& line, const std::atomic<bool>& stop) {
  const std::vector<PresetPlace> places = ReadPresetPlaces(line);
  SettingsOverrides overrides = ReadSettingsOverrides(line);
  const CNotchPlan plan(line);
  plan.WidenByQ(overrides);
  // The code here and below uses places[0] without a test, so ReadPresetPlaces must return at
  // least one place.
  if (plan.Cancels() && overrides.gain && !plan.NotchesBesideCancel(overrides, places[0])) {
    throw CUsageError("--cancel alone applies no gain; add a notch or leave out --gain");
  }
  // Holds what the options set alike for all files; PlanBatch gets it along with the command line
  // to make the tasks.
  FileTask common;
  common.sampleFormat = ReadSampleFormat(line);
  common.write = ReadWriteOptions(line, common.sampleFormat);
  // hardware_concurrency may return 0 when the number is unknown, and at least one job is needed.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  if (const auto text = line.Value("jobs")) {
    jobs = static_cast<unsigned>(WholeNumberOf(JobsOption(), *text));
  }
  const BatchPlan batch = PlanBatch(line, common);
  const std::vector<FileTask>& tasks = batch.tasks;
  // A gain given as an option wins, and a named preset keeps its own; only with neither is it set
  // to 1.
  if (plan.FindsInterference()) {
    // What is not found stays as it was: the gain too, unless one is asked for.
    if (!overrides.gain && places[0].kind == PresetPlace::Kind::Defaults) overrides.gain = 1.0;
  }
  CReportWriter report(line.Value("report"));
  // Skipped files are reported before the test for an empty list, so a run with nothing left to do
  // still writes its rows, and ends without loading the plug-in.
  for (const FileTask& task : batch.skipped) report.Skipped(task);
  if (tasks.empty()) return report.Error().empty() ? 0 : Failure(report.Error());

  const auto plugin = CPluginLibrary::Load(line.Value("plugin").value_or(""));
  const CSettingsRecord settings = LoadSettings(*plugin, places[0], overrides);
  // One maker serves all files and threads. plugin and settings are declared before it and so
  // outlive it.
  const CNotchBankMaker banks(*plugin, *settings.get(),
                              plan.KeepsSettingsNotch(overrides, places[0]),
                              LaterPresetNotches(*plugin, places), plan);

  // A long list is counted in files rather than read through first for its length.
  const bool showProgress = !line.Has("quiet") && CProgress::TerminalAvailable();
  // Measuring means opening each input, so it is done only when a bar is shown for several files;
  // otherwise 0.0 is passed for the length.
  const bool countSeconds = showProgress && tasks.size() > 1 && !line.Has("files-from");
  CProgress progress(showProgress, tasks.size(), countSeconds ? TotalSeconds(tasks) : 0.0);
  // With --relative-to the outputs may lie in subfolders, which are made just before each file is
  // written: for clean/a/b.wav that is clean/a.
  const bool keepTree = line.Has("relative-to");
  // A single file runs on this thread, and its exception goes on to the caller after the report
  // has its row, unlike in the batch below, where errors are counted.
  if (tasks.size() == 1) {
    const auto start = std::chrono::steady_clock::now();
    try {
      if (keepTree) MakeFolders(FolderOf(tasks[0].output));
      const FileOutcome outcome =
          RunTask(banks, plan, tasks[0], FileIo::Overlapped, progress, stop);
      report.Written(tasks[0], outcome, SecondsSince(start));
    } catch (const std::exception& error) {
      // A file cut short by the user's stop gets no row, as it did not fail by itself.
      if (!stop.load()) report.Failed(tasks[0], error.what(), SecondsSince(start));
      throw;
    }
    return report.Error().empty() ? 0 : Failure(report.Error());
  }

  // Records, and so chains, of their own for every file.
  std::atomic<int> failures{0};
  // What counts is how many files can really run together: 4 jobs and 3 files give 3, so Inline; 1
  // job gives Overlapped however many files there are.
  const FileIo io =
      std::min<std::size_t>(jobs, tasks.size()) > 1 ? FileIo::Inline : FileIo::Overlapped;
  RunOnThreads(tasks.size(), jobs, [&](std::size_t i) {
    if (stop.load()) return;  // no file is started once the user has asked to stop
    const FileTask& task = tasks[i];
    const auto start = std::chrono::steady_clock::now();
    // Caught for each file, so that one bad input does not keep the others from being processed.
    try {
      if (keepTree) MakeFolders(FolderOf(task.output));
      const FileOutcome outcome = RunTask(banks, plan, task, io, progress, stop);
      report.Written(task, outcome, SecondsSince(start));
    } catch (const std::exception& error) {
      // Counted before the test for a stop, so that an interrupted file still makes the exit
      // status a failure, though it gets neither message nor row.
      ++failures;
      if (stop.load()) return;
      progress.Message(std::string("bandreject: ") + error.what());
      report.Failed(task, error.what(), SecondsSince(start));
    }
  });
  // A report that could not be written fails the run even when every file succeeded.
  if (!report.Error().empty()) return Failure(report.Error());
  return failures.load() == 0 ? 0 : kExitFailure;
}

}  // namespace

Command ProcessCommand() {
  return {"process",
          "filter audio files",
          kAbout,
          {FilterOptionGroup(),
           NotchOptionGroup(),
           CancelOptionGroup(),
           {"Finding what to remove:\n",
            {{{"auto", 0, nullptr},
              "find the interference in each INPUT as 'bandreject analyze'\n"
              "does (a mains hum's harmonics, steady lines, line-scan\n"
              "whistles) and remove it too, at a gain of exactly 1 unless\n"
              "one is given; INPUT is read twice (standard input or a pipe\n"
              "is kept in a temporary file for it, in TMPDIR or /tmp); one\n"
              "with nothing found is written unchanged"}}},
           PresetPlaceGroup(),
           OutputGroup(),
           BatchOptionGroup(),
           {"", {PluginOption(), HelpOption()}}},
          kClosing,
          RunProcess};
}

}  // namespace cli
