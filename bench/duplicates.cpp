// The duplicate search on a tree of 100,000 files of which 10 % are copies, against
// `jdupes -r` and `rmlint` on the same tree in the same run: ratios of the times,
// the program's peak memory for the whole search, and whether every group is shown.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "duplicates/SourceFolders.h"
#include "duplicates/frmDoubles.h"
#include "platform/kernel.h"
#include "platform/host.h"
#include "platform/ui/toolkit.h"
#include "support/ProgramState.h"
#include "support/Checksums.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 100000;
constexpr int kCopies = kFiles / 10;
constexpr int kFolders = 1000;

struct Tree {
  fs::path base;      // removed at the end
  fs::path hostTree;  // the files
  Text tree;          // the same in the program's form
  int groups = 0;     // originals that have at least one copy
};
Tree tree;

// Files of 64 bytes to 64 KiB of random bytes (larger ones rarer), copies spread
// over other folders than their originals.
bool BuildTree() {
  tree.base = fs::temp_directory_path() / ("zemfo-bench-duplicates-" + std::to_string(std::random_device()()));
  tree.hostTree = tree.base / "tree";
  std::mt19937_64 random(20261219);
  std::vector<fs::path> originals;
  std::vector<char> bytes(65536);
  std::error_code ec;
  for (int f = 0; f < kFolders; ++f) fs::create_directories(tree.hostTree / ("d" + std::to_string(f)), ec);
  auto folderOf = [](int i) { return "d" + std::to_string(i % kFolders); };
  for (int i = 0; i < kFiles - kCopies; ++i) {
    std::size_t size = 64 + random() % (random() % 8 == 0 ? 65472 : 4032);
    for (std::size_t b = 0; b < size; b += 8) {
      std::uint64_t r = random();
      std::memcpy(&bytes[b], &r, std::min<std::size_t>(8, size - b));
    }
    fs::path path = tree.hostTree / folderOf(i) / ("f" + std::to_string(i) + ".bin");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    originals.push_back(path);
  }
  std::vector<char> hasCopy(originals.size(), 0);
  for (int c = 0; c < kCopies; ++c) {
    std::size_t from = random() % originals.size();
    if (!hasCopy[from]) ++tree.groups;
    hasCopy[from] = 1;
    fs::path to = tree.hostTree / folderOf(c * 7 + 3) / ("copy" + std::to_string(c) + ".bin");
    fs::copy_file(originals[from], to, ec);
    if (ec) return false;
  }
  tree.tree = host::FromHostPath(tree.hostTree.string());
  return true;
}

// Starts a program without a shell, output to /dev/null; its wall time and peak
// resident memory in bytes.
struct ChildRun {
  bool ok = false;
  double seconds = 0;
  long peakBytes = 0;
};
// The peak comes from /usr/bin/time (package time): the rusage of a child started
// from this large process would count this process's pages, which the child shares
// until it starts its program.
ChildRun RunChild(const std::vector<std::string>& program, const std::vector<std::string>& extraEnv = {}) {
  ChildRun result;
  fs::path peakFile = tree.base / "peak.txt";
  std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", peakFile.string()};
  args.insert(args.end(), program.begin(), program.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& e : extraEnv) env.push_back(e);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, tree.base.c_str());
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long kilobytes = 0;
  std::ifstream(peakFile) >> kilobytes;
  result.peakBytes = kilobytes * 1024L;
  // jdupes and rmlint end with 0 or 1 (duplicates found) as they see fit.
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
  return result;
}

double searchSeconds = 0, jdupesSeconds = 0, rmlintSeconds = 0;

// The window's search in this process, as the button starts it.
void BM_DoublesSearch(benchmark::State& state) {
  class frmDoubles& form = frmDoubles();
  form.Load();
  int nodes = 0, groups = 0;
  double seconds = 0;
  for (auto _ : state) {
    StartPath = tree.tree;
    auto start = std::chrono::steady_clock::now();
    form.btFind_Click();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    nodes = form.tvMain.Nodes().Count();
    groups = 0;
    for (const auto& node : form.tvMain.Nodes()) groups += node->Parent() == nullptr ? 1 : 0;
  }
  searchSeconds = seconds / static_cast<double>(state.iterations());
  state.counters["nodes"] = nodes;
  state.counters["groups"] = groups;
  state.counters["groups_expected"] = tree.groups;
  if (groups != tree.groups || nodes != tree.groups + kCopies) state.SkipWithError("a group or a copy is missing");
}

