// DeleteFolderTree over a tree of 20 folders of 500 files (10,000 files) and one
// folder of 10,000 files, by folder handles, against the walk by paths over the
// Windows calls (find, attributes, DeleteFileA, RemoveDirectoryA) that it replaced;
// and the deletion window's per-line form, each file deleted from the start folder
// down (in one batch, so each file's folder stays open for the next file).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "support/FileIO.h"
#include "tests/testing/TempPrefix.h"

namespace {

testing_support::TempPrefix& Machine() {
  static auto machine = std::make_unique<testing_support::TempPrefix>();
  return *machine;
}

// Makes the tree afresh; the paths of its files.
std::vector<Text> Make(int folders, int files) {
  std::vector<Text> paths;
  std::filesystem::remove_all(Machine().Host("tree"));
  for (int d = 0; d < folders; ++d) {
    const std::string folder = "tree/d" + std::to_string(d);
    std::filesystem::create_directories(Machine().Host(folder));
    for (int f = 0; f < files; ++f) {
      const std::string file = folder + "/file" + std::to_string(f) + ".txt";
      std::ofstream(Machine().Host(file)) << "x";
      paths.push_back(Machine().Path(file));
    }
  }
  return paths;
}

// The walk by paths: list, look at each entry's attributes, delete by its path.
bool ByPaths(const Text& base) {
  std::vector<Text> entries;
  win::WIN32_FIND_DATA data;
  win::HANDLE find = win::FindFirstFileA(base + u"\\*.*", data);
  if (find != win::INVALID_HANDLE_VALUE) {
    do {
      if (data.cFileName != u"." && data.cFileName != u"..") entries.push_back(base + u"\\" + data.cFileName);
    } while (win::FindNextFileA(find, data));
    win::FindClose(find);
  }
  for (const Text& entry : entries) {
    const win::DWORD attributes = win::GetFileAttributesA(entry);
    if (attributes == win::INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & win::FILE_ATTRIBUTE_DIRECTORY) {
      if (!ByPaths(entry)) return false;
    } else {
      win::SetFileAttributesA(entry, 0);
      win::DeleteFileA(entry);
    }
  }
  return win::RemoveDirectoryA(base);
}

enum class Way { Handles, Paths, EachFileWithin };

void Run(benchmark::State& state, Way way) {
  const int folders = static_cast<int>(state.range(0)), files = static_cast<int>(state.range(1));
  const Text tree = Machine().Path("tree");
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<Text> paths = Make(folders, files);
    state.ResumeTiming();
    bool ok = true;
    switch (way) {
      case Way::Handles: ok = DeleteFolderTree(tree); break;
      case Way::Paths: ok = ByPaths(tree); break;
      case Way::EachFileWithin: {
        const win::DeletionBatch batch;  // as the deletion window deletes its file lines
        for (const Text& path : paths) ForceDeleteFile(path, tree);
        ok = DeleteFolderTree(tree, tree);
        break;
      }
    }
    if (!ok || Machine().Exists("tree")) state.SkipWithError("the tree was not deleted");
  }
  state.SetItemsProcessed(state.iterations() * folders * files);
}

void BM_DeleteFolderTreeByHandles(benchmark::State& state) { Run(state, Way::Handles); }
void BM_DeleteFolderTreeByPaths(benchmark::State& state) { Run(state, Way::Paths); }
void BM_ForceDeleteEachFileWithin(benchmark::State& state) { Run(state, Way::EachFileWithin); }

BENCHMARK(BM_DeleteFolderTreeByHandles)->Args({20, 500})->Args({1, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteFolderTreeByPaths)->Args({20, 500})->Args({1, 10000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForceDeleteEachFileWithin)->Args({20, 500})->Args({1, 10000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
