// The progress display: drawn on standard error only when it is a terminal, and cleared away at
// the end.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DynamicLibrary.h"
#include "tests/host/cli/CliHarness.h"

namespace clitest {
namespace {

// Runs the program with standard output and error on a pseudo-terminal 100 columns wide and
// returns what it wrote there, and the exit status.
std::string RunOnTerminal(const std::vector<std::string>& args, int& status) {
  const std::string program = platform::ExecutableDirectory() + "/bandreject";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 100;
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

}  // namespace
}  // namespace clitest
