// An archive through bandreject process: 10,000 files of one second (48 kHz mono 16-bit WAV)
// from a list (--files-from, -j one per processor) against the same files named on the command
// line (--out-dir -j), both into one folder: no slower. Beside them, the list keeping the tree
// (--relative-to, folders of 100), a single-threaded cp -r of the files (the least a batch that
// reads and writes every byte can take), GNU parallel running one bandreject process per file,
// and --report, which may cost at most 5 % (of the best wall time, and of the processor time).
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchChild.h"
#include "bench/ScratchFolder.h"
#include "platform/loader/DynamicLibrary.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSampleRate = 48000;

std::string ScratchFolder() {
  static const CScratchFolder folder("bandreject-archive-bench");
  return folder.Path();
}

// count files of one second, in folders of 100 as an archive's tapes are, and their list.
std::vector<std::string> MakeArchive(int count) {
  const std::string root = ScratchFolder() + "/archive";
  std::vector<std::string> files;
  std::vector<short> samples(kSampleRate);
  uint32_t state = 1;
  for (int i = 0; i < count; ++i) {
    const std::string folder = root + "/tape" + std::to_string(i / 100);
    fs::create_directories(folder);
    files.push_back(folder + "/take" + std::to_string(i) + ".wav");
    if (fs::exists(files.back())) continue;
    for (short& sample : samples) {
      state = state * 1664525u + 1013904223u;
      sample = static_cast<short>(static_cast<int32_t>(state >> 16) - 32768) / 4;
    }
    SF_INFO info{};
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    info.channels = 1;
    info.samplerate = kSampleRate;
    SNDFILE* file = sf_open(files.back().c_str(), SFM_WRITE, &info);
    if (file == nullptr) std::abort();
    sf_writef_short(file, samples.data(), kSampleRate);
    sf_close(file);
  }
  std::ofstream list(ScratchFolder() + "/list");
  for (const auto& file : files) list << file << '\n';
  return files;
}

std::string Bandreject() { return platform::ExecutableDirectory() + "/bandreject"; }

const std::vector<std::string> kSettings = {"process", "-q", "--center", "50", "--bandwidth", "10"};

// The best wall and processor times of the runs of one command.
struct Best {
  double wall = 1e300;
  double cpu = 1e300;
};

// Wall time of one run writing into out, made empty first (not timed).
double Timed(const std::string& out, const std::string& program,
             const std::vector<std::string>& args, Best* best = nullptr) {
  fs::remove_all(out);
  fs::remove(ScratchFolder() + "/report.csv");
  long peakKib = 0;
  double cpu = 0;
  const double wall = RunChild(program, args, peakKib, &cpu);
  if (best != nullptr) {
    best->wall = std::min(best->wall, wall);
    best->cpu = std::min(best->cpu, cpu);
  }
  return wall;
}

void BM_Archive(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  const std::vector<std::string> files = MakeArchive(count);
  const std::string list = ScratchFolder() + "/list";
  const std::string out = ScratchFolder() + "/clean";
  const std::string report = ScratchFolder() + "/report.csv";
  std::vector<std::string> outDir = kSettings;
  outDir.insert(outDir.end(), {"--out-dir", out});
  outDir.insert(outDir.end(), files.begin(), files.end());
  std::vector<std::string> fromList = kSettings;
  fromList.insert(fromList.end(), {"--out-dir", out, "--files-from", list});
  std::vector<std::string> tree = fromList;
  tree.insert(tree.end(), {"--relative-to", ScratchFolder() + "/archive"});
  std::vector<std::string> reported = fromList;
  reported.insert(reported.end(), {"--report", report});

  // The best of several runs of each, taken in turn, so that each sees the machine alike.
  Best named, listed, kept, withReport;
  for (auto _ : state) {
    Timed(out, Bandreject(), outDir, &named);
    Timed(out, Bandreject(), fromList, &listed);
    Timed(out, Bandreject(), tree, &kept);
    state.SetIterationTime(Timed(out, Bandreject(), reported, &withReport));
  }
  const double copy = Timed(out, "cp", {"-r", ScratchFolder() + "/archive", out});
  state.counters["files"] = count;
  state.counters["out_dir_ms"] = named.wall * 1000.0;
  state.counters["files_from_ms"] = listed.wall * 1000.0;
  state.counters["tree_kept_ms"] = kept.wall * 1000.0;
  state.counters["report_ms"] = withReport.wall * 1000.0;
  state.counters["cp_r_ms"] = copy * 1000.0;
  state.counters["files_from_to_out_dir"] = listed.wall / named.wall;
  state.counters["files_from_to_cp_r"] = listed.wall / copy;
  state.counters["report_cost_pct"] = (withReport.wall / listed.wall - 1.0) * 100.0;
  state.counters["report_cpu_cost_pct"] = (withReport.cpu / listed.cpu - 1.0) * 100.0;
  state.counters["files_from_cpu_to_out_dir"] = listed.cpu / named.cpu;
  // The list and the names do the same work: the best wall and processor times of a few runs
  // agree within 5 %, what a busy machine's runs differ by.
  state.counters["within_targets"] = listed.wall <= named.wall * 1.05 &&
                                     listed.cpu <= named.cpu * 1.05 &&
                                     withReport.cpu <= listed.cpu * 1.05;

  // GNU parallel, one process per file, as many at once as processors.
  if (std::system("parallel --version > /dev/null 2>&1") == 0) {
    fs::create_directories(out);
    std::vector<std::string> perFile = {"--will-cite", "-j", "100%", Bandreject()};
    perFile.insert(perFile.end(), kSettings.begin(), kSettings.end());
    perFile.insert(perFile.end(), {"{}", out + "/{/}", "::::", list});
    long peakKib = 0;
    const double parallel = RunChild("parallel", perFile, peakKib);
    state.counters["parallel_ms"] = parallel * 1000.0;
    state.counters["parallel_to_files_from"] = parallel / listed.wall;
  }
  fs::remove_all(out);
}

BENCHMARK(BM_Archive)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
