// The text search over 20,000 files under 1 MiB against grep -ril and rg -il on the
// same files, in one run; "ratio_grep" and "ratio_rg" are the search's time over the
// peer's, measured alternately so that both see the same cache and machine load.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/toolkit.h"
#include "support/FileFinder.h"
#include "tests/testing/TempPrefix.h"

extern char** environ;

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;
const char* const kNeedle = "needle";

struct Tree {
  std::unique_ptr<testing_support::TempPrefix> machine;
  Text root;
  std::string hostRoot;
  std::size_t holding = 0;  // files that hold the needle
};

// Text of Latin and Cyrillic words in the Windows code page, 512 bytes to 8 KiB a
// file; one file in twenty holds the needle in some letter case at some place.
Tree& Files() {
  static Tree tree = [] {
    Tree t;
    t.machine = std::make_unique<testing_support::TempPrefix>();
    std::mt19937 random(7);
    const std::vector<std::string> words = {"lorem", "ipsum", "dolor", cp::ToAnsi(u"текст"), cp::ToAnsi(u"папка"),
                                            "file", cp::ToAnsi(u"ПОИСК"), "sit", "amet", cp::ToAnsi(u"Ёлка")};
    for (int d = 0; d < kFolders; ++d) {
      std::filesystem::path folder = t.machine->Host("tree/d" + std::to_string(d / 20) + "/s" + std::to_string(d));
      std::filesystem::create_directories(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        std::size_t length = 512 + random() % (8192 - 512);
        std::string content;
        while (content.size() < length) content += words[random() % words.size()] + " ";
        if (random() % 20 == 0) {
          content.insert(random() % content.size(), " NeEdLe ");
          ++t.holding;
        }
        std::ofstream(folder / ("f" + std::to_string(f) + ".txt"), std::ios::binary) << content;
      }
    }
    t.root = t.machine->Path("tree");
    t.hostRoot = t.machine->Host("tree");
    return t;
  }();
  return tree;
}

std::size_t Search() {
  Collection found = FindFilesContainingText(cp::Ascii(kNeedle), Files().root, u"*.*");
  return static_cast<std::size_t>(found.Count());
}

// Runs a peer with its output thrown away; its exit status.
int RunPeer(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Grep() { return {"grep", "-ril", kNeedle, Files().hostRoot}; }
std::vector<std::string> Ripgrep() { return {"rg", "-il", "--no-config", "-j1", kNeedle, Files().hostRoot}; }

void BM_SearchText(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) found = Search();
  if (found != Files().holding) state.SkipWithError("the search did not find every file holding the text");
  state.counters["files"] = static_cast<double>(kFolders * kFilesPerFolder);
}

void BM_Peer(benchmark::State& state, std::vector<std::string> (*command)()) {
  for (auto _ : state)
    if (RunPeer(command()) != 0) state.SkipWithError("the peer failed (is it installed?)");
}

// The search and both peers alternately, iteration by iteration.
void BM_SearchAgainstPeers(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration search{}, grep{}, rg{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    Search();
    auto t1 = Clock::now();
    if (RunPeer(Grep()) != 0) state.SkipWithError("grep failed");
    auto t2 = Clock::now();
    if (RunPeer(Ripgrep()) != 0) state.SkipWithError("rg failed (is ripgrep installed?)");
    auto t3 = Clock::now();
    search += t1 - t0;
    grep += t2 - t1;
    rg += t3 - t2;
  }
  auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  state.counters["ratio_grep"] = seconds(search) / seconds(grep);
  state.counters["ratio_rg"] = seconds(search) / seconds(rg);
}

BENCHMARK(BM_SearchText)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Peer, grep_ril, Grep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Peer, rg_il, Ripgrep)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchAgainstPeers)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ui::StartOptions toolkit;
  toolkit.backend = "headless";
  toolkit.quietLastDump = true;
  if (!ui::Start(toolkit)) return 1;
  Files();
  Search();  // the files in the page cache before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
