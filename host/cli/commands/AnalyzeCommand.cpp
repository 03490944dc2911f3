// bandreject analyze: finds what there is to remove in a file (the mains hum as one comb with its
// harmonics, steady lines, line-scan whistles), tells them from what belongs to the recording,
// prints it with the process options that remove the interference, and draws the spectrum.
#include <cmath>
#include <cstdio>

#include "host/CommandError.h"
#include "host/analysis/Spectrum.h"
#include "host/analysis/ToneFinder.h"
#include "host/audio/FileProcessor.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/NotchOptions.h"
#include "host/files/OutputFile.h"
#include "host/files/SoundFiles.h"
#include "host/pictures/SpectrumChart.h"

namespace cli {

namespace {

// The --size help text in Options() spells these two out as 1000x500, so the three change
// together.
constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 500;
// A channel's hum whose mix stands this much lower than the channel has it is in antiphase.
constexpr double kCancelledDb = 10.0;

// Stops in the middle of a sentence: About() puts the channel limit here and kAboutRest carries on
// with " channels".
const char kAboutStart[] =
    "Usage: bandreject analyze [OPTION]... FILE\n"
    "Find the interference in an audio file (a mains hum and its harmonics, a line-scan\n"
    "whistle, a steady tone) and print it with the 'bandreject process' options that remove\n"
    "it and nothing else. FILE '-' reads standard input (as from 'ffmpeg -i video.mp4 -f wav\n"
    "-'). 'bandreject process --auto' removes exactly what this suggests.\n"
    "\n"
    "Every channel and their mix are analysed, in files of at most ";

// The figures in this prose (10 Hz, half of the file, half a hertz) are plain text, so a change to
// the analysis has to be repeated here by hand.
const char kAboutRest[] =
    " channels as the\n"
    "filter takes (each channel's spectrum needs some 13 MB). The long-term spectrum is\n"
    "averaged over the whole file (Welch's method: Hann-windowed frames, half overlapping,\n"
    "0.5 Hz or finer apart), and beside it the quiet moments of short frames (their tenth\n"
    "percentile, the pauses between words or notes). A line is a peak that stands the\n"
    "threshold or more above the local noise floor (the median of the bins within 10 Hz)\n"
    "through at least half of the file; its drift is how far its frequency wanders, read from\n"
    "the width of its peak. The mains hum is one comb: 50 or 60 Hz within half a hertz,\n"
    "measured from all its harmonics together, each harmonic counted where it stands out in\n"
    "the quiet moments. What is suggested: the comb's harmonics, lines present through the\n"
    "whole file at a steady level, and the whistles at 15625 and 15734.26 Hz, each notch as\n"
    "wide as its line's wander needs. Other lines (notes, a voice's partials) are listed as\n"
    "probably part of the recording and left alone. A line found in some channels only is\n"
    "removed from those (--notch F:W@C).\n";

// The help, the most channels taken from the analysis's own limit.
std::string About() { return kAboutStart + std::to_string(kMostAnalysedChannels) + kAboutRest; }

// Begins with an empty line because HelpOf joins it straight onto the last option group.
const char kClosing[] =
    "\n"
    "Examples:\n"
    "  bandreject analyze take.wav\n"
    "  bandreject analyze --png take.png take.wav\n"
    "  bandreject analyze --after take-clean.wav --png compare.png take.wav\n";

// A function of its own because RunAnalyze hands the same option to RealOf, so the range shown to
// the user and the range applied to the value cannot drift apart. The 12 in the text is
// ToneSearch's own default, which stays in force when the option is not given.
Option ThresholdOption() {
  return {{"threshold", 0, "DB"},
          "how far a line stands above the noise floor (default: 12)",
          Range{1.0, 100.0}};
}

// "after" and "per-channel" affect both the printed result and the picture, except that the CSV
// lists every spectrum with or without "per-channel".
OptionGroup Options() {
  return {"Options:\n",
          {ThresholdOption(),
           {{"per-channel", 0, nullptr}, "print the lines of every channel, not only of the mix"},
           {{"csv", 0, nullptr}, "print the lines as CSV on standard output instead of a table"},
           {{"png", 0, "FILE"}, "draw the spectrum with the lines marked into FILE (PNG)"},
           {{"size", 0, "WxH"}, "the picture's size in pixels (default: 1000x500)"},
           {{"after", 0, "OUTPUT"},
            "also analyse OUTPUT, the file processed: its spectrum is drawn\n"
            "over FILE's and the levels of the lines in it are printed"},
           HelpOption()}};
}

// The process options that ask for removal's notches.
std::vector<std::string> RemovalOptions(const std::vector<Notch>& removal) {
  // One option per notch, in removal's order. An empty result is what PrintTable takes to mean
  // that nothing needs removing.
  std::vector<std::string> options;
  for (const Notch& notch : removal) options.push_back(NotchOption(notch));
  return options;
}

// The file name as a shell reads it back.
std::string Quoted(const std::string& text) {
  // A name made of these characters alone means the same to the shell bare as quoted, so it is
  // printed as it is. Anything else, a space or a dollar sign for example, sends the whole name
  // into quotes.
  if (text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                             "-_./+,:=@%") == std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  // Within single quotes the shell treats only the quote itself as special, so each one closes the
  // string, adds an escaped quote and opens it again: it's.wav becomes 'it'\''s.wav'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// in.wav -> in-clean.wav; standard input -> clean.wav
std::string CleanName(const std::string& input) {
  if (IsStandardStream(input)) return "clean.wav";
  const std::size_t slash = input.rfind('/');
  const std::size_t dot = input.rfind('.');
  // The last dot starts an extension only if it lies in the last path component and is not that
  // component's first character. So a.b/take becomes a.b/take-clean.wav and .hidden becomes
  // .hidden-clean.wav, while dir/take.flac goes on to the line below and becomes
  // dir/take-clean.flac.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1)) {
    return input + "-clean.wav";
  }
  return input.substr(0, dot) + "-clean" + input.substr(dot);
}

// The short name for picture legends and messages; the heading of the table prints the path as
// given.
std::string ShownName(const std::string& file) {
  return IsStandardStream(file) ? "standard input" : FileNameOf(file);
}

// "mix", or the channel's number from 1.
std::string SpectrumName(std::size_t index) { return index == 0 ? "mix" : std::to_string(index); }

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. Recording leaves the switch and shares the final return.
std::string KindText(const Tone& tone) {
  switch (tone.kind) {
    case ToneKind::Mains:
      return "mains harmonic " + std::to_string(tone.harmonic);
    case ToneKind::Whistle:
      return "line-scan whistle";
    case ToneKind::Steady:
      return "steady line";
    case ToneKind::Recording:
      break;
  }
  return "probably part of the recording";
}

// The kinds as single words for the CSV, free of commas and spaces so that the column needs no
// quoting. KindText is the wording for people.
const char* KindName(ToneKind kind) {
  switch (kind) {
    case ToneKind::Mains:
      return "mains";
    case ToneKind::Whistle:
      return "whistle";
    case ToneKind::Steady:
      return "steady";
    case ToneKind::Recording:
      break;
  }
  return "recording";
}

// ThresholdFor may raise the requested threshold when few frames were averaged. The note appears
// only if it did, since the table would otherwise seem to ignore --threshold.
void PrintThresholdNote(const Spectrum& spectrum, const ToneSearch& search) {
  const double thresholdDb = ThresholdFor(spectrum, search);
  if (thresholdDb <= search.thresholdDb) return;
  // Samples per frame over samples per second: 96000 points at 48000 Hz make 2.0 s.
  const double frameSeconds = static_cast<double>(spectrum.frameLength) / spectrum.sampleRate;
  std::printf(
      "The file is short: its spectrum averages only %lld frame%s of %.1f s, and in so few plain\n"
      "noise stands out by up to %.1f dB, so a line must stand %.1f dB above the floor here\n"
      "(rather than the %.3g dB asked for).\n",
      static_cast<long long>(spectrum.frames), spectrum.frames == 1 ? "" : "s", frameSeconds,
      thresholdDb, thresholdDb, search.thresholdDb);
}

// Prints the table of spectrum s, 0 being the mix. The same s indexes the findings and after, so
// after needs a spectrum at that place, which RunAnalyze ensures by comparing the counts. The
// heading and the rows test after alike to keep the columns lined up.
void PrintLines(const RecordingAnalysis& input, const std::vector<Spectrum>* after, std::size_t s) {
  std::printf("  frequency Hz  level dB  floor dB  quiet dB  drift Hz  present%s  what\n",
              after != nullptr ? "  after dB" : "");
  for (const Tone& tone : input.findings[s].tones) {
    std::printf("  %12.2f  %8.1f  %8.1f  %8.1f  %8.2f  %5.0f %%", tone.frequency, tone.levelDb,
                tone.floorDb, tone.quietDb, tone.driftHz, 100.0 * tone.presence);
    if (after != nullptr) {
      // The level is read at the place and width of the input's line, not from a new search, so a
      // line that has been removed still gets a figure to compare.
      std::printf("  %8.1f", LevelAt((*after)[s], tone.frequency, tone.driftHz));
    }
    std::printf("  %s\n", KindText(tone).c_str());
  }
}

// Each number brings its own leading space, which is why PrintComb's format has none after
// "harmonics:".
std::string HarmonicList(const MainsComb& comb) {
  std::string list;
  for (const CombMember& member : comb.members) list += " " + std::to_string(member.harmonic);
  return list;
}

// where is either empty or starts with a space, as in " in channel 2", because it follows "Hum"
// directly.
void PrintComb(const char* where, const MainsComb& comb) {
  std::printf("Hum%s: %d Hz mains at %.3f Hz, wandering %.3f Hz (rms); harmonics:%s\n", where,
              comb.mainsHz, comb.fundamental, comb.wanderHz, HarmonicList(comb).c_str());
}

// Where the channels differ: a hum in some of them only, or in antiphase (their mix cancels it).
void PrintChannels(const RecordingAnalysis& input) {
  // Entry 0 is the mix and the channels follow from 1, so findings must hold at least the mix or
  // this subtraction wraps round.
  const std::size_t channels = input.findings.size() - 1;
  std::vector<std::size_t> humming;
  for (std::size_t c = 1; c <= channels; ++c) {
    if (input.findings[c].comb) humming.push_back(c);
  }
  const auto& mix = input.findings[0].comb;
  // With no comb in any channel there is nothing to compare, even if the mix has one.
  if (humming.empty()) return;
  // Starts below any real level, so the first member replaces it. The result is the strongest
  // harmonic over all humming channels.
  double channelDb = -1e9;
  for (std::size_t c : humming) {
    for (const CombMember& m : input.findings[c].comb->members) {
      channelDb = std::max(channelDb, m.levelDb);
    }
  }
  double mixDb = -1e9;
  if (mix) {
    for (const CombMember& m : mix->members) mixDb = std::max(mixDb, m.levelDb);
  }
  // A hum in only some channels is reported per channel, each with its own measured comb, and the
  // comparison with the mix is then left out.
  if (humming.size() < channels) {
    for (std::size_t c : humming) {
      const std::string where = " in channel " + std::to_string(c);
      PrintComb(where.c_str(), *input.findings[c].comb);
    }
    std::printf("The other channels have no hum: it is removed from these only.\n");
  } else if (!mix || mixDb < channelDb - kCancelledDb) {
    // Here every channel hums, and the mix has no comb or one more than kCancelledDb weaker. With
    // the strongest harmonic at -30 dB in a channel, a mix at -45 dB gets here (-45 < -40) but one
    // at -35 dB does not. "nearly" is added when some of the hum is left in the mix.
    std::printf("Hum in every channel, in antiphase: their mix cancels it%s.\n",
                mix ? " nearly" : "");
    // Channel 1 stands for the rest; its comb exists because all channels were found humming.
    PrintComb(" in channel 1", *input.findings[1].comb);
  }
}

void PrintTable(const std::string& file, const RecordingAnalysis& input,
                const std::vector<Spectrum>* after, bool perChannel, const ToneSearch& search) {
  const Spectrum& first = input.spectra[0];
  // A lone spectrum counts as one channel; otherwise the first is the mix and is not counted. Two
  // channels therefore give three spectra.
  const std::size_t channels = input.spectra.size() > 1 ? input.spectra.size() - 1 : 1;
  std::printf("%s: %d Hz, %zu channel%s; %d-point frames (%.3f Hz apart), %lld frame%s\n",
              IsStandardStream(file) ? "standard input" : file.c_str(), first.sampleRate, channels,
              channels == 1 ? "" : "s", first.frameLength, first.BinHz(),
              static_cast<long long>(first.frames), first.frames == 1 ? "" : "s");
  PrintThresholdNote(first, search);
  const double thresholdDb = ThresholdFor(first, search);
  const std::size_t tables = perChannel ? input.spectra.size() : 1;
  for (std::size_t s = 0; s < tables; ++s) {
    // Only the first table of a file with several channels needs to say that it shows the mix;
    // later ones get a "Channel N:" heading.
    const char* of = channels == 1 ? "" : s == 0 ? " in the mix of the channels" : "";
    if (s > 0) std::printf("Channel %zu:\n", s);
    // A spectrum without lines does not end the report: the other tables, the hum and the
    // suggestion still follow.
    if (input.findings[s].tones.empty()) {
      std::printf("No line stands %.3g dB above the noise floor%s.\n", thresholdDb, of);
      continue;
    }
    std::printf(
        "Lines %.3g dB or more above the noise floor through at least %.0f %% of the file%s:\n",
        thresholdDb, 100.0 * search.presence, of);
    PrintLines(input, after, s);
  }
  if (const auto& comb = input.findings[0].comb) PrintComb("", *comb);
  if (channels > 1) PrintChannels(input);
  // Removal covers the whole recording, so the suggestion is the same with or without
  // --per-channel.
  const std::vector<std::string> options = RemovalOptions(input.removal);
  if (options.empty()) {
    std::printf("No interference found: nothing to remove.\n");
    return;
  }
  std::printf("To remove the interference:\n  bandreject process");
  for (const std::string& option : options) std::printf(" %s", option.c_str());
  // Both names are quoted so that the printed command can be pasted into a shell. For standard
  // input they come out as - and clean.wav.
  std::printf(" %s %s\n", Quoted(file).c_str(), Quoted(CleanName(file)).c_str());
}

// Writes the lines of every spectrum, the mix first, and leaves out the hum summary and the
// suggested command so that the output stays pure CSV. A recording without lines gives the header
// alone.
void PrintCsv(const RecordingAnalysis& input, const std::vector<Spectrum>* after) {
  std::printf(
      "channel,frequency_hz,level_db,floor_db,quiet_db,drift_hz,presence,kind,hum_harmonic%s\n",
      after != nullptr ? ",after_db" : "");
  for (std::size_t s = 0; s < input.spectra.size(); ++s) {
    for (const Tone& tone : input.findings[s].tones) {
      std::printf("%s,%.3f,%.2f,%.2f,%.2f,%.3f,%.3f,%s,%d", SpectrumName(s).c_str(), tone.frequency,
                  tone.levelDb, tone.floorDb, tone.quietDb, tone.driftHz, tone.presence,
                  KindName(tone.kind), tone.harmonic);
      // Tested just as in the header, so that each row has as many fields as there are column
      // names.
      if (after != nullptr) {
        std::printf(",%.2f", LevelAt((*after)[s], tone.frequency, tone.driftHz));
      }
      std::printf("\n");
    }
  }
}

// The curves point into input.spectra and *after rather than holding copies, so both must outlive
// the chart, as they do while RunAnalyze waits for this call.
void WritePicture(const std::string& path, int width, int height, const std::string& file,
                  const RecordingAnalysis& input, const std::vector<Spectrum>* after,
                  const std::string& afterFile, bool perChannel) {
  std::vector<SpectrumCurve> curves;
  const std::size_t shown = perChannel ? input.spectra.size() : 1;
  // With --per-channel the mix is left out if there are channels to draw: two channels draw
  // entries 1 and 2. A lone spectrum is entry 0 and is still drawn.
  for (std::size_t s = perChannel && shown > 1 ? 1 : 0; s < shown; ++s) {
    const std::string channel = s > 0 ? " (" + std::to_string(s) + ")" : "";
    // Channel 1 takes colour 0, as the mix does when it is drawn alone. The input and after curves
    // of a channel share the index, which pairs them.
    const std::size_t color = s > 0 ? s - 1 : 0;
    curves.push_back({ShownName(file) + channel, &input.spectra[s], InputCurveColor(color)});
    if (after != nullptr) {
      curves.push_back({ShownName(afterFile) + channel, &(*after)[s], AfterCurveColor(color)});
    }
  }
  try {
    // The marked lines are the mix's, also when the curves are those of the channels.
    const CSpectrumChart chart(std::move(curves), input.findings[0].tones);
    // The picture goes to the temporary path first and Commit comes last, so a failed WritePng
    // throws before the commit is reached.
    COutputFile output(path);
    std::string error;
    if (!chart.WritePng(output.TemporaryPath(), width, height, error)) {
      throw CCommandError("cannot write " + path + ": " + error);
    }
    output.Commit();
  } catch (...) {
    // Building the chart lies inside the try as well, so a failure there is also reported against
    // the picture's path.
    RethrowNamingMemory(path, "the picture");
  }
}

int RunAnalyze(const CCommandLine& line, const std::atomic<bool>&) {
  if (line.Operands().size() != 1) {
    throw CUsageError(line.Operands().empty() ? "missing FILE" : "one FILE at a time");
  }
  const std::string file = line.Operands()[0];
  const auto afterFile = line.Value("after");
  // Checked before any reading, because the first analysis would use up the stream and leave
  // nothing for the second.
  if (IsStandardStream(file) && afterFile && IsStandardStream(*afterFile)) {
    throw CUsageError("standard input (-) can be read once only: FILE or --after OUTPUT");
  }
  ToneSearch search;
  if (const auto threshold = line.Value("threshold")) {
    search.thresholdDb = RealOf(ThresholdOption(), *threshold);
  }
  // The options are read ahead of the analysis, so a mistake found in them is reported without
  // waiting for a long file.
  const PngOptions png = ReadPngOptions(line, kDefaultWidth, kDefaultHeight);
  const bool perChannel = line.Has("per-channel");

  const RecordingAnalysis input = AnalyseRecording(file, search);
  if (input.spectra[0].empty) {
    throw CCommandError(ShownName(file) + ": the file holds no samples: nothing to analyse");
  }
  std::vector<Spectrum> afterSpectra;
  // The processed file only needs its spectra: no lines are searched in it, as its levels are read
  // at the input's lines.
  if (afterFile) {
    afterSpectra = AnalyseFile(*afterFile);
    if (afterSpectra[0].empty) {
      throw CCommandError(ShownName(*afterFile) +
                          ": the file holds no samples: nothing to compare with " +
                          ShownName(file));
    }
    // The outputs index both sets of spectra with the same number, so a smaller set would be read
    // past its end. The lengths of the two files may differ.
    if (afterSpectra[0].sampleRate != input.spectra[0].sampleRate ||
        afterSpectra.size() != input.spectra.size()) {
      throw CCommandError(*afterFile + ": not the same sample rate and channels as " + file);
    }
  }
  // A null pointer tells the printing and drawing functions that there is no second file.
  const std::vector<Spectrum>* after = afterFile ? &afterSpectra : nullptr;

  if (line.Has("csv")) {
    PrintCsv(input, after);
  } else {
    PrintTable(file, input, after, perChannel, search);
  }
  // The picture is independent of the choice between table and CSV, and is written after the
  // results are printed, so a failure here does not lose them.
  if (png.file) {
    WritePicture(*png.file, png.width, png.height, file, input, after, afterFile.value_or(""),
                 perChannel);
  }
  return 0;
}

}  // namespace

// The one function here visible outside; CommandTable calls it for the row, and the program
// reaches RunAnalyze through the pointer in it.
Command AnalyzeCommand() {
  return {"analyze", "find the interference in a file (hum, whistles) and how to remove it",
          About(),   {Options()},
          kClosing,  RunAnalyze};
}

}  // namespace cli
