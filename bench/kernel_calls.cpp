// The kernel's per-entry calls: a find over one folder of 20,000 files, the
// attributes of each entry, path resolution with and without a case match, the
// open, read and close of one small file as a checksum of a walk does it, and
// names that do not exist yet in a large folder (new files, existence tests), and a
// copy with its verification.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "tests/testing/TempPrefix.h"

namespace {

constexpr int kFiles = 20000;

// Made on first use and ended by main, while the kernel's own state (made after
// it, so destroyed before it at exit) still stands.
std::unique_ptr<testing_support::TempPrefix> machine;

testing_support::TempPrefix& Machine() {
  if (!machine) {
    machine = std::make_unique<testing_support::TempPrefix>();
    for (int i = 0; i < kFiles; ++i) machine->MakeFile("big/File Number " + std::to_string(i) + ".dat", "x");
    machine->MakeFile("deep/a/b/c/d/e/Leaf.txt", "x");
  }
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

// The tick count on the real clock, read after every entry by progress timers.
void BM_GetTickCount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(win::GetTickCount());
}
BENCHMARK(BM_GetTickCount);

// A name missing from a folder of 20,000 entries: the existence test of a
// checksum list's entry that is gone.
void BM_MissingNameInLargeFolder(benchmark::State& state) {
  Text folder = Machine().Path("big") + u"\\Not There ";
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(win::PathFileExistsA(folder + cp::Ascii(std::to_string(i)) + u".dat"));
    i = (i + 1) % kFiles;
  }
}
BENCHMARK(BM_MissingNameInLargeFolder);

// 20,000 new files in one empty folder, created and closed one by one, as a copy
// that flattens a tree does; per_file is the cost of one.
void BM_CreateNewFilesInOneFolder(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string relative = "new/" + std::to_string(round++);
    Machine().MakeFolder(relative);
    Text folder = Machine().Path(relative) + u"\\New File ";
    state.ResumeTiming();
    for (int i = 0; i < kFiles; ++i) {
      win::HANDLE h = win::CreateFileA(folder + cp::Ascii(std::to_string(i)) + u".dat", win::GENERIC_WRITE, 0,
                                       win::CREATE_NEW);
      if (h == win::INVALID_HANDLE_VALUE) {
        state.SkipWithError("CreateFileA failed");
        break;
      }
      win::CloseHandle(h);
    }
  }
  state.counters["per_file"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateNewFilesInOneFolder)->Unit(benchmark::kMillisecond)->Iterations(1);

// A copy of an 8 KB file onto a new name in a folder of 100, then its verification
// as the copy tool makes it: both files opened for reading, looked at through the
// handle, their first and last 512 bytes read; per_file is the cost of one.
void BM_CopyThenVerify(benchmark::State& state) {
  constexpr int kCopies = 100;
  Machine().MakeFile("copy/source.dat", std::string(8192, 'c'));
  const Text source = Machine().Path("copy/source.dat");
  constexpr win::DWORD kShareAll = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE;
  auto look = [](const Text& path, char* buf) {
    win::HANDLE h = win::CreateFileA(path, win::GENERIC_READ, kShareAll, win::OPEN_EXISTING);
    if (h == win::INVALID_HANDLE_VALUE) return false;
    win::BY_HANDLE_FILE_INFORMATION info;
    win::DWORD n = 0;
    bool ok = win::GetFileInformationByHandle(h, info) && win::ReadFileAt(h, 0, buf, 512, &n) &&
              win::ReadFileAt(h, info.nFileSizeLow - 512, buf + 512, 512, &n);
    win::CloseHandle(h);
    return ok;
  };
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string relative = "copy/" + std::to_string(round++);
    Machine().MakeFolder(relative);
    const Text folder = Machine().Path(relative) + u"\\Copy ";
    state.ResumeTiming();
    for (int i = 0; i < kCopies; ++i) {
      const Text target = folder + cp::Ascii(std::to_string(i)) + u".dat";
      char a[1024], b[1024];
      if (!win::CopyFileA(source, target, false) || !look(target, b) || !look(source, a)) {
        state.SkipWithError("the copy or its verification failed");
        break;
      }
      benchmark::DoNotOptimize(a[0] + b[0]);
    }
  }
  state.counters["per_file"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCopies,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyThenVerify)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  machine.reset();
  return 0;
}
