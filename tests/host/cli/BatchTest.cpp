// process over a batch, end to end: inputs from a list, the tree kept, clashes refused, a
// stopped batch resumed, shares of a job array, and the report under processes appending at
// once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "host/CommandError.h"
#include "host/cli/commands/BatchPlan.h"
#include "tests/host/CliHarness.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

// Short mono files at relative paths under folder, each of its own content.
void MakeInputs(const CScratchFolder& folder, const std::vector<std::string>& names,
                int64_t frames = 2000) {
  // The seed starts again at 1 in a later call, so contents differ within one call only. The
  // stopped-batch test calls this twice, and its second call writes in/30.wav anew from seed 1.
  uint32_t seed = 1;
  for (const auto& name : names) {
    // Names may hold folders of their own, as in archive/1998/tape3/a.wav, which have to exist
    // before the sound is written. For a plain name the parent is the scratch folder itself, and
    // creating a folder that exists does nothing.
    fs::create_directories(fs::path(folder.Path(name)).parent_path());
    // WAV is asked for whatever the extension says, so archive/b.flac in the clash cases holds WAV
    // data too.
    WriteSound(folder.Path(name),
               {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, MakeSignal(1, frames, seed++)});
  }
}

// The plain files below folder/sub, as paths relative to it, sorted; hidden ones too.
std::vector<std::string> FilesBelow(const CScratchFolder& folder, const std::string& sub) {
  std::vector<std::string> files;
  // The iterator below throws on a folder that does not exist. A refused run creates no output
  // folder, and its cases expect an empty list, so a missing folder counts as no files.
  if (!fs::exists(folder.Path(sub))) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder.Path(sub))) {
    if (entry.is_regular_file()) {
      files.push_back(fs::relative(entry.path(), folder.Path(sub)).string());
    }
  }
  // Directory iteration comes in no fixed order, so the result is sorted to compare equal to
  // literal lists. The expected lists in the tables must be in sorted order too.
  std::sort(files.begin(), files.end());
  return files;
}

// Records of a CSV text, as RFC 4180 reads them: quoted fields may hold commas, quotes
// (doubled) and line breaks.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // One pass over the characters with a single state, quoted or not. Commas and line breaks end a
  // field only outside quotes. A carriage return is kept as an ordinary character, so a report
  // with CR LF line ends would fail the header check in ReadCsvReport, whose last name would carry
  // the CR.
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Two quotes inside a quoted field stand for one, so the second is skipped: "loud,
      // ""x"".wav" reads as loud, "x".wav. This has to be tested before the single quote, which
      // would end the field at the first of the pair.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\n') {
      // The line break ends the last field as well as the record, since no comma follows that
      // field. An empty last field is kept as an empty string, so the count of fields stays right.
      record.push_back(field);
      field.clear();
      records.push_back(record);
      record.clear();
    } else {
      field += c;
    }
  }
  // A text cut off inside a row leaves something in field or record. The check reports that as a
  // failure, and the unfinished row is not among the records returned.
  EXPECT_TRUE(field.empty() && record.empty()) << "the last record is not ended";
  return records;
}

// The order matters: ReadCsvReport pairs names with fields by position, so a new column has to be
// put here at the place the program writes it.
const std::vector<std::string> kHeader = {
    "input",   "output",  "status",    "reason",      "frames",     "sample_rate",    "channels",
    "seconds", "notches", "cancelled", "peak_before", "peak_after", "clipped_samples"};

// The report's rows by field name, its header checked to be the one, first and only once.
std::vector<std::map<std::string, std::string>> ReadCsvReport(const std::string& path) {
  const auto records = ParseCsv(ReadText(path));
  std::vector<std::map<std::string, std::string>> rows;
  // An empty report has no header to check and gives no rows, without a failure here. Callers that
  // need rows have to check how many they got.
  if (records.empty()) return rows;
  EXPECT_EQ(records[0], kHeader);
  for (std::size_t r = 1; r < records.size(); ++r) {
    EXPECT_EQ(records[r].size(), kHeader.size()) << "row " << r;
    EXPECT_NE(records[r], kHeader) << "a second header at row " << r;
    std::map<std::string, std::string> row;
    // Bounded by both lengths, so a short row is not read past its end. The names it lacks are
    // left out of the map, and a later at() on one of them throws.
    for (std::size_t f = 0; f < kHeader.size() && f < records[r].size(); ++f) {
      row[kHeader[f]] = records[r][f];
    }
    rows.push_back(row);
  }
  return rows;
}

