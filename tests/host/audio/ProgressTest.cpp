// The progress display: drawn on standard error only when it is a terminal, and cleared away at
// the end.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "host/audio/Progress.h"
#include "platform/loader/DynamicLibrary.h"
#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

// Runs the program with standard output and error on a pseudo-terminal columns wide and
// returns what it wrote there, and the exit status.
std::string RunOnTerminal(const std::vector<std::string>& args, int& status,
                          unsigned short columns = 100) {
  const std::string program = platform::ExecutableDirectory() + "/bandreject";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = columns;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("TERM", "xterm", 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  std::string output;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(terminal, chunk, sizeof chunk);
    if (n <= 0) break;  // EIO once the program has gone
    output.append(chunk, static_cast<std::size_t>(n));
  }
  close(terminal);
  int wait = 0;
  waitpid(child, &wait, 0);
  status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return output;
}

TEST(Progress, BarsOnATerminalClearedAtTheEndAndNoneWhenQuiet) {
  CScratchFolder folder;
  mkdir(folder.Path("out").c_str(), 0777);
  for (const char* name : {"a.wav", "b.wav"}) {
    WriteSound(folder.Path(name),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 20000, 1)});
  }
  int status = -1;
  const std::string shown = RunOnTerminal({"process", "-j", "1", "--out-dir", folder.Path("out"),
                                           folder.Path("a.wav"), folder.Path("b.wav")},
                                          status);
  EXPECT_EQ(status, 0) << shown;
  // How far the files had got when the bars were first drawn depends on the machine's load.
  EXPECT_NE(shown.find(" of 2 files"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" left"), std::string::npos) << shown;
  // The last thing written moves up over the bars and clears them.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "\x1b[J") << shown;
  EXPECT_EQ(ReadSound(folder.Path("out/b.wav")).Frames(), 20000);

  const std::string quiet = RunOnTerminal({"process", "-q", "--out-dir", folder.Path("out"),
                                           folder.Path("a.wav"), folder.Path("b.wav")},
                                          status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(quiet, "");
}

// The seconds to do are counted before any file is read, but not in a named pipe, which can be
// read once only.
TEST(Progress, ANamedPipeAmongTheInputsIsReadOnce) {
  CScratchFolder folder;
  mkdir(folder.Path("out").c_str(), 0777);
  WriteSound(folder.Path("a.wav"),
             {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 20000, 1)});
  ASSERT_EQ(mkfifo(folder.Path("pipe.wav").c_str(), 0600), 0);
  ASSERT_EQ(std::system(
                ("cat " + folder.Path("a.wav") + " > " + folder.Path("pipe.wav") + " 2>/dev/null &")
                    .c_str()),
            0);
  int status = -1;
  const std::string shown = RunOnTerminal({"process", "-j", "1", "--out-dir", folder.Path("out"),
                                           folder.Path("pipe.wav"), folder.Path("a.wav")},
                                          status);
  EXPECT_EQ(status, 0) << shown;
  EXPECT_EQ(ReadSound(folder.Path("out/pipe.wav")).Frames(), 20000);
}

// The lines drawn between the terminal's control sequences.
std::vector<std::string> DrawnLines(const std::string& shown) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\x1b') {  // CSI: up to its final letter
      while (i < shown.size() && !std::isalpha(static_cast<unsigned char>(shown[i + 1]))) ++i;
      ++i;
      continue;
    }
    if (shown[i] == '\r' || shown[i] == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
      continue;
    }
    line += shown[i];
  }
  return lines;
}

bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(Progress, LinesFitEveryWidthAndNarrowTerminalsGetOneShortLine) {
  cli::CProgress::Bar file{"a-rather-long-name-of-a-take-from-the-field-recorder.wav", 0.42, 12.5,
                           65, true};
  cli::CProgress::Bar all{"all: 3 of 10 files", 0.3, 40.0, 4000, true};
  cli::CProgress::Bar stream{"standard input", 0, 3.0, -1, false};
  // A list's overall bar counts files.
  cli::CProgress::Bar listed{"all: 3000 of 10000 files", 0.3, 812.5, 8, true, " files/s"};
  for (const auto& overall : {all, listed}) {
    for (int columns : {300, 100, 80, 61, 60, 59, 40, 30, 20, 10, 3, 1}) {
      SCOPED_TRACE(columns);
      const auto lines = cli::CProgress::Lines({file, stream, overall}, columns);
      ASSERT_EQ(lines.size(), columns < cli::CProgress::kNarrowColumns ? 1u : 3u);
      for (const auto& line : lines) EXPECT_LT(static_cast<int>(line.size()), columns) << line;
      if (columns >= 40) {
        EXPECT_NE(lines.back().find("30%"), std::string::npos) << lines.back();  // the overall bar
        EXPECT_NE(lines.back().find("left"), std::string::npos) << lines.back();
      }
    }
  }
  EXPECT_EQ(cli::CProgress::Lines({listed}, 50),
            std::vector<std::string>{"...00 of 10000 files 30% 812.5 files/s 0:08 left"});
  EXPECT_EQ(cli::CProgress::Lines({file}, 40),
            std::vector<std::string>{"...eld-recorder.wav 42% 12.5x 1:05 left"});
  // Cut from the front at any width, a name of accents and ideographs keeps whole characters.
  const cli::CProgress::Bar named{
      "prise-de-son-\xC3\xA9t\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E-take.wav", 0.5, 2.0, 10,
      true};
  for (int columns = 1; columns <= 100; ++columns) {
    for (const auto& line : cli::CProgress::Lines({named}, columns)) {
      EXPECT_TRUE(IsUtf8(line)) << columns << ": " << line;
    }
  }
  // A cut inside a character starts at the next one, not further on.
  EXPECT_EQ(cli::CProgress::Lines({named}, 37),
            std::vector<std::string>{"...\xE8\xAA\x9E-take.wav 50% 2.0x 0:10 left"});
}

TEST(Progress, AListsBatchIsCountedInFiles) {
  CScratchFolder folder;
  std::string list;
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
    WriteSound(folder.Path(name),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 200000, 1)});
    list += folder.Path(name) + "\n";
  }
  WriteText(folder.Path("list"), list);
  int status = -1;
  const std::string shown = RunOnTerminal(
      {"process", "-j", "1", "--out-dir", folder.Path("out"), "--files-from", folder.Path("list")},
      status);
  EXPECT_EQ(status, 0) << shown;
  const auto lines = DrawnLines(shown);
  const auto overall = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find(" of 3 files") != std::string::npos;
  });
  ASSERT_NE(overall, lines.end()) << shown;
  EXPECT_NE(overall->find(" files/s "), std::string::npos) << *overall;
  EXPECT_NE(overall->find(" left"), std::string::npos) << *overall;
}

TEST(Progress, ANarrowTerminalGetsOneLineThatNeverWraps) {
  CScratchFolder folder;
  mkdir(folder.Path("out").c_str(), 0777);
  for (const char* name : {"a.wav", "b.wav"}) {
    WriteSound(folder.Path(name),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(2, 200000, 1)});
  }
  int status = -1;
  const std::string shown = RunOnTerminal({"process", "-j", "1", "--out-dir", folder.Path("out"),
                                           folder.Path("a.wav"), folder.Path("b.wav")},
                                          status, 40);
  EXPECT_EQ(status, 0) << shown;
  const auto lines = DrawnLines(shown);
  ASSERT_FALSE(lines.empty()) << shown;
  for (const auto& line : lines) {
    EXPECT_LT(line.size(), 40u) << line;
    EXPECT_NE(line.find(" of 2 files"), std::string::npos) << line;  // the overall bar alone
  }
  // Each redraw moves up one row only.
  EXPECT_EQ(shown.find("\x1b[2F"), std::string::npos) << shown;
}

}  // namespace
}  // namespace clitest
