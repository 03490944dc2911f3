// Where bandreject writes: through symbolic links, over files that keep their mode and owner,
// not over files the user may not write, and past the leftovers of runs that have gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/loader/DynamicLibrary.h"
#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

// The program and the libraries beside it, copied into a new folder dir that every user may
// enter: another user runs the copy, since the build tree may lie in a folder only its owner
// may enter (a home folder, a mkdtemp one). Returns the copy of the program.
std::string ProgramCopyForEveryone(const std::string& dir) {
  namespace fs = std::filesystem;
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  for (const auto& entry : fs::directory_iterator(platform::ExecutableDirectory())) {
    const std::string name = entry.path().filename().string();
    if (name == "bandreject" || (name.rfind("lib", 0) == 0 && entry.path().extension() == ".so")) {
      fs::copy_file(entry.path(), dir + "/" + name);  // with the file's mode
    }
  }
  return dir + "/bandreject";
}

class OutputPath : public testing::Test {
 protected:
  void SetUp() override {
    WriteSound(folder.Path("in.wav"),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, MakeSignal(1, 3000, 1)});
  }
  RunResult Process(const std::string& output) {
    return RunBandreject({"process", folder.Path("in.wav"), folder.Path(output)}, folder);
  }
  CScratchFolder folder;
};