// Each case writes its list, runs the command in the scratch folder and compares the status,
// standard error and the files below out/. Status 2 goes with a command refused before anything is
// written, status 1 with one input that failed while the others were still written.
TEST(Batch, ListsInEachForm) {
  // A list starting with @ or < is marked, and the loop below rewrites it before use. Lists with
  // NUL characters give their length, since a string built from the bare literal would stop at the
  // first NUL: "a.wav", NUL, "sub/b.wav", NUL is 5 + 1 + 9 + 1 = 16 characters.
  const struct {
    const char* what;
    std::string list;     // written to lists/list in the folder
    const char* options;  // besides --files-from lists/list
    int status;
    std::vector<std::string> written;  // below out/
    const char* error;                 // in standard error, when any
  } cases[] = {
      {"lines", "a.wav\nsub/b.wav\n", "", 0, {"a.wav", "b.wav"}, nullptr},
      {"no line break at the end, empty lines",
       "\n\na.wav\n\nsub/b.wav",
       "",
       0,
       {"a.wav", "b.wav"},
       nullptr},
      {"NUL-separated, a name with a line break",
       std::string("a.wav\0sub/line\nbreak.wav\0", 25),
       "-0",
       0,
       {"a.wav", "line\nbreak.wav"},
       nullptr},
      {"lines ended by CR LF", "a.wav\r\nsub/b.wav\r\n", "", 0, {"a.wav", "b.wav"}, nullptr},
      {"NUL-separated without -0",
       std::string("a.wav\0sub/b.wav\0", 16),
       "",
       2,
       {},
       "lists/list holds NUL characters: for names that each end in one, give -0"},
      {"relative to the working folder, not the list's", "sub/b.wav\n", "", 0, {"b.wav"}, nullptr},
      {"absolute", "@/a.wav\n", "", 0, {"a.wav"}, nullptr},
      {"with operands", "sub/b.wav\n", "a.wav", 0, {"a.wav", "b.wav"}, nullptr},
      {"from standard input", "<a.wav\nsub/b.wav\n", "", 0, {"a.wav", "b.wav"}, nullptr},
      {"a missing file",
       "a.wav\nmissing.wav\nsub/b.wav\n",
       "",
       1,
       {"a.wav", "b.wav"},
       "missing.wav"},
      {"a duplicate", "a.wav\nsub/b.wav\na.wav\n", "", 2, {}, "a.wav is given twice"},
      {"an empty list", "", "", 0, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that outputs of an earlier case cannot be counted in this
    // one.
    CScratchFolder folder;
    MakeInputs(folder, {"a.wav", "sub/b.wav", "sub/line\nbreak.wav"});
    fs::create_directories(folder.Path("lists"));
    std::string list = c.list;
    bool fromStandardInput = false;
    // The mark @ stands for the scratch folder, whose path is known only at run time. Both the
    // mark and the slash after it are dropped, so "@/a.wav" becomes folder.Path("") followed by
    // "a.wav", which relies on that path ending in a slash. Only the start of the text is
    // replaced, hence only the first name.
    if (!list.empty() && list[0] == '@') list = folder.Path("") + list.substr(2);
    // The mark < sends the list through standard input: the file is still written, but the command
    // gets "-" as the list's name and a shell redirection from the file.
    if (!list.empty() && list[0] == '<') {
      list = list.substr(1);
      fromStandardInput = true;
    }
    WriteText(folder.Path("lists/list"), list);
    const std::string from = fromStandardInput ? "- < lists/list" : "lists/list";
    const RunResult run = RunShell(
        std::string("bandreject process -q --out-dir out ") + c.options + " --files-from " + from,
        folder);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.error != nullptr) {
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    // Without an expected message, standard error has to be empty: under -q a successful run says
    // nothing at all.
    if (c.error == nullptr) {
      EXPECT_EQ(run.err, "");
    }
    // No case gives --relative-to, so the folders of the inputs are dropped: sub/b.wav is expected
    // as b.wav directly below out/.
    EXPECT_EQ(FilesBelow(folder, "out"), c.written);
  }
  // A list's separator without a list.
  CScratchFolder folder;
  MakeInputs(folder, {"a.wav"});
  const RunResult nul = RunShell("bandreject process -q --out-dir out -0 a.wav", folder);
  EXPECT_EQ(nul.status, 2);
  EXPECT_NE(nul.err.find("--null (-0) goes with --files-from"), std::string::npos) << nul.err;
}

// Each case passes its inputs through a list and compares what appears below clean/. The
// successful ones show how paths are normalised before the part below --relative-to is kept:
// ./archive/1999/../1998/tape3/a.wav becomes 1998/tape3/a.wav.
TEST(Batch, TheTreeKeptAndClashesRefusedBeforeAnythingIsWritten) {
  // Clashes are judged on output paths, after normalising and after --type has changed the
  // extension, so b.wav and b.flac clash once both become b.flac. The case with --shard 1/3
  // expects the whole list to be checked, not just the share this run would process.
  const struct {
    const char* what;
    std::vector<std::string> inputs;  // relative to the folder, where the command runs
    const char* options;
    int status;
    std::vector<std::string> written;  // below clean/
    const char* error;
  } cases[] = {
      {"the tree below --relative-to",
       {"archive/1998/tape3/a.wav", "archive/1999/a.wav", "archive/b.wav"},
       "--relative-to archive",
       0,
       {"1998/tape3/a.wav", "1999/a.wav", "b.wav"},
       nullptr},
      {"--relative-to given with ./ and a slash, inputs with . and ..",
       {"./archive/1999/../1998/tape3/a.wav", "archive//b.wav"},
       "--relative-to ./archive/",
       0,
       {"1998/tape3/a.wav", "b.wav"},
       nullptr},
      {"the tree with --type",
       {"archive/1998/tape3/a.wav"},
       "--relative-to archive --type flac",
       0,
       {"1998/tape3/a.flac"},
       nullptr},
      {"an input outside the folder",
       {"archive/b.wav", "other/c.wav"},
       "--relative-to archive",
       2,
       {},
       "other/c.wav is not inside"},
      {"one file named two ways",
       {"archive/b.wav", "archive/./b.wav"},
       "--relative-to archive",
       2,
       {},
       "would both be written to clean/b.wav"},
      {"two names one output with --type",
       {"archive/b.wav", "archive/b.flac"},
       "--relative-to archive --type flac",
       2,
       {},
       "would both be written to clean/b.flac"},
      {"the same name in two folders without --relative-to",
       {"archive/1998/tape3/a.wav", "archive/1999/a.wav"},
       "",
       2,
       {},
       "would both be written to clean/a.wav"},
      {"a clash outside this run's share",
       {"archive/b.wav", "archive/./b.wav", "archive/1999/a.wav"},
       "--relative-to archive --shard 1/3",
       2,
       {},
       "would both be written"},
      {"--files-from without --out-dir",
       {"archive/b.wav"},
       "--relative-to archive",
       2,
       {},
       "--files-from goes with --out-dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CScratchFolder folder;
    MakeInputs(folder, {"archive/1998/tape3/a.wav", "archive/1999/a.wav", "archive/b.wav",
                        "archive/b.flac", "other/c.wav"});
    std::string list;
    for (const auto& input : c.inputs) list += input + "\n";
    WriteText(folder.Path("list"), list);
    // The label decides the command: the case whose text holds "without --out-dir" runs without
    // that option and gets two operands instead. Rewording that label changes what is run.
    const bool outDir = std::string(c.what).find("without --out-dir") == std::string::npos;
    const RunResult run =
        RunShell(std::string("bandreject process -q ") + (outDir ? "--out-dir clean " : "") +
                     "--files-from list " + c.options + (outDir ? "" : " archive/b.wav x.wav"),
                 folder);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.error != nullptr) {
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    EXPECT_EQ(FilesBelow(folder, "clean"), c.written);
    // FilesBelow gives an empty list for a missing folder and for an empty one alike. This check
    // tells them apart: a refused command must not even have created clean.
    if (c.status == 2) {
      EXPECT_FALSE(fs::exists(folder.Path("clean")));
    }
  }
}

// Calls ShareOf directly, without running the program. For each count of shares it first records
// which share each input falls in, then shuffles the inputs and expects the same answer, since the
// tasks of an array may each see the list in another order.
TEST(Batch, ShardsTakeEveryInputOnceWhateverTheListsOrder) {
  std::vector<std::string> inputs;
  // 7 and 23 have no common factor, so i * 7 % 23 takes each value from 0 to 22 once, in a mixed
  // order: 0, 7, 14, 21, 5 and so on. The names are distinct and the starting list is not sorted.
  for (int i = 0; i < 23; ++i) inputs.push_back("take-" + std::to_string(i * 7 % 23) + ".wav");
  std::vector<std::string> shuffled = inputs;
  std::mt19937 random(5);
  // The counts run from one share to more shares than inputs. With 40 shares for 23 inputs, 23 /
  // 40 is 0, so a share holds one input or none, and an empty share is a valid result.
  for (std::size_t n : {1u, 2u, 3u, 7u, 23u, 40u}) {
    SCOPED_TRACE(n);
    std::map<std::string, std::size_t> shareOf;
    for (std::size_t k = 0; k < n; ++k) {
      const auto share = cli::ShareOf(inputs, {k, n});
      // Shares are to be even to within one input: 23 inputs in 7 shares give 23 / 7 = 3, so each
      // holds 3 or 4.
      EXPECT_LE(share.size(), inputs.size() / n + 1);
      EXPECT_GE(share.size(), inputs.size() / n);
      for (const auto& input : share) {
        // emplace does not insert an input that is already in the map, so its second value is
        // false for one taken twice. Together with the size check after the loop this shows that
        // the shares cover the inputs without overlap.
        EXPECT_TRUE(shareOf.emplace(input, k).second) << input << " in two shares";
      }
    }
    EXPECT_EQ(shareOf.size(), inputs.size());
    for (int order = 0; order < 5; ++order) {
      // Each round shuffles the result of the round before. The generator has a fixed seed, so a
      // failure can be repeated.
      std::shuffle(shuffled.begin(), shuffled.end(), random);
      for (std::size_t k = 0; k < n; ++k) {
        for (const auto& input : cli::ShareOf(shuffled, {k, n})) EXPECT_EQ(shareOf[input], k);
      }
    }
  }
  // A share is written index/count, with the index counted from 0 and below the count: 3/4 is the
  // last of four, and 4/4 is refused. The bad texts also cover a count of zero, a sign, a missing
  // part, letters and a third part.
  const struct {
    const char* text;
    std::size_t index, count;
  } good[] = {{"0/1", 0, 1}, {"3/4", 3, 4}, {"99/100", 99, 100}};
  for (const auto& c : good) {
    const cli::Shard shard = cli::ParseShard(c.text);
    EXPECT_EQ(shard.index, c.index) << c.text;
    EXPECT_EQ(shard.count, c.count) << c.text;
  }
  for (const char* bad : {"4/4", "1/0", "-1/3", "2", "a/3", "1/b", "1/", "/3", "1/2/3"}) {
    EXPECT_THROW(cli::ParseShard(bad), cli::CUsageError) << bad;
  }
}

// The shares of one array are run through the real program, one after another in a single script,
// all with the same output folder and report. The round with one share gives the same check for an
// undivided batch.
TEST(Batch, ShardRunsTogetherWriteEachInputOnce) {
  CScratchFolder folder;
  std::vector<std::string> names;
  for (int i = 0; i < 11; ++i) names.push_back("in/" + std::to_string(i) + ".wav");
  MakeInputs(folder, names);
  for (int n : {1, 4}) {
    SCOPED_TRACE(n);
    // The list in reverse for the even shares, so each task has it in another order.
    std::string forward, backward;
    for (const auto& name : names) forward += name + "\n";
    for (auto name = names.rbegin(); name != names.rend(); ++name) backward += *name + "\n";
    WriteText(folder.Path("forward"), forward);
    WriteText(folder.Path("backward"), backward);
    // Clears what the round before left, since rows are added to an existing report and would be
    // counted again.
    std::string script = "rm -rf out report.csv\n";
    for (int k = 0; k < n; ++k) {
      // A share that fails ends the script with status 1, which the assertion after the run sees.
      script +=
          "bandreject process -q --out-dir out --relative-to in --report report.csv "
          "--files-from " +
          std::string(k % 2 == 0 ? "backward" : "forward") + " --shard " + std::to_string(k) + "/" +
          std::to_string(n) + " || exit 1\n";
    }
    const RunResult run = RunShell(script, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    // A multiset keeps repeats, so an input reported by two shares makes the comparison fail; a
    // set would hide it.
    std::multiset<std::string> reported;
    for (const auto& row : ReadCsvReport(folder.Path("report.csv")))
      reported.insert(row.at("input"));
    EXPECT_EQ(reported, std::multiset<std::string>(names.begin(), names.end()));
    EXPECT_EQ(FilesBelow(folder, "out").size(), names.size());
  }
}

// A batch stopped part way, then run again with --skip-existing: the second run writes exactly
// the outputs the first did not, and every output is what one uninterrupted run writes.
TEST(Batch, AStoppedBatchRunAgainWritesExactlyTheRest) {
  // A disk too full for one file fails that file alone; a signal (SIGINT: a clean stop;
  // SIGKILL: none) comes once some outputs exist.
  const struct {
    const char* how;
    int signal;  // 0: the disk
  } stops[] = {{"a disk too full for one file", 0}, {"SIGINT", SIGINT}, {"SIGKILL", SIGKILL}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.how);
    CScratchFolder folder;
    std::vector<std::string> names;
    std::string list;
    for (int i = 0; i < 60; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "in/%02d.wav", i);
      names.push_back(name);
      list += folder.Path(name) + "\n";
    }
    // Mono 16-bit samples take 2 bytes a frame: 24000 frames are 48000 bytes, and the 400000
    // frames of in/30.wav are 800000. The limit of 200000 given to StartBandreject lies between
    // the two, so that one file alone cannot be written.
    MakeInputs(folder, names, 24000);
    // One file far larger than the others: the disk fills when its turn comes.
    MakeInputs(folder, {"in/30.wav"}, 400000);
    WriteText(folder.Path("list"), list);
    // Both runs share these arguments. --skip-existing does nothing in the first, which starts
    // with no outputs, and makes the second a resumption. --out-dir stands last because each run
    // appends its folder after it. With -j 1 files go one at a time, which leaves most still to do
    // when the signal comes.
    const std::vector<std::string> args = {"process",
                                           "-q",
                                           "-j",
                                           "1",
                                           "--hum",
                                           "50",
                                           "--files-from",
                                           folder.Path("list"),
                                           "--relative-to",
                                           folder.Path("in"),
                                           "--skip-existing",
                                           "--report",
                                           folder.Path("report.csv"),
                                           "--shard",
                                           "0/1",
                                           "--out-dir"};
    std::vector<std::string> first = args;
    first.push_back(folder.Path("out"));
    // The last argument limits how large a file the run may write, in bytes; the signal cases pass
    // 0 and need no limit.
    const int pid = StartBandreject(first, folder, stop.signal == 0 ? 200000 : 0);
    if (stop.signal != 0) {
      // Until some rows are in the report: a few files written, most not.
      for (int wait = 0; wait < 20000; ++wait) {
        const std::string report = ReadText(folder.Path("report.csv"));
        // Four line breaks are the header and three rows. The polling ends after 20000 waits of
        // half a millisecond, at least 10 seconds, and the signal is then sent whatever the report
        // holds.
        if (std::count(report.begin(), report.end(), '\n') >= 4) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      kill(pid, stop.signal);
    }
    const RunResult stopped = FinishBandreject(pid, folder);
    // Death by a signal is given as 128 plus its number, as a shell does: 130 for SIGINT and 137
    // for SIGKILL. The disk case ends with 1, the status of a run in which some file failed.
    EXPECT_EQ(stopped.status, stop.signal == 0 ? 1 : 128 + stop.signal) << stopped.err;
    std::vector<std::string> before;
    for (const auto& file : FilesBelow(folder, "out")) {
      // A killed process cannot remove the temporary file it was writing. Such files are not
      // finished outputs, and the second run must not skip their inputs.
      if (file.find(".tmp") == std::string::npos) before.push_back(file);
    }
    ASSERT_GT(before.size(), 0u);
    // With no output or with all of them, the second run would have nothing to skip or nothing to
    // write and the test would show nothing, so both ends stop it here.
    ASSERT_LT(before.size(), names.size());
    if (stop.signal == 0) {
      EXPECT_EQ(before.size(), names.size() - 1);
    }

    std::vector<std::string> again = args;
    again.push_back(folder.Path("out"));
    const RunResult resumed = RunBandreject(again, folder);
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    std::set<std::string> written, skipped;
    const auto rows = ReadCsvReport(folder.Path("report.csv"));
    // The second run's rows: the last of the report, one per input.
    ASSERT_GE(rows.size(), names.size());
    // The first run's rows stay in the same report, so only the last 60 belong to the second. The
    // assertion above also keeps this unsigned subtraction from wrapping round when rows are too
    // few.
    for (std::size_t r = rows.size() - names.size(); r < rows.size(); ++r) {
      // The list holds full paths. Taken relative to the input folder they become names such as
      // 07.wav, the same form FilesBelow gives for the outputs.
      const std::string name = fs::relative(rows[r].at("input"), folder.Path("in")).string();
      (rows[r].at("status") == "written" ? written : skipped).insert(name);
    }
    EXPECT_EQ(skipped, std::set<std::string>(before.begin(), before.end()));
    // Names are held in sets, so a repeated row would make the sum fall short of 60.
    EXPECT_EQ(written.size() + skipped.size(), names.size());

    // Every output as one run alone writes it, and no temporary file left behind.
    const RunResult whole = RunShell(
        "bandreject process -q -j 1 --hum 50 --files-from list "
        "--relative-to in --out-dir whole",
        folder);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto outputs = FilesBelow(folder, "out");
    // The names are compared without the .tmp filter used above, so a temporary file the second
    // run did not clear away shows up as an extra name.
    ASSERT_EQ(outputs, FilesBelow(folder, "whole"));
    for (const auto& file : outputs) {
      EXPECT_TRUE(ReadSound(folder.Path("out/" + file)).channels ==
                  ReadSound(folder.Path("whole/" + file)).channels)
          << file;
    }
  }
}

// One run meets the three outcomes a row can tell of here: a.wav and the loud file are written,
// bad.wav fails because it is not audio, and skip.wav is skipped. It is done once for each report
// format, then a separate run covers --cancel and another a report name with a wrong extension.
TEST(Batch, ReportRowsTellWhatWasDoneToEachInput) {
  CScratchFolder folder;
  MakeInputs(folder, {"a.wav", "skip.wav"});
  WriteText(folder.Path("bad.wav"), "not audio");
  // A tone near full scale, so that a gain of 2 clips.
  SoundData loud{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, MakeSignal(2, 3000, 9)};
  WriteSound(folder.Path("loud, \"x\".wav"), loud);
  // The peak is taken from the file read back, not from the signal made, because storing it in 16
  // bits rounds the samples and the program sees only the rounded ones.
  const SoundData read = ReadSound(folder.Path("loud, \"x\".wav"));
  float peak = 0;
  for (const auto& channel : read.channels) {
    for (float sample : channel) peak = std::max(peak, std::fabs(sample));
  }
  fs::create_directories(folder.Path("out"));
  // This output makes skip.wav a skipped input under --skip-existing. Its content does not matter,
  // only that it exists.
  WriteSound(folder.Path("out/skip.wav"), read);
  for (const char* name : {"report.csv", "report.jsonl"}) {
    SCOPED_TRACE(name);
    // The first round's outputs would make these inputs skipped in the second. In the first round
    // there is nothing to remove, which fs::remove does not treat as an error.
    fs::remove(folder.Path("out/a.wav"));
    fs::remove(folder.Path("out/loud, \"x\".wav"));
    const auto start = std::chrono::steady_clock::now();
    const RunResult run =
        RunShell(std::string("bandreject process -q -j 2 --gain 2 --notch 1000:20 --notch 2500:5 "
                             "--skip-existing --out-dir out --report ") +
                     name + " a.wav bad.wav 'loud, \"x\".wav' skip.wav",
                 folder);
    const double runSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 1) << run.err;
    if (std::string(name) == "report.csv") {
      const auto rows = ReadCsvReport(folder.Path(name));
      ASSERT_EQ(rows.size(), 4u);
      std::map<std::string, std::map<std::string, std::string>> byInput;
      // Two files are processed at once, so rows may come in either order and are looked up by
      // input instead of by position.
      for (const auto& row : rows) byInput[row.at("input")] = row;
      const auto& skip = byInput["skip.wav"];
      EXPECT_EQ(skip.at("status"), "skipped");
      EXPECT_EQ(skip.at("output"), "out/skip.wav");
      EXPECT_EQ(skip.at("frames"), "");
      const auto& bad = byInput["bad.wav"];
      EXPECT_EQ(bad.at("status"), "failed");
      EXPECT_NE(bad.at("reason").find("bad.wav"), std::string::npos) << bad.at("reason");
      EXPECT_FALSE(bad.at("seconds").empty());  // it was tried
      EXPECT_EQ(bad.at("frames"), "");
      EXPECT_EQ(skip.at("seconds"), "");
      const auto& loudRow = byInput["loud, \"x\".wav"];
      EXPECT_EQ(loudRow.at("status"), "written");
      EXPECT_EQ(loudRow.at("reason"), "");
      EXPECT_EQ(loudRow.at("frames"), "3000");
      EXPECT_EQ(loudRow.at("sample_rate"), "8000");
      EXPECT_EQ(loudRow.at("channels"), "2");
      EXPECT_EQ(loudRow.at("notches"), "1000:20 2500:5");
      EXPECT_NEAR(std::stod(loudRow.at("peak_before")), peak, 1e-5);
      // The peak after the gain is reported as it was before clipping, so it may exceed full
      // scale, 1.0.
      EXPECT_GT(std::stod(loudRow.at("peak_after")), 1.0);
      // Opening, filtering, writing and renaming the file take tens of system calls at least
      // (10 us), and less than the whole run.
      EXPECT_GT(std::stod(loudRow.at("seconds")), 1e-5);
      EXPECT_LT(std::stod(loudRow.at("seconds")), runSeconds);
      // The count the warning gives.
      const std::string said = run.err.substr(run.err.find("loud"));
      // Cuts out what stands between the first ": " and " samples". In a line such as loud,
      // "x".wav: 57 samples, the colon is at 13 and " samples" at 17, so 17 - 13 - 2 = 2
      // characters are taken from 15 on: 57.
      const std::string count =
          said.substr(said.find(": ") + 2, said.find(" samples") - said.find(": ") - 2);
      EXPECT_EQ(loudRow.at("clipped_samples"), count) << run.err;
      EXPECT_EQ(byInput["a.wav"].at("status"), "written");
    } else {
      const std::string text = ReadText(folder.Path(name));
      // Four inputs give four lines: unlike the CSV form, this one has no header.
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
      // The text is matched as a whole, so the order of the keys is checked too. Values that do
      // not apply are null here, where the CSV form leaves the field empty, and quotes in names
      // are escaped with a backslash.
      EXPECT_NE(
          text.find("{\"input\":\"loud, \\\"x\\\".wav\",\"output\":\"out/loud, \\\"x\\\".wav\","
                    "\"status\":\"written\",\"reason\":null,\"frames\":3000,"
                    "\"sample_rate\":8000,\"channels\":2,\"seconds\":"),
          std::string::npos)
          << text;
      EXPECT_NE(text.find("\"notches\":\"1000:20 2500:5\",\"cancelled\":null,\"peak_before\":"),
                std::string::npos);
      EXPECT_NE(text.find("{\"input\":\"skip.wav\",\"output\":\"out/skip.wav\",\"status\":"
                          "\"skipped\",\"reason\":\"the output exists\",\"frames\":null,"),
                std::string::npos)
          << text;
    }
  }
  // With --cancel: what was subtracted, as said on standard error, and the bank's notches, here
  // one for the first channel only.
  const RunResult cancel = RunShell(
      "bandreject process -q --hum 50 --cancel --notch 1000:20@1 --out-dir cancelled "
      "--report cancelled.csv 'loud, \"x\".wav'",
      folder);
  ASSERT_EQ(cancel.status, 0) << cancel.err;
  const auto cancelRows = ReadCsvReport(folder.Path("cancelled.csv"));
  ASSERT_EQ(cancelRows.size(), 1u);
  EXPECT_EQ(cancelRows[0].at("notches"), "1000:20@1");
  // An empty value would reduce the search below to a colon, a space and a line break, so it is
  // ruled out first.
  ASSERT_FALSE(cancelRows[0].at("cancelled").empty());
  EXPECT_NE(cancel.err.find(": " + cancelRows[0].at("cancelled") + "\n"), std::string::npos)
      << cancel.err;

  const RunResult wrongName =
      RunShell("bandreject process -q --out-dir out2 --report report.txt a.wav", folder);
  EXPECT_EQ(wrongName.status, 2);
  EXPECT_NE(wrongName.err.find("FILE.csv or FILE.jsonl"), std::string::npos) << wrongName.err;
}

// Each row is written under an exclusive lock on the report, which another process may hold.
TEST(Batch, ARowWaitsForTheReportsLock) {
  CScratchFolder folder;
  MakeInputs(folder, {"a.wav"});
  // The file has to exist for the test to open and lock it before the program starts. It is left
  // empty so that the header is still to be written.
  WriteText(folder.Path("report.csv"), "");
  const int held = open(folder.Path("report.csv").c_str(), O_RDONLY);
  // flock is advisory: it holds back only processes that ask for the lock themselves, which is
  // what this test checks. A descriptor opened for reading is enough for an exclusive lock.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const int pid = StartBandreject({"process", "-q", "--out-dir", folder.Path("out"), "--report",
                                   folder.Path("report.csv"), folder.Path("a.wav")},
                                  folder);
  // The output is written, and the row waits.
  for (int wait = 0; wait < 2000 && !fs::exists(folder.Path("out/a.wav")); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A program that ignored the lock would write its row soon after the output appears. The pause
  // gives it time to do so, and the check that follows then finds the report no longer empty; the
  // header has to wait for the lock as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ReadText(folder.Path("report.csv")), "");
  // Unlocked explicitly because a flock belongs to the open file, not to one descriptor: had a
  // child inherited it, closing this one alone would leave the lock held.
  flock(held, LOCK_UN);
  close(held);
  const RunResult run = FinishBandreject(pid, folder);
  EXPECT_EQ(run.status, 0) << run.err;
  // The report existed before the run but was empty, and it still gets its header: ReadCsvReport
  // checks the first record against it.
  EXPECT_EQ(ReadCsvReport(folder.Path("report.csv")).size(), 1u);
}

