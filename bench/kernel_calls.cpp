// The kernel's per-entry calls: a find over one folder of 20,000 files, the
// attributes of each entry, path resolution with and without a case match, and
// the open, read and close of one small file as a checksum of a walk does it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/kernel.h"
#include "tests/testing/TempPrefix.h"

namespace {

constexpr int kFiles = 20000;

testing_support::TempPrefix& Machine() {
  static std::unique_ptr<testing_support::TempPrefix> machine = [] {
    auto m = std::make_unique<testing_support::TempPrefix>();
    for (int i = 0; i < kFiles; ++i) m->MakeFile("big/File Number " + std::to_string(i) + ".dat", "x");
    m->MakeFile("deep/a/b/c/d/e/Leaf.txt", "x");
    return m;
  }();
  return *machine;
}

void BM_FindOverALargeFolder(benchmark::State& state) {
  Text pattern = Machine().Path("big") + u"\\*.*";
  for (auto _ : state) {
    win::WIN32_FIND_DATA d;
    win::HANDLE h = win::FindFirstFileA(pattern, d);
    std::size_t n = 0;
    if (h != win::INVALID_HANDLE_VALUE) {
      do ++n;
      while (win::FindNextFileA(h, d));
      win::FindClose(h);
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FindOverALargeFolder)->Unit(benchmark::kMillisecond);

void BM_AttributesPerEntry(benchmark::State& state) {
  Text folder = Machine().Path("big") + u"\\File Number ";
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(win::GetFileAttributesA(folder + cp::Ascii(std::to_string(i)) + u".dat"));
    i = (i + 1) % kFiles;
  }
}
BENCHMARK(BM_AttributesPerEntry);

void BM_ResolveExactCase(benchmark::State& state) {
  Text path = Machine().Path("deep/a/b/c/d/e/Leaf.txt");
  for (auto _ : state) benchmark::DoNotOptimize(host::ToHostPath(path));
}
BENCHMARK(BM_ResolveExactCase);

void BM_ResolveOtherCase(benchmark::State& state) {
  Text path = Machine().Path("deep") + u"\\A\\B\\C\\D\\E\\LEAF.TXT";
  for (auto _ : state) benchmark::DoNotOptimize(host::ToHostPath(path));
}
BENCHMARK(BM_ResolveOtherCase);

void BM_OpenReadClose(benchmark::State& state) {
  Text path = Machine().Path("deep/a/b/c/d/e/Leaf.txt");
  for (auto _ : state) {
    win::HANDLE h =
        win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING);
    char buf[512];
    win::DWORD n = 0;
    std::int64_t size = 0;
    win::GetFileSizeEx(h, &size);
    win::ReadFileAt(h, 0, buf, sizeof buf, &n);
    win::CloseHandle(h);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_OpenReadClose);

void BM_PathExists(benchmark::State& state) {
  Text path = Machine().Path("deep/a/b/c/d/e/Leaf.txt");
  for (auto _ : state) benchmark::DoNotOptimize(win::PathFileExistsA(path));
}
BENCHMARK(BM_PathExists);

}  // namespace

BENCHMARK_MAIN();
