/*
 * The harness forks the bandreject program, or a shell script that calls it, with its output sent
 * to two files in a scratch folder, then waits for it and turns those files and the wait status
 * into a RunResult. Starting and finishing are separate steps, so a test can act while the program
 * runs. The remaining helpers make a repeatable signal, carry it to and from sound files through
 * libsndfile, run it through the library in this process for comparison, and measure how much of
 * one frequency is left.
 */
#include "tests/host/CliHarness.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/loader/DynamicLibrary.h"
#include "tests/effects/Signals.h"
#include "tests/support/PluginApi.h"

namespace clitest {

CScratchFolder::CScratchFolder() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp overwrites the X's in place, so pattern holds the real folder name afterwards.
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/bandreject-cli-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch folder";
  path_ = pattern;
}

CScratchFolder::~CScratchFolder() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> CScratchFolder::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order; sorting lets tests compare the list with a literal
  // one.
  std::sort(names.begin(), names.end());
  return names;
}

std::string BandrejectProgram() { return platform::ExecutableDirectory() + "/bandreject"; }

int StartQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which stay alive until execv has copied them.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers inherited from the
    // test process, which would otherwise run or be flushed twice.
    _exit(127);
  }
  return child;
}

int StartBandreject(const std::vector<std::string>& args, const CScratchFolder& folder,
                    long fileSizeLimit) {
  const std::string program = BandrejectProgram();
  const std::string outPath = folder.Path(".stdout"), errPath = folder.Path(".stderr");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Ignored signals and resource limits both survive execv, and setting them in the child leaves
    // the test process unlimited. The limit is in bytes and also applies to the .stdout and
    // .stderr files.
    if (fileSizeLimit > 0) {
      // Writes beyond the limit then fail with EFBIG instead of ending the program.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

// The folder must be the one the program was started with. The two output names are fixed, so
// programs running at the same time need separate folders.
RunResult FinishBandreject(int pid, const CScratchFolder& folder) {
  RunResult result;
  int status = 0;
  // Waiting comes first so that the output files are complete when read. An exit code of 2 gives
  // status 2; an end by SIGKILL (9) gives 137.
  waitpid(pid, &status, 0);
  // As a shell reports it: 128 plus the signal that ended the program.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadText(folder.Path(".stdout"));
  result.err = ReadText(folder.Path(".stderr"));
  // Removing the captures keeps them out of a later List().
  unlink(folder.Path(".stdout").c_str());
  unlink(folder.Path(".stderr").c_str());
  return result;
}

RunResult RunBandreject(const std::vector<std::string>& args, const CScratchFolder& folder) {
  return FinishBandreject(StartBandreject(args, folder), folder);
}

RunResult RunShell(const std::string& script, const CScratchFolder& folder) {
  const std::string program = platform::ExecutableDirectory() + "/bandreject";
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(folder.Path(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(folder.Path(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // A shell started elsewhere would resolve the script's relative paths wrongly, so this stops
    // with 126 instead.
    if (chdir(folder.Path("").c_str()) != 0) _exit(126);
    // A shell function stands in for the program, and the quoted "$@" keeps arguments with spaces
    // whole.
    const std::string body =
        "BANDREJECT='" + program + "'\nbandreject() { \"$BANDREJECT\" \"$@\"; }\n" + script;
    execl("/bin/sh", "sh", "-c", body.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return FinishBandreject(child, folder);
}

Channels MakeSignal(int channelCount, int64_t frames, uint32_t seed) {
  Channels channels(static_cast<std::size_t>(channelCount),
                    std::vector<float>(static_cast<std::size_t>(frames)));
  // The generator's state runs on from one channel to the next, so channels differ in noise as
  // well as in tone (700 Hz, 850 Hz and so on).
  uint32_t state = seed;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const double hz = 700.0 + 150.0 * static_cast<double>(c);
    for (std::size_t i = 0; i < channels[c].size(); ++i) {
      state = state * 1664525u + 1013904223u;
      // The top 24 bits divided by 2^24 lie in [0, 1), so noise lies in [-0.5, 0.5) and a sample
      // stays within 0.2 + 0.3 = 0.5. The tone's pitch assumes 44100 Hz; played at 22050 Hz, 700
      // becomes 350.
      const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
      const double tone = std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(i) / 44100.0);
      channels[c][i] = static_cast<float>(0.4 * noise + 0.3 * tone);
    }
  }
  return channels;
}

void WriteSound(const std::string& path, const SoundData& data) {
  SF_INFO info{};
  info.format = data.format;
  info.channels = static_cast<int>(data.channels.size());
  info.samplerate = data.sampleRate;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  // The first channel sets the frame count, so the others must be at least as long.
  const auto count = static_cast<std::size_t>(data.Frames());
  std::vector<float> interleaved(count * data.channels.size());
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t c = 0; c < data.channels.size(); ++c) {
      interleaved[i * data.channels.size() + c] = data.channels[c][i];
    }
  }
  // With an integer format, samples beyond full scale are held at the limit instead of wrapping
  // round.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  EXPECT_EQ(sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(count)),
            static_cast<sf_count_t>(count));
  sf_close(file);
}

SoundData ReadSound(const std::string& path) {
  SoundData data;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  // EXPECT does not leave the function, so a failed open returns empty data here.
  if (file == nullptr) return data;
  data.format = info.format;
  data.sampleRate = info.samplerate;
  data.channels.assign(static_cast<std::size_t>(info.channels), {});
  std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
    for (sf_count_t i = 0; i < got; ++i) {
      for (std::size_t c = 0; c < data.channels.size(); ++c) {
        data.channels[c].push_back(chunk[static_cast<std::size_t>(i) * data.channels.size() + c]);
      }
    }
    // A short read marks the end; a file of exactly 4096 frames takes a second read that returns
    // 0.
    if (got < 4096) break;
  }
  sf_close(file);
  return data;
}

namespace {
int32_t BANDREJECT_CALL DeliverAll(void*, StreamBuffer* block) { return block->sampleCount; }
}  // namespace

Channels FilterDirectly(Channels samples, int sampleRate, double gain, int32_t center,
                        int32_t bandwidth) {
  const PluginApi& api = PluginApi::Get();
  SettingsPtr settings = MakeSettings(gain, center, bandwidth);
  api.SetStreamCallBack(DeliverAll, nullptr, settings.get());
  const StreamFormat format =
      MakeFormat(static_cast<uint16_t>(samples.size()), static_cast<uint32_t>(sampleRate));
  api.OpenStream(settings.get(), &format);
  // The buffer is laid over this function's own copy, which receives the output and is returned;
  // the caller's samples stay as they were.
  BufferOver buffer(samples);
  api.ProcessStream(&buffer.record, settings.get());
  api.CloseStream(settings.get());
  return samples;
}

// Requires from to be below samples.size(), as the result is divided by the number of samples
// measured.
double ToneAmplitude(const std::vector<float>& samples, int sampleRate, double hz,
                     std::size_t from) {
  const double w = 2.0 * 3.141592653589793 * hz / sampleRate;
  double s1 = 0.0, s2 = 0.0;
  for (std::size_t i = from; i < samples.size(); ++i) {
    const double s0 = samples[i] + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
  // A sine of amplitude A over N samples gives a magnitude near A * N / 2: 0.3 over 44100 samples
  // gives 6615, scaled back to 0.3. Rounding can push a power near zero below it, hence the max
  // before the root.
  return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size() - from);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace clitest