// A report that cannot take a row is told of and fails the run; what it held stays as it was,
// with no part of a row after it.
TEST(Batch, AReportThatCannotTakeARowFailsTheRunAndStaysWhole) {
  CScratchFolder folder;
  const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
  MakeInputs(folder, names, 100);
  // Rows of earlier runs, more bytes than an output of 100 frames.
  std::vector<std::string> args = {"process",          "-q",       "--out-dir",
                                   folder.Path("out"), "--report", folder.Path("report.csv")};
  for (const auto& name : names) args.push_back(folder.Path(name));
  const RunResult first = RunBandreject(args, folder);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string before = ReadText(folder.Path("report.csv"));
  // The size limit below holds for the output as well as for the report. The report must already
  // be larger than an output, so that the output fits under the limit and only the row does not.
  ASSERT_GT(before.size(), fs::file_size(folder.Path("out/b.wav")));
  // A disk that fills within the next row: the files a run writes may grow to only a few bytes
  // past the report's end.
  const int pid = StartBandreject({"process", "-q", "--out-dir", folder.Path("out2"), "--report",
                                   folder.Path("report.csv"), folder.Path("b.wav")},
                                  folder, static_cast<long>(before.size()) + 20);
  const RunResult full = FinishBandreject(pid, folder);
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write " + folder.Path("report.csv")), std::string::npos)
      << full.err;
  // Up to 20 bytes of the new row could have been written before the limit was met. The report
  // must be byte for byte what it was, so such a part has to be taken off again.
  EXPECT_EQ(ReadText(folder.Path("report.csv")), before);
  EXPECT_TRUE(fs::exists(folder.Path("out2/b.wav")));  // the file itself was written

  // The report's folder does not exist and is not created for it, so the run fails as it opens the
  // report.
  const RunResult nowhere =
      RunBandreject({"process", "-q", "--out-dir", folder.Path("out3"), "--report",
                     folder.Path("no/such/report.csv"), folder.Path("a.wav")},
                    folder);
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("cannot write"), std::string::npos) << nowhere.err;
  EXPECT_FALSE(fs::exists(folder.Path("out3/a.wav")));  // refused before any file is processed
}

