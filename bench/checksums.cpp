// Speed of the folder-checksum mode and of the file-list writer against the bare
// platform work they stand on (the walk, and per file one open, two reads of at
// most 512 bytes and one close), on a tree of 100,000 small files in 1,000 folders.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "checksums/ChecksumCells.h"
#include "checksums/frmCRC.h"
#include "checksums/frmCreateFileList.h"
#include "platform/machine.h"
#include "platform/kernel.h"
#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "support/Checksums.h"
#include "support/FileFinder.h"
#include "support/FileIO.h"
#include "support/ProgramState.h"
#include "support/TextBuffer.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
bool treeMade = false;

struct Tree {
  std::filesystem::path base;  // removed when the benchmarks end
  std::string hostRoot;
  Text root;  // the tree's folder in the program's form, ending in "\"
  Text listPath;
};

// Files of 1 to 4 KB, sparse: set to length without writing their bytes.
void MakeFile(const Text& path, std::int64_t length) {
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS);
  if (file == win::INVALID_HANDLE_VALUE) return;
  std::int64_t position = 0;
  win::SetFilePointerEx(file, length, &position, win::FILE_BEGIN);
  win::SetEndOfFile(file);
  win::CloseHandle(file);
}

const Tree& TheTree() {
  static const Tree tree = [] {
    Tree t;
    std::filesystem::path& base = t.base;
    base = std::filesystem::temp_directory_path() / ("zemfo-bench-checksums-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(base / "prefix");
    host::StartOptions options;
    options.prefix = (base / "prefix").string();
    host::StartPlatform(options);
    ui::StartOptions uiOptions;
    uiOptions.backend = "headless";
    uiOptions.quietLastDump = true;
    ui::Start(uiOptions);
    InitCRCTable();
    std::filesystem::create_directories(base / "tree");
    t.hostRoot = (base / "tree").string();
    t.root = host::FromHostPath(t.hostRoot) + u"\\";
    t.listPath = host::FromHostPath((base / "list.zfl").string());
    for (int d = 0; d < kFolders; ++d) {
      Text folder = t.root + u"d" + cp::Ascii(std::to_string(d));
      win::CreateDirectoryA(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        std::int64_t length = 1024 + (d * kFilesPerFolder + f) * 37 % 3073;
        MakeFile(folder + u"\\f" + cp::Ascii(std::to_string(f)) + u".bin", length);
      }
    }
    // Both windows loaded once with nothing to do (no folder, the save dialog
    // cancelled), so the timed runs below only do their work.
    StartPath.clear();
    frmCRC().Load();
    frmCreateFileList().Load();
    treeMade = true;
    return t;
  }();
  return tree;
}

// The platform work alone: the walk, and per file one open, two reads of at most
// 512 bytes and one close.
std::int64_t BareWalk(const Text& folder) {
  std::int64_t files = 0;
  std::vector<Text> subfolders;
  win::WIN32_FIND_DATA data;
  win::HANDLE find = win::FindFirstFileA(folder + u"*", data);
  if (find == win::INVALID_HANDLE_VALUE) return 0;
  unsigned char block[512];
  do {
    if (data.cFileName == u"." || data.cFileName == u"..") continue;
    Text path = folder + data.cFileName;
    if (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) {
      subfolders.push_back(path + u"\\");
      continue;
    }
    win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING);
    if (file != win::INVALID_HANDLE_VALUE) {
      win::DWORD read = 0;
      std::int64_t length = (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      win::ReadFileAt(file, 0, block, 512, &read);
      win::ReadFileAt(file, length > 512 ? length - 513 : 0, block, 512, &read);
      benchmark::DoNotOptimize(block);
      win::CloseHandle(file);
    }
    ++files;
  } while (win::FindNextFileA(find, data));
  win::FindClose(find);
  for (const Text& sub : subfolders) files += BareWalk(sub);
  return files;
}

// The bare cost, measured once for the ratios below (seconds per walk of the tree).
double BareSeconds() {
  static const double seconds = [] {
    const Tree& tree = TheTree();
    BareWalk(tree.root);  // warm the caches as the timed runs find them
    auto begin = std::chrono::steady_clock::now();
    BareWalk(tree.root);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }();
  return seconds;
}

// Runs one walk per iteration; "vs_bare" is its time over the bare cost.
template <class Work>
void TimeAgainstBare(benchmark::State& state, Work work) {
  double bare = BareSeconds();
  double total = 0;
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    work();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  state.counters["vs_bare"] = total / static_cast<double>(state.iterations()) / bare;
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

void BM_BarePlatformWork(benchmark::State& state) {
  const Tree& tree = TheTree();
  std::int64_t files = 0;
  for (auto _ : state) files = BareWalk(tree.root);
  state.counters["files"] = static_cast<double>(files);
  state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_BarePlatformWork)->Unit(benchmark::kMillisecond)->Iterations(3);

// The folder-checksum mode: walk, a row per file with its cell, messages serviced
// every tenth file.
void BM_FolderChecksumMode(benchmark::State& state) {
  const Tree& tree = TheTree();
  TimeAgainstBare(state, [&] {
    StartPath = tree.root;
    frmCRC().ListFolderChecksums();
  });
  state.counters["rows"] = frmCRC().lvMain.ListItems().Count();
}
BENCHMARK(BM_FolderChecksumMode)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file-list writer after its save dialog: walk, checksums, lines, one write.
void BM_FileListWriter(benchmark::State& state) {
  const Tree& tree = TheTree();
  TimeAgainstBare(state, [&] {
    StartPath = tree.root;
    frmCreateFileList().WriteFileList(tree.listPath);
  });
}
BENCHMARK(BM_FileListWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

// Where the time goes: the walk alone (two listings per folder, messages serviced
// after every entry), the fast checksums alone, the length of every file, and the
// rows of the list view.
std::vector<Text> AllFiles() {
  Text folder = TheTree().root;
  std::vector<Text> files;
  FindFiles(folder, u"*.*", files, false);
  return files;
}

void BM_PartWalk(benchmark::State& state) {
  TimeAgainstBare(state, [] { benchmark::DoNotOptimize(AllFiles().size()); });
}
BENCHMARK(BM_PartWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PartFastCrc(benchmark::State& state) {
  std::vector<Text> files = AllFiles();
  TimeAgainstBare(state, [&] {
    std::int64_t sum = 0;
    for (const Text& path : files) sum += FastCRC(path, 0);
    benchmark::DoNotOptimize(sum);
  });
}
BENCHMARK(BM_PartFastCrc)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PartLength(benchmark::State& state) {
  std::vector<Text> files = AllFiles();
  TimeAgainstBare(state, [&] {
    for (const Text& path : files) benchmark::DoNotOptimize(win::GetFileLength(path));
  });
}
BENCHMARK(BM_PartLength)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PartRows(benchmark::State& state) {
  std::vector<Text> files = AllFiles();
  TimeAgainstBare(state, [&] {
    ui::ListItems& rows = frmCRC().lvMain.ListItems();
    rows.Clear();
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (ui::ListItem* row = rows.Add(files[i])) row->SetSubItem(1, FolderChecksumCell(-57, 3000));
      if (i % 10 == 0) ui::DoEvents();
    }
  });
}
BENCHMARK(BM_PartRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (treeMade) {
    std::error_code ignored;
    std::filesystem::remove_all(TheTree().base, ignored);
  }
  return 0;
}