// The whole program, started as a user starts it: its peak memory.
void BM_DoublesProgram(benchmark::State& state) {
  fs::path script = tree.base / "script.txt";
  std::ofstream(script) << "click frmDoubles.btFind\n";
  ChildRun run;
  for (auto _ : state) {
    run = RunChild({ZEMFO_EXE, "/DBL " + cp::ToUtf8(tree.tree)},
                   {"ZEMFO_PREFIX=" + (tree.base / "prefix").string(), "ZEMFO_UI=headless",
                    "ZEMFO_UI_SCRIPT=" + script.string(), "HOME=" + tree.base.string()});
    if (!run.ok) state.SkipWithError("Zemfo.exe failed");
  }
  state.counters["peak_MB"] = static_cast<double>(run.peakBytes) / 1048576.0;
  state.counters["seconds"] = run.seconds;
}

// A peer on the same tree: its mean time goes to seconds, the ratio to the counter.
void RunPeer(benchmark::State& state, const std::vector<std::string>& args, double& seconds, const char* ratioName) {
  double total = 0;
  for (auto _ : state) {
    ChildRun run = RunChild(args);
    if (!run.ok) state.SkipWithError((args[0] + " did not run (Debian package " + args[0] + ")").c_str());
    total += run.seconds;
    state.counters["peak_MB"] = static_cast<double>(run.peakBytes) / 1048576.0;
  }
  seconds = total / static_cast<double>(state.iterations());
  state.counters[ratioName] = searchSeconds / seconds;
}

void BM_Jdupes(benchmark::State& state) {
  RunPeer(state, {"jdupes", "-r", "-q", tree.hostTree.string()}, jdupesSeconds, "ratio_zemfo_to_jdupes");
}

void BM_Rmlint(benchmark::State& state) {
  // Its summary goes to a file of the bench: as root, rmlint replaces an output it is
  // given, and /dev/null would become a plain file.
  const std::string summary = (tree.hostTree.parent_path() / "rmlint-summary.txt").string();
  RunPeer(state, {"rmlint", "-o", "summary:" + summary, tree.hostTree.string()}, rmlintSeconds, "ratio_zemfo_to_rmlint");
}

// The file cache is warm for every contestant: the tree is read once before.
BENCHMARK(BM_DoublesSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Jdupes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Rmlint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DoublesProgram)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bool ready = BuildTree();
  if (ready) {
    host::StartOptions options;
    options.prefix = (tree.base / "prefix").string();
    options.currentDir = tree.base.string();
    ready = host::StartPlatform(options);
  }
  ui::StartOptions toolkit;
  toolkit.backend = "headless";
  toolkit.quietLastDump = true;
  ready = ready && ui::Start(toolkit);
  if (ready) {
    InitCRCTable();
    RegDefaultRoot = 0x80000002u;
    RegDefaultPath = u"SOFTWARE\\Holvenar\\Zemfo";
    DoublesPatternListKey = RegDefaultPath + u"\\Doubles Pattern List";
    DoublesSourcesKey = RegDefaultPath + u"\\Doubles Sources";
    // Warm the file cache for everyone.
    RunChild({"jdupes", "-r", "-q", tree.hostTree.string()});
    benchmark::RunSpecifiedBenchmarks();
    std::printf("search: zemfo %.3f s, jdupes -r %.3f s, rmlint %.3f s; zemfo/jdupes %.2f, zemfo/rmlint %.2f\n",
                searchSeconds, jdupesSeconds, rmlintSeconds, searchSeconds / jdupesSeconds,
                searchSeconds / rmlintSeconds);
  } else {
    std::fprintf(stderr, "could not build the benchmark tree\n");
  }
  benchmark::Shutdown();
  std::error_code ignored;
  if (!tree.base.empty()) fs::remove_all(tree.base, ignored);
  return ready ? 0 : 1;
}
