// The file-base builder placing 100,000 files (copying, numbered names, 256 to a
// folder) against cp -r of the same files; "ratio" is the builder's time over cp's,
// measured alternately in one run.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foldertools/BuildFileBase.h"
#include "platform/ui/toolkit.h"
#include "tests/testing/TempPrefix.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

struct Tree {
  std::unique_ptr<testing_support::TempPrefix> machine;
  Text source, base;
  std::string hostSource, hostBase, hostCopy;
};

// 100 folders of 1,000 files, 64 bytes to 4 KiB each.
Tree& Files() {
  static Tree tree = [] {
    Tree t;
    t.machine = std::make_unique<testing_support::TempPrefix>();
    std::string content(4096, 'z');
    for (int d = 0; d < kFolders; ++d) {
      fs::path folder = t.machine->Host("src/d" + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < kFilesPerFolder; ++f)
        std::ofstream(folder / ("file" + std::to_string(f) + ".dat"), std::ios::binary)
            << content.substr(0, 64 + (d * 131 + f * 37) % 4032);
    }
    t.source = t.machine->Path("src");
    t.base = t.machine->Path("base");
    t.hostSource = t.machine->Host("src");
    t.hostBase = t.machine->Host("base");
    t.hostCopy = t.machine->Host("copy");
    return t;
  }();
  return tree;
}

void Build() { BuildFileBase({Files().source}, Files().base, 256, u"BFx00000", u"FLx00000", u"*.*", false, false); }

bool Copy() {
  std::vector<std::string> words = {"cp", "-r", Files().hostSource, Files().hostCopy};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "cp", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::size_t Placed() {
  std::size_t count = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(Files().hostBase, ec); it != fs::recursive_directory_iterator();
       it.increment(ec))
    count += it->is_regular_file();
  return count;
}

void Clear() {
  std::error_code ec;
  fs::remove_all(Files().hostBase, ec);
  fs::remove_all(Files().hostCopy, ec);
}

void BM_BuildFileBase(benchmark::State& state) {
  for (auto _ : state) {
    Build();
    state.PauseTiming();
    if (Placed() != static_cast<std::size_t>(kFolders * kFilesPerFolder)) state.SkipWithError("not every file placed");
    Clear();
    state.ResumeTiming();
  }
}

void BM_CopyWithCp(benchmark::State& state) {
  for (auto _ : state) {
    if (!Copy()) state.SkipWithError("cp failed");
    state.PauseTiming();
    Clear();
    state.ResumeTiming();
  }
}

void BM_BuilderAgainstCp(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration builder{}, cp{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    Build();
    auto t1 = Clock::now();
    if (!Copy()) state.SkipWithError("cp failed");
    auto t2 = Clock::now();
    builder += t1 - t0;
    cp += t2 - t1;
    state.PauseTiming();
    Clear();
    state.ResumeTiming();
  }
  state.counters["ratio"] = std::chrono::duration<double>(builder).count() / std::chrono::duration<double>(cp).count();
}

BENCHMARK(BM_BuildFileBase)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BuilderAgainstCp)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ui::StartOptions toolkit;
  toolkit.backend = "headless";
  toolkit.quietLastDump = true;
  if (!ui::Start(toolkit)) return 1;
  Files();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
