// The cost of real windows during a walk: the checksum window lists a tree of
// 100,000 files, servicing messages after every entry, once with the headless
// backend and once with the Qt backend drawing offscreen (the window shown, its
// rows drawn as they come). "vs_headless" is the Qt walk's time over the headless one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "checksums/frmCRC.h"
#include "platform/machine.h"
#include "platform/kernel.h"
#include "platform/ui/commoncontrols.h"
#include "platform/ui/toolkit.h"
#include "support/Checksums.h"
#include "support/ProgramState.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

struct Tree {
  std::filesystem::path base;
  Text root;  // in the program's form, ending in "\"
  ~Tree() {
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
  }
};

const Tree& TheTree() {
  static const Tree tree = [] {
    Tree t;
    t.base = std::filesystem::temp_directory_path() / ("zemfo-bench-qtwalk-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(t.base / "prefix");
    std::filesystem::create_directories(t.base / "runtime");
    std::filesystem::permissions(t.base / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (t.base / "runtime").c_str(), 0);
    host::StartOptions options;
    options.prefix = (t.base / "prefix").string();
    host::StartPlatform(options);
    InitCRCTable();
    for (int d = 0; d < kFolders; ++d) {
      std::filesystem::path folder = t.base / "tree" / ("d" + std::to_string(d));
      std::filesystem::create_directories(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        std::filesystem::path file = folder / ("f" + std::to_string(f) + ".bin");
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) continue;
        std::fputs(("file " + std::to_string(d * kFilesPerFolder + f)).c_str(), out);
        std::fclose(out);
      }
    }
    t.root = host::FromHostPath((t.base / "tree").string()) + u"\\";
    return t;
  }();
  return tree;
}

// One walk of the shown checksum window on the backend, in seconds.
double Walk(const char* backend) {
  const Tree& tree = TheTree();
  ui::StartOptions options;
  options.backend = backend;
  options.quietLastDump = true;
  ui::Start(options);
  StartPath.clear();
  frmCRC().Show();
  ui::DoEvents();
  StartPath = tree.root;
  auto begin = std::chrono::steady_clock::now();
  frmCRC().ListFolderChecksums();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  benchmark::DoNotOptimize(frmCRC().lvMain.ListItems().Count());
  return seconds;
}

double HeadlessSeconds() {
  static const double seconds = [] {
    Walk("headless");  // warm the caches as the timed runs find them
    return Walk("headless");
  }();
  return seconds;
}

void BM_WalkHeadless(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(Walk("headless"));
  state.counters["rows"] = frmCRC().lvMain.ListItems().Count();
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_WalkHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WalkQtOffscreen(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  double headless = HeadlessSeconds();
  double total = 0;
  for (auto _ : state) {
    double seconds = Walk("qt");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["rows"] = frmCRC().lvMain.ListItems().Count();
  state.counters["vs_headless"] = total / static_cast<double>(state.iterations()) / headless;
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_WalkQtOffscreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