TEST_F(OutputPath, ASymbolicLinkIsWrittenThroughAndStays) {
  mkdir(folder.Path("takes").c_str(), 0777);
  WriteText(folder.Path("takes/real.wav"), "an earlier result");
  ASSERT_EQ(symlink("takes/real.wav", folder.Path("link.wav").c_str()), 0);
  ASSERT_EQ(symlink("nowhere-yet.wav", folder.Path("takes/dangling.wav").c_str()), 0);
  ASSERT_EQ(symlink(folder.Path("takes/dangling.wav").c_str(), folder.Path("chain.wav").c_str()),
            0);
  for (const char* link : {"link.wav", "chain.wav"}) {
    SCOPED_TRACE(link);
    const RunResult run = Process(link);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(lstat(folder.Path(link).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadSound(folder.Path(link)).Frames(), 3000);
  }
  EXPECT_EQ(ReadSound(folder.Path("takes/real.wav")).Frames(), 3000);
  EXPECT_EQ(ReadSound(folder.Path("takes/nowhere-yet.wav")).Frames(), 3000);
  EXPECT_EQ(folder.List(), (std::vector<std::string>{"chain.wav", "in.wav", "link.wav", "takes"}));
}

TEST_F(OutputPath, AnExistingOutputKeepsItsModeAndOwner) {
  // This user's own file and, as root, another user's, under a umask that narrows the mode a
  // new file is made with.
  const bool root = geteuid() == 0;
  for (const bool givenAway : {false, true}) {
    if (givenAway && !root) continue;  // only root may give a file away
    SCOPED_TRACE(givenAway ? "another user's" : "this user's");
    WriteText(folder.Path("out.wav"), "an earlier result");
    chmod(folder.Path("out.wav").c_str(), 0640);
    if (givenAway) {
      ASSERT_EQ(chown(folder.Path("out.wav").c_str(), 65534, 65534), 0);
    }
    const RunResult run = RunShell("umask 077; \"$BANDREJECT\" process in.wav out.wav", folder);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(stat(folder.Path("out.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_uid, givenAway ? 65534u : geteuid());
    EXPECT_EQ(status.st_gid, givenAway ? 65534u : getegid());
    EXPECT_EQ(ReadSound(folder.Path("out.wav")).Frames(), 3000);
  }
}

TEST_F(OutputPath, ADeviceOrANamedPipeIsWrittenWhereItIs) {
  // A rename over them replaced a FIFO, and as root /dev/null itself, with a plain file.
  // The FIFO's reader is this test: the whole output fits in the pipe's buffer.
  ASSERT_EQ(mkfifo(folder.Path("stream.au").c_str(), 0644), 0);
  const int reader = open(folder.Path("stream.au").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunResult run = Process("stream.au");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string got(65536, '\0');
  const ssize_t length = read(reader, got.data(), got.size());
  close(reader);
  got.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  WriteText(folder.Path("got.au"), got);
  struct stat status {};
  ASSERT_EQ(lstat(folder.Path("stream.au").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(ReadSound(folder.Path("got.au")).Frames(), 3000);

  run = RunShell("\"$BANDREJECT\" process -q -t au in.wav /dev/stdout | cat > piped.au", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadSound(folder.Path("piped.au")).Frames(), 3000);

  if (geteuid() == 0) {  // only root makes device nodes: one of its own, as /dev/null is
    ASSERT_EQ(mknod(folder.Path("null.wav").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    run = Process("null.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(lstat(folder.Path("null.wav").c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    // A disk is not written over: a node of its own for a loop device, never opened.
    ASSERT_EQ(mknod(folder.Path("disk.wav").c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
    run = Process("disk.wav");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("disk.wav: is a block device"), std::string::npos) << run.err;
  }
}

TEST_F(OutputPath, AnOutputTheUserMayNotWriteIsRefusedAndKept) {
  // In a folder the user may write, so that a rename could replace the file.
  chmod(folder.Path("").c_str(), 0777);
  chmod(folder.Path("in.wav").c_str(), 0644);
  WriteText(folder.Path("out.wav"), "an earlier result");
  chmod(folder.Path("out.wav").c_str(), 0444);
  // Root may write any file: run as nobody then (setpriv is util-linux's), a copy of the
  // program nobody can reach.
  const bool root = geteuid() == 0;
  const std::string user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string program = root ? ProgramCopyForEveryone(folder.Path("bin")) : "$BANDREJECT";
  const RunResult run = RunShell(user + "\"" + program + "\" process in.wav out.wav", folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "bandreject: cannot write out.wav: Permission denied\n");
  EXPECT_EQ(ReadText(folder.Path("out.wav")), "an earlier result");
}

TEST_F(OutputPath, LeftoversOfRunsThatHaveGoneAreRemovedAndALiveRunsKept) {
  // A process that has ended, for a name that no running process has.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  // A live run's file: its process runs, and it holds the lock.
  const std::string live = ".out.wav." + std::to_string(getpid()) + "-7.tmp";
  const std::string stale = ".out.wav." + std::to_string(gone) + "-3.tmp";
  const std::string stalePreset = ".p.xml." + std::to_string(gone) + "-0.tmp";
  // Names of ours by the process's number alone, and a file another process holds locked.
  const std::vector<std::string> notOurs = {".out.wav.x-1.tmp",
                                            ".out.wav." + std::to_string(gone) + "-.tmp",
                                            ".out.wav." + std::to_string(gone) + "-1-2.tmp"};
  const std::string locked = ".out.wav." + std::to_string(gone) + "-4.tmp";
  for (const std::string& name : {live, stale, stalePreset, locked,
                                  std::string(".other.wav." + std::to_string(gone) + "-1.tmp")}) {
    WriteText(folder.Path(name), "partial");
  }
  for (const std::string& name : notOurs) WriteText(folder.Path(name), "partial");
  const int lock = open(folder.Path(locked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const RunResult run = Process("out.wav");
  close(lock);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> left = folder.List();
  EXPECT_EQ(std::count(left.begin(), left.end(), stale), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), live), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), locked), 1);
  for (const std::string& name : notOurs) {
    EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name;
  }
  EXPECT_EQ(std::count(left.begin(), left.end(), ".other.wav." + std::to_string(gone) + "-1.tmp"),
            1);  // another output's
  // A preset save clears its own file's leftovers.
  const RunResult save = RunBandreject(
      {"preset", "save", "--center", "300", "--preset", folder.Path("p.xml")}, folder);
  ASSERT_EQ(save.status, 0) << save.err;
  const std::vector<std::string> after = folder.List();
  EXPECT_EQ(std::count(after.begin(), after.end(), stalePreset), 0);
}

TEST_F(OutputPath, WhatIsNotAPlainFileOfOursBesideTheOutputIsLeftAlone) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string pid = std::to_string(gone);
  // Named as leftovers of a run that has gone, beside a sound output and an XML preset: a
  // named pipe (which an open for reading would wait on for ever), a folder, and, as root
  // can make one, a file of another user.
  const std::vector<std::string> planted = {
      ".out.wav." + pid + "-0.tmp", ".out.wav." + pid + "-1.tmp", ".out.wav." + pid + "-2.tmp",
      ".p.xml." + pid + "-0.tmp", ".p.xml." + pid + "-1.tmp"};
  ASSERT_EQ(mkfifo(folder.Path(planted[0]).c_str(), 0666), 0);
  ASSERT_EQ(mkdir(folder.Path(planted[1]).c_str(), 0777), 0);
  WriteText(folder.Path(planted[2]), "another user's");
  ASSERT_EQ(mkfifo(folder.Path(planted[3]).c_str(), 0666), 0);
  ASSERT_EQ(mkdir(folder.Path(planted[4]).c_str(), 0777), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(folder.Path(planted[2]).c_str(), 65534, 65534), 0);
  }
  const RunResult run = RunShell(
      "timeout 20 \"$BANDREJECT\" process in.wav out.wav && "
      "timeout 20 \"$BANDREJECT\" preset save --center 300 --preset p.xml",
      folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadSound(folder.Path("out.wav")).Frames(), 3000);
  const std::vector<std::string> left = folder.List();
  for (const std::string& name : planted) {
    if (name == planted[2] && !root) continue;  // this user's own: a leftover it may remove
    EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name;
  }
}

TEST_F(OutputPath, TheTemporaryOutputIsMadeWithTheModeItEndsWith) {
  // A mode set after the file was made would leave a moment in which others may open a
  // private output; with that later change refused, the mode is the one it was made with.
  if (RunShell("strace -f -o /dev/null true", folder).status != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  for (const mode_t mode : {0600u, 0640u, 0664u}) {
    SCOPED_TRACE(mode);
    WriteText(folder.Path("out.wav"), "an earlier result");
    chmod(folder.Path("out.wav").c_str(), mode);
    const RunResult run = RunShell(
        // LeakSanitizer cannot run under a tracer.
        "umask 022; ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
        "strace -f -o /dev/null -e inject=fchmod:error=EPERM "
        "\"$BANDREJECT\" process in.wav out.wav",
        folder);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(stat(folder.Path("out.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode & ~022u);
  }
}

}  // namespace
}  // namespace clitest
