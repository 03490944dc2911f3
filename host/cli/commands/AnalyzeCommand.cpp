// bandreject analyze: finds what there is to remove in a file (steady tones, a mains hum with
// its harmonics), prints it with the process options that remove it, and draws the spectrum.
#include <cstdio>

#include "host/CommandError.h"
#include "host/analysis/ToneFinder.h"
#include "host/audio/FileProcessor.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/NotchOptions.h"
#include "host/files/OutputFile.h"
#include "host/files/SoundFiles.h"
#include "host/pictures/SpectrumChart.h"

namespace cli {

namespace {

constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 500;

const char kAbout[] =
    "Usage: bandreject analyze [OPTION]... FILE\n"
    "Find the steady tones in an audio file (a mains hum and its harmonics, a whistle) and\n"
    "print them with the 'bandreject process' options that would remove them. FILE '-'\n"
    "reads standard input (as from 'ffmpeg -i video.mp4 -f wav -').\n"
    "\n"
    "The long-term spectrum is averaged over the whole file (Welch's method: Hann-windowed\n"
    "frames, half overlapping, 0.5 Hz or finer apart). A tone is a peak that stands the\n"
    "threshold or more above the local noise floor (the median of the bins within 10 Hz)\n"
    "through at least half of the file; its frequency is the mean over the file, its drift\n"
    "how far that moves, its level that of a sine (0 dB: full scale). Each suggested notch\n"
    "sits at the frequency measured (a hum's at k times its fundamental) and is wide enough\n"
    "to keep its tone 20 dB down wherever it drifts.\n";

const char kClosing[] =
    "\n"
    "Examples:\n"
    "  bandreject analyze take.wav\n"
    "  bandreject analyze --png take.png take.wav\n"
    "  bandreject analyze --after take-clean.wav --png compare.png take.wav\n";

Option ThresholdOption() {
  return {{"threshold", 0, "DB"},
          "how far a tone stands above the noise floor (default: 12)",
          Range{1.0, 100.0}};
}

OptionGroup Options() {
  return {
      "Options:\n",
      {ThresholdOption(),
       {{"per-channel", 0, nullptr}, "analyse every channel by itself (default: their mono sum)"},
       {{"csv", 0, nullptr}, "print the tones as CSV on standard output instead of a table"},
       {{"png", 0, "FILE"}, "draw the spectrum with the tones marked into FILE (PNG)"},
       {{"size", 0, "WxH"}, "the picture's size in pixels (default: 1000x500)"},
       {{"after", 0, "OUTPUT"},
        "also analyse OUTPUT, the file processed: its spectrum is drawn\n"
        "over FILE's and the levels of the tones in it are printed"},
       HelpOption()}};
}

// The file name as a shell reads it back.
// The process options that ask for removal's notches, the hum's first.
std::vector<std::string> RemovalOptions(const Removal& removal) {
  std::vector<std::string> options;
  if (removal.hum) {
    options.push_back(
        HumOptions(removal.hum->fundamental, removal.hum->harmonics, removal.hum->width));
  }
  for (const Notch& notch : removal.notches) options.push_back(NotchOption(notch));
  return options;
}

std::string Quoted(const std::string& text) {
  if (text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                             "-_./+,:=@%") == std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// in.wav -> in-clean.wav; standard input -> clean.wav
std::string CleanName(const std::string& input) {
  if (IsStandardStream(input)) return "clean.wav";
  const std::size_t slash = input.rfind('/');
  const std::size_t dot = input.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1)) {
    return input + "-clean.wav";
  }
  return input.substr(0, dot) + "-clean" + input.substr(dot);
}

std::string ShownName(const std::string& file) {
  return IsStandardStream(file) ? "standard input" : FileNameOf(file);
}

std::string ChannelName(std::size_t index, bool perChannel) {
  return perChannel ? std::to_string(index + 1) : "mix";
}

struct Analysis {
  std::vector<Spectrum> spectra;
  std::vector<Findings> findings;  // per spectrum
};

void PrintTable(const std::string& file, const Analysis& input, const std::vector<Spectrum>* after,
                const Findings& all, bool perChannel, const ToneSearch& search) {
  const Spectrum& first = input.spectra[0];
  std::printf("%s: %d Hz; spectrum of %s, %d-point frames (%.3f Hz apart), %lld frame%s\n",
              IsStandardStream(file) ? "standard input" : file.c_str(), first.sampleRate,
              perChannel ? "each channel" : "the mono sum", first.frameLength, first.BinHz(),
              static_cast<long long>(first.frames), first.frames == 1 ? "" : "s");
  const double thresholdDb = ThresholdFor(first, search);
  if (thresholdDb > search.thresholdDb) {
    std::printf("Threshold raised to %.1f dB: noise averaged over so few frames stands higher.\n",
                thresholdDb);
  }
  if (all.tones.empty()) {
    std::printf("No steady tone stands %.3g dB above the noise floor.\n", thresholdDb);
    return;
  }
  std::printf(
      "Steady tones, %.3g dB or more above the noise floor through at least %.0f %% of "
      "the file:\n",
      thresholdDb, 100.0 * search.presence);
  std::printf("%s  frequency Hz  level dB  floor dB  drift Hz  present%s  hum\n",
              perChannel ? "channel" : "", after != nullptr ? "  after dB" : "");
  for (std::size_t s = 0; s < input.spectra.size(); ++s) {
    for (const Tone& tone : input.findings[s].tones) {
      if (perChannel) std::printf("%7zu", s + 1);
      std::printf("  %12.2f  %8.1f  %8.1f  %8.2f  %5.0f %%", tone.frequency, tone.levelDb,
                  tone.floorDb, tone.driftHz, 100.0 * tone.presence);
      if (after != nullptr) {
        std::printf("  %8.1f", LevelAt((*after)[s], tone.frequency, tone.driftHz));
      }
      if (tone.harmonic > 0) std::printf("  harmonic %d", tone.harmonic);
      std::printf("\n");
    }
  }
  if (all.hum) {
    std::printf("Hum: %d Hz mains at %.2f Hz; harmonics found:", all.hum->mainsHz,
                all.hum->fundamental);
    for (const Tone& tone : all.tones) {
      if (tone.harmonic > 0) std::printf(" %d", tone.harmonic);
    }
    std::printf("\n");
  }
  const std::vector<std::string> options = RemovalOptions(RemovalNotches(all, first.sampleRate));
  if (options.empty()) {
    std::printf("No notch reaches them at this sample rate.\n");
    return;
  }
  std::printf("To remove them:\n  bandreject process");
  for (const std::string& option : options) std::printf(" %s", option.c_str());
  std::printf(" %s %s\n", Quoted(file).c_str(), Quoted(CleanName(file)).c_str());
}

void PrintCsv(const Analysis& input, const std::vector<Spectrum>* after, bool perChannel) {
  std::printf("channel,frequency_hz,level_db,floor_db,drift_hz,presence,hum_harmonic%s\n",
              after != nullptr ? ",after_db" : "");
  for (std::size_t s = 0; s < input.spectra.size(); ++s) {
    for (const Tone& tone : input.findings[s].tones) {
      std::printf("%s,%.3f,%.2f,%.2f,%.3f,%.3f,%d", ChannelName(s, perChannel).c_str(),
                  tone.frequency, tone.levelDb, tone.floorDb, tone.driftHz, tone.presence,
                  tone.harmonic);
      if (after != nullptr) {
        std::printf(",%.2f", LevelAt((*after)[s], tone.frequency, tone.driftHz));
      }
      std::printf("\n");
    }
  }
}

void WritePicture(const std::string& path, int width, int height, const std::string& file,
                  const Analysis& input, const std::vector<Spectrum>* after,
                  const std::string& afterFile, const Findings& all, bool perChannel) {
  std::vector<SpectrumCurve> curves;
  for (std::size_t s = 0; s < input.spectra.size(); ++s) {
    const std::string channel = perChannel ? " (" + std::to_string(s + 1) + ")" : "";
    curves.push_back({ShownName(file) + channel, &input.spectra[s], InputCurveColor(s)});
    if (after != nullptr) {
      curves.push_back({ShownName(afterFile) + channel, &(*after)[s], AfterCurveColor(s)});
    }
  }
  const CSpectrumChart chart(std::move(curves), all.tones);
  COutputFile output(path);
  std::string error;
  if (!chart.WritePng(output.TemporaryPath(), width, height, error)) {
    throw CCommandError("cannot write " + path + ": " + error);
  }
  output.Commit();
}

int RunAnalyze(const CCommandLine& line, const std::atomic<bool>&) {
  if (line.Operands().size() != 1) {
    throw CUsageError(line.Operands().empty() ? "missing FILE" : "one FILE at a time");
  }
  const std::string file = line.Operands()[0];
  const auto afterFile = line.Value("after");
  if (IsStandardStream(file) && afterFile && IsStandardStream(*afterFile)) {
    throw CUsageError("standard input (-) can be read once only: FILE or --after OUTPUT");
  }
  ToneSearch search;
  if (const auto threshold = line.Value("threshold")) {
    search.thresholdDb = RealOf(ThresholdOption(), *threshold);
  }
  const PngOptions png = ReadPngOptions(line, kDefaultWidth, kDefaultHeight);
  const bool perChannel = line.Has("per-channel");

  Analysis input;
  input.spectra = AnalyseFile(file, perChannel);
  for (const Spectrum& spectrum : input.spectra) {
    input.findings.push_back(FindTones(spectrum, search));
  }
  const Findings all =
      input.findings.size() == 1 ? input.findings[0] : MergeFindings(input.findings);

  std::vector<Spectrum> afterSpectra;
  if (afterFile) {
    afterSpectra = AnalyseFile(*afterFile, perChannel);
    if (afterSpectra[0].sampleRate != input.spectra[0].sampleRate ||
        afterSpectra.size() != input.spectra.size()) {
      throw CCommandError(*afterFile + ": not the same sample rate and channels as " + file);
    }
  }
  const std::vector<Spectrum>* after = afterFile ? &afterSpectra : nullptr;

  if (line.Has("csv")) {
    PrintCsv(input, after, perChannel);
  } else {
    PrintTable(file, input, after, all, perChannel, search);
  }
  if (png.file) {
    WritePicture(*png.file, png.width, png.height, file, input, after, afterFile.value_or(""), all,
                 perChannel);
  }
  return 0;
}

}  // namespace

Command AnalyzeCommand() {
  return {"analyze", "find the steady tones in a file (hum, whistles) and how to remove them",
          kAbout,    {Options()},
          kClosing,  RunAnalyze};
}

}  // namespace cli
