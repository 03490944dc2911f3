// Presets saved by many processes at once to one INI file and one registry hive, and by a
// process killed at random moments while it saves.
//
// Linux only, and a test of this library's own INI and registry layers: every change is one
// locked, atomic rewrite of the file. The Windows functions make no such promise (the INI
// functions rewrite the file in place, without a lock shared with other processes), so there is
// nothing of ours to hold them to.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "RegistryHive.h"
#include "tests/support/PluginApi.h"
#include "tests/support/Scratch.h"

namespace {

const PluginApi& Api() { return PluginApi::Get(); }

// One save's four stored values, each telling who saved it: DryOut and Volume2 (stored as the
// gain's 1/32767 steps) the save's number and the process, CutOffFreq and BandWidth both.
struct CStored {
  uint32_t dryOut;
  uint32_t volume2;
  int32_t cutOffFreq;
  int32_t bandWidth;
  bool operator==(const CStored& other) const {
    return dryOut == other.dryOut && volume2 == other.volume2 && cutOffFreq == other.cutOffFreq &&
           bandWidth == other.bandWidth;
  }
};

CStored Written(int process, int save) {
  const int32_t tag = process * 100000 + save;
  return {static_cast<uint32_t>(save), static_cast<uint32_t>(process), tag, -tag};
}

PluginSettings Record(const CStored& stored) {
  PluginSettings settings{};
  // Half a step above the stored value, as a load makes it, so the save truncates back to it.
  settings.dryOut = (stored.dryOut + 0.5) / 32767.0;
  settings.volume2 = (stored.volume2 + 0.5) / 32767.0;
  settings.cutOffFreq = stored.cutOffFreq;
  settings.bandWidth = stored.bandWidth;
  return settings;
}

// The values stored at one place, read back through the library; missing ones keep their
// defaults (32767, 32767, 1000, 400), which no writer here uses.
CStored Load(const PluginChar* fileName, const PluginChar* key, HKEY root) {
  PluginSettings* settings = nullptr;
  EXPECT_EQ(Api().Initialize(fileName, key, root, &settings), 1);
  if (settings == nullptr) return {};
  const CStored stored{static_cast<uint32_t>(static_cast<int64_t>(settings->dryOut * 32767.0)),
                       static_cast<uint32_t>(static_cast<int64_t>(settings->volume2 * 32767.0)),
                       settings->cutOffFreq, settings->bandWidth};
  Api().Free(settings);
  return stored;
}

class CPlaces {
 public:
  explicit CPlaces(const CScratch& scratch)
      : scratch_(scratch), iniFile_(scratch.File("presets.ini")) {}

  const PluginChar* IniFile() const { return iniFile_.c_str(); }
  TestWideString Section(const std::string& name) const { return Wide(name.c_str()); }
  TestWideString Key(const std::string& name) const {
    return scratch_.Key() + Wide(("\\" + name).c_str());
  }
  HKEY Root() const { return scratch_.Root(); }

  bool Save(const std::string& name, const CStored& stored) const {
    const PluginSettings settings = Record(stored);
    const bool ini = Api().SavePreset(IniFile(), Section(name).c_str(), nullptr, &settings) == 1;
    const bool registry = Api().SavePreset(nullptr, Key(name).c_str(), Root(), &settings) == 1;
    return ini && registry;
  }
  CStored LoadIni(const std::string& name) const {
    return Load(IniFile(), Section(name).c_str(), nullptr);
  }
  CStored LoadRegistry(const std::string& name) const {
    return Load(nullptr, Key(name).c_str(), Root());
  }

