// FindFiles per entry on a tree of 100,000 files in 1,000 folders, with the message
// servicing after every entry and without it (the baseline of the servicing cost),
// with an idle queue and with a window whose 100 ms timer runs during the walk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "support/FileFinder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTopFolders = 10;
constexpr int kSubfolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFiles = kTopFolders * kSubfolders * kFilesPerFolder;

fs::path benchRoot;
const Text kTree = u"C:\\tree";

// A window with a running timer, as the empty-folder finder has during its walk.
class frmBenchTimer : public ui::Form {
 public:
  frmBenchTimer() : Form("frmBenchTimer", u"Timer") {
    clTick.SetInterval(100);
    clTick.OnTimer = [this] { ++ticks; };
  }
  ui::Timer clTick{*this, "clTick"};
  long ticks = 0;
};

bool BuildTree() {
  std::string pattern = (fs::temp_directory_path() / "zemfo-bench-findfiles-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  benchRoot = pattern;
  host::StartOptions options;
  options.prefix = (benchRoot / "prefix").string();
  options.currentDir = benchRoot.string();
  if (!host::StartPlatform(options)) return false;
  fs::path tree = benchRoot / "prefix" / "drive_c" / "tree";
  for (int t = 0; t < kTopFolders; ++t) {
    for (int s = 0; s < kSubfolders; ++s) {
      fs::path folder = tree / ("top" + std::to_string(t)) / ("sub" + std::to_string(s));
      fs::create_directories(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) std::ofstream(folder / ("file" + std::to_string(f) + ".dat")) << f;
    }
  }
  return true;
}

std::size_t Walk() {
  Text folder = kTree;
  std::vector<Text> files;
  FindFiles(folder, u"*", files, false);
  benchmark::DoNotOptimize(files.data());
  return files.size();
}

void Run(benchmark::State& state, bool servicing) {
  SetFinderMessageServicing(servicing);
  std::size_t found = 0;
  for (auto _ : state) found = Walk();
  SetFinderMessageServicing(true);
  if (found != kFiles) state.SkipWithError("the walk did not find every file");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * found));
  state.counters["time_per_file"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_FindFilesWithServicing(benchmark::State& state) { Run(state, true); }
void BM_FindFilesWithoutServicing(benchmark::State& state) { Run(state, false); }

// Both walks alternately in one run, so the ratio is measured under the same
// conditions (cache, machine load); "ratio" is serviced time over bare time.
// Argument 1: a window's timer runs while the walks go on.
void BM_ServicingCostRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  frmBenchTimer window;
  if (state.range(0) == 1) {
    window.Show();
    window.clTick.SetEnabled(true);
  }
  Clock::duration serviced{}, bare{};
  for (auto _ : state) {
    SetFinderMessageServicing(false);
    auto t0 = Clock::now();
    Walk();
    auto t1 = Clock::now();
    SetFinderMessageServicing(true);
    Walk();
    auto t2 = Clock::now();
    bare += t1 - t0;
    serviced += t2 - t1;
  }
  state.counters["ratio"] = std::chrono::duration<double>(serviced).count() /
                            std::chrono::duration<double>(bare).count();
  state.counters["timer_ticks"] = static_cast<double>(window.ticks);
  if (window.Loaded()) window.Unload();
}

BENCHMARK(BM_FindFilesWithServicing)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FindFilesWithoutServicing)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ServicingCostRatio)->Unit(benchmark::kMillisecond)->Iterations(10)->ArgName("timer")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bool built = BuildTree();
  ui::StartOptions toolkit;
  toolkit.backend = "headless";
  toolkit.quietLastDump = true;
  built = built && ui::Start(toolkit);
  if (built) benchmark::RunSpecifiedBenchmarks();
  else std::fprintf(stderr, "could not build the benchmark tree\n");
  benchmark::Shutdown();
  std::error_code ignored;
  if (!benchRoot.empty()) fs::remove_all(benchRoot, ignored);
  return built ? 0 : 1;
}
