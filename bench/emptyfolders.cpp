// FindEmptyFolders over a wide tree (10,000 folders, 100,000 files) and a chain
// 50 folders deep: the one-pass measuring against measuring every folder with
// its own GetFolderSize walk.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "support/DiskSpace.h"
#include "support/FolderScan.h"
#include "tests/testing/TempPrefix.h"

namespace {

struct Tree {
  std::unique_ptr<testing_support::TempPrefix> machine;
  Text root;
};

// 100 folders of 99 subfolders each, 10 files in every one of them.
Tree& Wide() {
  static Tree tree = [] {
    Tree t;
    t.machine = std::make_unique<testing_support::TempPrefix>();
    for (int a = 0; a < 100; ++a) {
      const std::string top = "wide/f" + std::to_string(a);
      for (int f = 0; f < 10; ++f) t.machine->MakeFile(top + "/file" + std::to_string(f));
      for (int b = 0; b < 99; ++b) {
        const std::string sub = top + "/s" + std::to_string(b);
        // One folder in seven holds a byte, so the result is mixed.
        for (int f = 0; f < 10; ++f)
          t.machine->MakeFile(sub + "/file" + std::to_string(f), (b % 7 == 0 && f == 0) ? "x" : "");
      }
    }
    t.root = t.machine->Path("wide");
    return t;
  }();
  return tree;
}

// 50 folders deep, two files in each, a byte at the bottom.
Tree& Deep() {
  static Tree tree = [] {
    Tree t;
    t.machine = std::make_unique<testing_support::TempPrefix>();
    std::string path = "deep";
    for (int level = 0; level < 50; ++level) {
      path += "/d" + std::to_string(level);
      t.machine->MakeFile(path + "/a");
      t.machine->MakeFile(path + "/b", level == 49 ? "x" : "");
    }
    t.root = t.machine->Path("deep");
    return t;
  }();
  return tree;
}

// Every folder measured with a walk of its own, as the scan's order gives them.
std::vector<Text> PerFolder(const Text& root, std::int32_t maxBytes) {
  std::vector<Text> result;
  ScanFolderTree(root, Text(), false);
  for (const Text& folder : *ScanFolders)
    if (GetFolderSize(folder) <= maxBytes) result.push_back(folder);
  return result;
}

void Run(benchmark::State& state, Tree& tree, bool onePass) {
  if (FindEmptyFolders(tree.root, 0) != PerFolder(tree.root, 0)) {
    state.SkipWithError("the two ways disagree");
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) {
    auto result = onePass ? FindEmptyFolders(tree.root, 0) : PerFolder(tree.root, 0);
    found = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["folders"] = static_cast<double>(ScanFolders ? ScanFolders->size() : 0);
  state.counters["empty"] = static_cast<double>(found);
}

void BM_WideOnePass(benchmark::State& state) { Run(state, Wide(), true); }
void BM_WidePerFolder(benchmark::State& state) { Run(state, Wide(), false); }
void BM_DeepOnePass(benchmark::State& state) { Run(state, Deep(), true); }
void BM_DeepPerFolder(benchmark::State& state) { Run(state, Deep(), false); }

BENCHMARK(BM_WideOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidePerFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepPerFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