 private:
  const CScratch& scratch_;
  TestWideString iniFile_;
};

// Presets that are in both files before the load starts, and a comment line of the INI file.
constexpr int kEarlierPresets = 10;
const char kComment[] = "; presets of an earlier session";

void SaveEarlierPresets(const CScratch& scratch, const CPlaces& places) {
  scratch.Write("presets.ini", std::string(kComment) + "\n");
  for (int i = 0; i < kEarlierPresets; ++i) {
    ASSERT_TRUE(places.Save("Earlier" + std::to_string(i), Written(99, i)));
  }
}

// What must hold afterwards whatever happened meanwhile: both files whole, the earlier presets
// and the comment unchanged, and once another save has run, no temporary file left beside them.
// Returns the damage found.
enum class Leftovers { kAllowed, kRemoved };
int CheckFilesWhole(const CScratch& scratch, const CPlaces& places, Leftovers leftovers) {
  int damaged = 0;
  platform::CRegistryHive hive;
  if (!hive.Parse(scratch.Read("registry"))) {
    ADD_FAILURE() << "the hive does not parse";
    ++damaged;
  }
  if (scratch.Read("presets.ini").rfind(kComment, 0) != 0) {
    ADD_FAILURE() << "the INI file's first line changed";
    ++damaged;
  }
  for (int i = 0; i < kEarlierPresets; ++i) {
    const std::string name = "Earlier" + std::to_string(i);
    if (!(places.LoadIni(name) == Written(99, i))) {
      ADD_FAILURE() << name << " in the INI file";
      ++damaged;
    }
    if (!(places.LoadRegistry(name) == Written(99, i))) {
      ADD_FAILURE() << name << " in the hive";
      ++damaged;
    }
  }
  if (leftovers == Leftovers::kAllowed) return damaged;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path(""))) {
    const std::string file = entry.path().filename().string();
    if (file != "presets.ini" && file != "registry") {
      ADD_FAILURE() << "left behind: " << file;
      ++damaged;
    }
  }
  return damaged;
}

int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return status;
}

TEST(PresetStorageLoad, ProcessesSavingAtOnceLoseNothing) {
  constexpr int kProcesses = 8;
  constexpr int kSaves = 200;
  constexpr int kSharedEvery = 10;  // every tenth save also goes to the shared preset
  CScratch scratch;
  const CPlaces places(scratch);
  SaveEarlierPresets(scratch, places);

  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int s = 0; s < kSaves; ++s) {
        ok = places.Save("Process" + std::to_string(p), Written(p, s)) && ok;
        if (s % kSharedEvery == 0) ok = places.Save("Shared", Written(p, s)) && ok;
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    const int status = WaitFor(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }

  int damaged = CheckFilesWhole(scratch, places, Leftovers::kRemoved);
  for (int p = 0; p < kProcesses; ++p) {
    const std::string name = "Process" + std::to_string(p);
    const CStored last = Written(p, kSaves - 1);
    if (!(places.LoadIni(name) == last)) ++damaged, ADD_FAILURE() << name << " in the INI file";
    if (!(places.LoadRegistry(name) == last)) ++damaged, ADD_FAILURE() << name << " in the hive";
  }
  // A save is one rewrite, so the shared preset holds all four values of one save.
  for (const CStored& shared : {places.LoadIni("Shared"), places.LoadRegistry("Shared")}) {
    const int process = static_cast<int>(shared.volume2);
    const int save = static_cast<int>(shared.dryOut);
    const bool possible = process < kProcesses && save < kSaves && save % kSharedEvery == 0 &&
                          shared == Written(process, save);
    if (!possible) ++damaged, ADD_FAILURE() << "the shared preset holds a value nobody saved";
  }
  const int saves = kProcesses * (kSaves + kSaves / kSharedEvery) * 2;
  std::printf("%d processes: %d saves (INI and registry), %d lost or damaged\n", kProcesses, saves,
              damaged);
  EXPECT_EQ(damaged, 0);
}

