// bandreject example: writes the built-in example sound.

#include "host/CommandError.h"
#include "host/audio/ExampleSignal.h"
#include "host/cli/commands/Commands.h"
#include "host/cli/options/CommandLine.h"
#include "host/files/OutputFile.h"
#include "host/files/SoundFiles.h"

namespace cli {

namespace {

// Must agree with the "six seconds" in the help text; at the 44100 Hz stated there it makes 264600
// samples.
constexpr double kExampleSeconds = 6.0;

const char kAbout[] =
    "Usage: bandreject example [OPTION]... OUTPUT\n"
    "Write the built-in example to OUTPUT: six seconds of a voice-like sound at 44100 Hz,\n"
    "mono, with a steady 1 kHz whistle over it. OUTPUT's format follows its extension;\n"
    "samples are 16-bit where the format holds them.\n";

const char kClosing[] =
    "\n"
    "Example:\n"
    "  bandreject example whistle.wav\n"
    "  bandreject process --center 1000 --bandwidth 100 whistle.wav clean.wav\n";

int RunExample(const CCommandLine& line, const std::atomic<bool>&) {
  if (line.Operands().size() != 1) {
    throw CUsageError(line.Operands().empty() ? "missing OUTPUT" : "too many files");
  }
  const std::string& path = line.Operands()[0];
  // Its name alone tells the format: example has no --type to name one for standard output.
  if (IsStandardStream(path))
    throw CUsageError("OUTPUT is a file, named with its format's extension");
  const std::vector<float> signal = MakeExampleSignal(kExampleSeconds);
  // There is no input to copy a format from, so this shape stands for one. With one channel,
  // frames and samples are the same number.
  const SoundShape shape{SF_FORMAT_PCM_16, 1, kExampleSampleRate,
                         static_cast<int64_t>(signal.size())};
  const int format = ChooseOutputFormat(path, OutputType(path, ""), shape, {});
  // The descriptor passes to the writer, while output keeps charge of the file's name.
  COutputFile output(path);
  CSoundWriter writer(output.TakeDescriptor(), path, format, 1, kExampleSampleRate);
  writer.Write(signal.data(), static_cast<int64_t>(signal.size()));  // one channel
  // The order matters: closing the writer finishes the file, and only then does Commit let it
  // appear as OUTPUT. An exception before that skips the Commit, so a half-written file is not put
  // in place.
  writer.Close();
  output.Commit();
  return 0;
}

}  // namespace

Command ExampleCommand() {
  return {"example", "write the built-in example, a voice-like sound with a 1 kHz whistle",
          kAbout,    {{"", {HelpOption()}}},
          kClosing,  RunExample};
}

}  // namespace cli
