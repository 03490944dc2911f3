// Running the bandreject program as a user does, on files the tests make in a fresh folder.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace clitest {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// A temporary folder, removed with everything in it at the end of the test.
class CScratchFolder {
 public:
  CScratchFolder();
  ~CScratchFolder();
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;

  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

// Runs the bandreject program built beside the tests with args; stdout and stderr are kept.
RunResult RunBandreject(const std::vector<std::string>& args, const CScratchFolder& folder);

// Planar float samples, one vector per channel.
using Channels = std::vector<std::vector<float>>;

struct SoundData {
  int format = 0;
  int sampleRate = 0;
  Channels channels;
  int64_t Frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// Deterministic test content: noise plus a tone per channel, peaks near 0.7.
Channels MakeSignal(int channelCount, int64_t frames, uint32_t seed);

// Writes data to path in data.format; fails the test when libsndfile cannot.
void WriteSound(const std::string& path, const SoundData& data);
// Reads the whole file as float; fails the test when it cannot.
SoundData ReadSound(const std::string& path);

// What the library itself makes of samples: one stream, opened on the format and processed in
// one ProcessStream call, with the given settings.
Channels FilterDirectly(Channels samples, int sampleRate, double gain, int32_t center,
                        int32_t bandwidth);

// Amplitude of the frequency component at hz in samples[from..], by Goertzel's method.
double ToneAmplitude(const std::vector<float>& samples, int sampleRate, double hz,
                     std::size_t from);

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

}  // namespace clitest

namespace clitest {

// Starts the bandreject program without waiting for it; its output goes to the folder's
// .stdout and .stderr files. A fileSizeLimit above 0 caps the size of every file it writes, as
// a full disk would.
int StartBandreject(const std::vector<std::string>& args, const CScratchFolder& folder,
                    long fileSizeLimit = 0);
// The bandreject program built beside the tests.
std::string BandrejectProgram();
// Starts args[0] with args, its output thrown away, without waiting for it.
int StartQuietly(const std::vector<std::string>& args);
// Waits for a program StartBandreject started.
RunResult FinishBandreject(int pid, const CScratchFolder& folder);

// Runs script with /bin/sh in folder, "bandreject" (or "$BANDREJECT", for commands that run
// others) standing for the program built beside the tests; stdout and stderr are kept as
// RunBandreject keeps them.
RunResult RunShell(const std::string& script, const CScratchFolder& folder);

}  // namespace clitest