TEST(PresetStorageLoad, AProcessKilledWhileSavingLosesNothingFinished) {
  constexpr int kKills = 25;
  CScratch scratch;
  const CPlaces places(scratch);
  SaveEarlierPresets(scratch, places);
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> delayMicroseconds(0, 60000);

  int saves = 0;
  int damaged = 0;
  int killedMidRewrite = 0;  // kills that left a temporary file: the rewrite was under way
  for (int kill = 0; kill < kKills; ++kill) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeEnds[0]);
      // Every finished save is reported by its number, in one write that cannot tear.
      for (int32_t s = 0;; ++s) {
        if (!places.Save("Victim", Written(kill, s))) _exit(1);
        if (write(pipeEnds[1], &s, sizeof s) != sizeof s) _exit(1);
      }
    }
    close(pipeEnds[1]);
    usleep(static_cast<useconds_t>(delayMicroseconds(random)));
    ::kill(child, SIGKILL);
    const int status = WaitFor(child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself";
    int32_t finished = -1;
    for (int32_t s; read(pipeEnds[0], &s, sizeof s) == sizeof s;) finished = s;
    close(pipeEnds[0]);
    saves += finished + 1;

    // The preset is the last finished save's, or the one under way's when its rewrite got
    // done: all four values of one save, never some of each.
    for (const CStored& victim : {places.LoadIni("Victim"), places.LoadRegistry("Victim")}) {
      const bool possible =
          victim == Written(kill, finished) || victim == Written(kill, finished + 1);
      if (finished >= 0 && !possible) {
        ++damaged;
        ADD_FAILURE() << "kill " << kill << " after save " << finished << ": the preset holds "
                      << victim.dryOut << " " << victim.cutOffFreq << " " << victim.bandWidth;
      }
    }
    // As the killed process left them, and after the next save.
    damaged += CheckFilesWhole(scratch, places, Leftovers::kAllowed);
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path(""))) {
      const std::string file = entry.path().filename().string();
      if (file != "presets.ini" && file != "registry") ++killedMidRewrite;
    }
    ASSERT_TRUE(places.Save("After", Written(98, kill)));
    damaged += CheckFilesWhole(scratch, places, Leftovers::kRemoved);
  }
  std::printf(
      "%d kills (%d in the middle of a file's rewrite), %d finished saves (INI and registry "
      "each), %d lost or damaged\n",
      kKills, killedMidRewrite, saves, damaged);
  EXPECT_EQ(damaged, 0);
}

TEST(PresetStorageLoad, ALoadDuringSavesGetsTheValuesOfOneSave) {
  constexpr int kLoads = 2000;
  CScratch scratch;
  const CPlaces places(scratch);
  // Two records that differ in every value.
  const CStored records[] = {Written(1, 500), Written(2, 2000)};
  ASSERT_TRUE(places.Save("Alternating", records[0]));
  for (const bool registry : {false, true}) {
    SCOPED_TRACE(registry ? "registry" : "INI file");
    std::atomic<bool> done{false};
    std::atomic<int> failedSaves{0};
    std::thread writer([&] {
      for (int s = 0; !done.load(); ++s) {
        const PluginSettings settings = Record(records[s % 2]);
        const int saved =
            registry ? Api().SavePreset(nullptr, places.Key("Alternating").c_str(), places.Root(),
                                        &settings)
                     : Api().SavePreset(places.IniFile(), places.Section("Alternating").c_str(),
                                        nullptr, &settings);
        if (saved != 1) ++failedSaves;
      }
    });
    int mixed = 0;
    for (int l = 0; l < kLoads; ++l) {
      const CStored loaded =
          registry ? places.LoadRegistry("Alternating") : places.LoadIni("Alternating");
      if (!(loaded == records[0]) && !(loaded == records[1])) ++mixed;
    }
    done = true;
    writer.join();
    EXPECT_EQ(failedSaves.load(), 0);
    EXPECT_EQ(mixed, 0) << "of " << kLoads << " loads";
  }
}

// A save to a key that is not there yet makes it with its values in one rewrite of the hive:
// killed at any moment, it leaves either no key or one with all the values, never an empty key.
TEST(PresetStorageLoad, ASaveToANewRegistryKeyIsOneRewrite) {
  CScratch scratch;
  const CPlaces places(scratch);
  ASSERT_TRUE(places.Save("First", Written(3, 1)));  // the hive's file is there
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // Each rewrite writes a temporary file of its own beside the hive (a name that inotify, unlike
  // the hive's own, never merges with the one before).
  ASSERT_GE(inotify_add_watch(watch, scratch.Path("").c_str(), IN_CREATE), 0);
  const PluginSettings settings = Record(Written(3, 2));
  ASSERT_EQ(Api().SavePreset(nullptr, places.Key("New\\Deeper").c_str(), places.Root(), &settings),
            1);
  int rewrites = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t length; (length = read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && std::string(event->name).rfind("registry.", 0) == 0) ++rewrites;
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  EXPECT_EQ(rewrites, 1);
  EXPECT_TRUE(places.LoadRegistry("New\\Deeper") == Written(3, 2));
}

}  // namespace