// Eight processes append to one report at once, each many rows: every row lands whole, the
// header once.
TEST(Batch, ConcurrentProcessesAppendWholeRowsToOneReport) {
  // 8 processes of 40 files give 320 rows in one report, and -j 2 adds two files at a time within
  // each process.
  constexpr int kProcesses = 8;
  constexpr int kFilesEach = 40;
  for (const char* name : {"report.csv", "report.jsonl"}) {
    SCOPED_TRACE(name);
    CScratchFolder folder;
    std::vector<std::string> names;
    std::string script;
    for (int p = 0; p < kProcesses; ++p) {
      std::string list;
      for (int i = 0; i < kFilesEach; ++i) {
        // Long names, so that a row is more than one small write would carry.
        const std::string file = "p" + std::to_string(p) + "/" + std::string(200, 'n') + "," +
                                 std::to_string(i) + ".wav";
        // The comma in the name forces quoting in the CSV form, so rows run into each other would
        // also upset the parsing. The p folders keep the names of different processes apart in the
        // shared output folder.
        names.push_back(file);
        list += file + "\n";
      }
      WriteText(folder.Path("list" + std::to_string(p)), list);
      script += "bandreject process -q -j 2 --files-from list" + std::to_string(p) +
                " --relative-to . --out-dir out --report " + name + " &\n";
    }
    MakeInputs(folder, names, 100);
    // A plain wait returns 0 whatever the background runs returned, so a run that failed is
    // noticed by the rows checked below, not by this status.
    const RunResult run = RunShell(script + "wait\n", folder);
    ASSERT_EQ(run.status, 0) << run.err;
    std::multiset<std::string> reported;
    if (std::string(name) == "report.csv") {
      for (const auto& row : ReadCsvReport(folder.Path(name))) {
        EXPECT_EQ(row.at("status"), "written");
        reported.insert(row.at("input"));
      }
    } else {
      const std::string text = ReadText(folder.Path(name));
      std::size_t start = 0;
      // Takes the text line by line; start moves just past each line break. After the last one it
      // equals the size of the text only if the report ends with a line break, which is checked
      // after the loop.
      for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.rfind("{\"input\":\"", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}') << line;
        EXPECT_NE(line.find("\"status\":\"written\""), std::string::npos) << line;
        const std::size_t open = std::string("{\"input\":\"").size();
        // The name begins after the 10 characters of {"input":" and ends at the next quote. The
        // names made here hold no quotes or backslashes, so there are no escapes to undo.
        reported.insert(line.substr(open, line.find('"', open) - open));
      }
      EXPECT_EQ(start, text.size());
    }
    // Compared with repeats kept, so a row lost, written twice or mixed with another is noticed in
    // either format.
    EXPECT_EQ(reported, std::multiset<std::string>(names.begin(), names.end()));
  }
}

}  // namespace
}  // namespace clitest
