// The checksum walks of the program against the bare floor of the same work
// (../shared/bench/floor.c, built here with cc -O2), each run as Zemfo.exe on a
// throw-away machine, alternating, medians of the rounds:
//   AgainstFloor  "/CRL " writing the list and "/CRC " listing the folder checksums, on
//                 a tree of 10,000 (or, with ZEMFO_BENCH_LARGE=1, 100,000) files of 0
//                 to 64 KB in folders of 100, warm cache
//   OtherCase     "/CRL " with the start path in upper case against the same run in
//                 exact case, on 20,000 small files (1 to 4 KB)
//   SaveIntoFullFolder  a 100-file "/CRL " saving its list into a folder of 200
//                 entries against the same saving into an empty folder
//   CompareLists  "/CML " comparing a list of a million lines with itself
// Counters: the ratios, the peak memory of the program's run (MB) and, where strace
// is installed, its system calls per file.
#include "ProcessBench.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if !defined(ZEMFO_EXE) || !defined(ZEMFO_SOURCE_DIR)
#error "bench_walks needs the test helpers' ZEMFO_EXE and ZEMFO_SOURCE_DIR"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Rounds of each pair (ZEMFO_BENCH_ROUNDS, 5); short runs take more, as their noise is larger.
const int kRounds = process_bench::Rounds();
const int kShortRounds = std::max(kRounds, 11);
constexpr int kFilesPerFolder = 100;

struct Outcome {
  double seconds = 0;
  int status = -1;
};

// Runs a program with the environment given over the host's, standard output and
// error to /dev/null; its time.
Outcome Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (env.count(entry.substr(0, entry.find('=')))) continue;
    envText.push_back(entry);
  }
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Outcome out;
  auto begin = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return out;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage = {};
  ::wait4(pid, &status, 0, &usage);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string WinPath(const fs::path& host) {
  std::string s = "Z:" + host.string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct Bench {
  fs::path base;
  std::string floorProgram;
  std::map<int, fs::path> trees;  // files -> tree

  Bench() {
    std::string pattern = (fs::temp_directory_path() / "zemfo-bench-walks-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    base = pattern;
    floorProgram = (base / "floor").string();
    // The shared floor beside the repository (beside the clone's folder in a work tree).
    std::string source = std::string(ZEMFO_SOURCE_DIR) + "/../shared/bench/floor.c";
    if (!fs::exists(source)) source = std::string(ZEMFO_SOURCE_DIR) + "/../../shared/bench/floor.c";
    if (Run({"cc", "-O2", "-o", floorProgram, source}).status != 0) floorProgram.clear();
    fs::create_directories(base / "prefix");
    fs::create_directories(base / "home");
  }
  ~Bench() {
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }

  // Files of 1 to 4 KB in folders of 100, sparse: set to length without writing.
  const fs::path& SmallTree(int files) {
    auto it = trees.find(-files);
    if (it != trees.end()) return it->second;
    fs::path root = base / ("small" + std::to_string(files));
    for (int i = 0; i < files; ++i) {
      fs::path folder = root / ("d" + std::to_string(i / kFilesPerFolder));
      if (i % kFilesPerFolder == 0) fs::create_directories(folder);
      fs::path file = folder / ("f" + std::to_string(i % kFilesPerFolder) + ".bin");
      int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) continue;
      if (::ftruncate(fd, 1024 + (i * 37) % 3073) != 0) std::perror("ftruncate");
      ::close(fd);
    }
    return trees[-files] = root;
  }

  // Files of 8 B to 64 KB of generated bytes, nested folders of 100.
  const fs::path& Tree(int files) {
    auto it = trees.find(files);
    if (it != trees.end()) return it->second;
    fs::path root = base / ("tree" + std::to_string(files));
    process_bench::MakeTree(root, files, process_bench::Content::Random);
    return trees[files] = root;
  }

  std::map<std::string, std::string> Environment(const std::string& script) const {
    return {{"ZEMFO_PREFIX", (base / "prefix").string()}, {"HOME", (base / "home").string()},
            {"XDG_DATA_HOME", (base / "home/.local/share").string()}, {"ZEMFO_UI", "headless"},
            {"ZEMFO_UI_SCRIPT", script}, {"ZEMFO_UI_TRACE", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  }

  // The program's command line and script for a mode on a start path.
  // ZEMFO_BENCH_EXE names another build of the program to measure (an older one, say).
  std::vector<std::string> Command(const std::string& mode, const std::string& start) const {
    const char* other = std::getenv("ZEMFO_BENCH_EXE");
    return {other && *other ? other : ZEMFO_EXE, mode + start};
  }
  std::string Script(const std::string& mode) {
    fs::path script = base / (mode == "/CRL " ? "crl.txt" : "crc.txt");
    std::ofstream out(script, std::ios::trunc);
    if (mode == "/CRL ") out << "answer save " << WinPath(base / "list.zfl") << "\n";
    else out << "close frmCRC\n";
    return script.string();
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// System calls of one run under strace -f -c, 0 when strace is missing or fails.
double SystemCalls(const std::vector<std::string>& command, const std::map<std::string, std::string>& env) {
  fs::path report = TheBench().base / "strace.txt";
  std::vector<std::string> traced = {"strace", "-f", "-c", "-o", report.string()};
  traced.insert(traced.end(), command.begin(), command.end());
  if (Run(traced, env).status != 0) return 0;
  std::ifstream in(report);
  std::string line, last;
  while (std::getline(in, line))
    if (line.find("total") != std::string::npos) last = line;
  std::istringstream fields(last);
  double percent = 0, seconds = 0, usecs = 0, calls = 0;
  fields >> percent >> seconds >> usecs >> calls;
  return calls;
}

// mode against the floor on a tree of files: alternating rounds, medians.
void BM_AgainstFloor(benchmark::State& state, const std::string& mode) {
  Bench& bench = TheBench();
  const int files = static_cast<int>(state.range(0));
  const fs::path& tree = bench.Tree(files);
  if (bench.floorProgram.empty()) {
    state.SkipWithError("cc could not build ../shared/bench/floor.c");
    return;
  }
  auto env = bench.Environment(bench.Script(mode));
  auto command = bench.Command(mode, WinPath(tree));
  std::vector<double> floorTimes, programTimes;
  for (auto _ : state) {
    Run({bench.floorProgram, tree.string()});  // warm the cache
    Run(command, env);
    for (int r = 0; r < kRounds; ++r) {
      floorTimes.push_back(Run({bench.floorProgram, tree.string()}).seconds);
      Outcome o = Run(command, env);
      if (o.status != 0) state.SkipWithError("Zemfo.exe failed");
      programTimes.push_back(o.seconds);
    }
  }
  double floorSeconds = Median(floorTimes), programSeconds = Median(programTimes);
  state.counters["floor_ms"] = floorSeconds * 1000;
  state.counters["program_ms"] = programSeconds * 1000;
  state.counters["x_floor"] = programSeconds / floorSeconds;
  state.counters["peak_MB"] = process_bench::PeakMB(bench.base / "peak.txt", command, env);
  double calls = SystemCalls(command, env);
  if (calls > 0) {
    // The program's start and end are counted out with a run on an empty folder.
    fs::path empty = bench.base / "empty";
    fs::create_directories(empty);
    double fixed = SystemCalls(bench.Command(mode, WinPath(empty)), env);
    state.counters["calls_per_file"] = (calls - fixed) / files;
  }
}

// "/CRL " with the start path in upper case against the same run in exact case.
void BM_OtherCase(benchmark::State& state) {
  Bench& bench = TheBench();
  const int files = static_cast<int>(state.range(0));
  const fs::path& tree = bench.SmallTree(files);
  auto env = bench.Environment(bench.Script("/CRL "));
  auto exact = bench.Command("/CRL ", WinPath(tree));
  auto other = bench.Command("/CRL ", Upper(WinPath(tree)));
  std::vector<double> exactTimes, otherTimes;
  for (auto _ : state) {
    Run(exact, env);
    for (int r = 0; r < kShortRounds; ++r) {
      exactTimes.push_back(Run(exact, env).seconds);
      Outcome o = Run(other, env);
      if (o.status != 0) state.SkipWithError("Zemfo.exe failed");
      otherTimes.push_back(o.seconds);
    }
  }
  state.counters["exact_ms"] = Median(exactTimes) * 1000;
  state.counters["other_ms"] = Median(otherTimes) * 1000;
  state.counters["x_exact"] = Median(otherTimes) / Median(exactTimes);
}

// "/CML " comparing a list of a million lines (about 46 MB) with itself, against
// reading the list and splitting its lines in C++; the program's peak memory.
double ReadAndSplit(const fs::path& list) {
  auto begin = std::chrono::steady_clock::now();
  std::ifstream in(list, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.emplace_back(bytes, start, end - start);
    start = end + 2;
  }
  benchmark::DoNotOptimize(lines.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_CompareLists(benchmark::State& state) {
  Bench& bench = TheBench();
  const int lines = static_cast<int>(state.range(0));
  fs::path list = bench.base / "big.zfl";
  {
    std::ofstream out(list, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < lines; ++i)
      out << "C:\\photos\\2024\\d" << i / 1000 << "\\img_" << i << ".jpg;" << static_cast<long long>((i * 2654435761u) % 2000000000u) - 999999999
          << "\r\n";
  }
  fs::path script = bench.base / "cml.txt";
  {
    std::ofstream out(script, std::ios::trunc);
    out << "answer open " << WinPath(list) << "\nclose frmCRC\n";
  }
  auto env = bench.Environment(script.string());
  auto command = bench.Command("/CML ", WinPath(list));
  std::vector<double> splitTimes, programTimes;
  for (auto _ : state) {
    ReadAndSplit(list);
    for (int r = 0; r < 3; ++r) {
      splitTimes.push_back(ReadAndSplit(list));
      Outcome o = Run(command, env);
      if (o.status != 0) state.SkipWithError("Zemfo.exe failed");
      programTimes.push_back(o.seconds);
    }
  }
  state.counters["list_MB"] = static_cast<double>(fs::file_size(list)) / 1e6;
  state.counters["split_ms"] = Median(splitTimes) * 1000;
  state.counters["program_ms"] = Median(programTimes) * 1000;
  state.counters["x_split"] = Median(programTimes) / Median(splitTimes);
  state.counters["peak_MB"] = process_bench::PeakMB(bench.base / "peak.txt", command, env);
}

// A 100-file "/CRL " saving its list into a folder of 200 entries against the same
// saving into an empty folder.
void BM_SaveIntoFullFolder(benchmark::State& state) {
  Bench& bench = TheBench();
  const int entries = static_cast<int>(state.range(0));
  fs::path tree = bench.base / "hundred";
  if (!fs::exists(tree)) process_bench::MakeTree(tree, 100, process_bench::Content::Random);
  fs::path full = bench.base / "full", empty = bench.base / "emptyfolder";
  fs::create_directories(full);
  fs::create_directories(empty);
  for (int i = 0; i < entries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "list%03d.zfl", i);
    std::ofstream(full / name) << "Z:\\x;1\r\n";
  }
  auto side = [&](const std::string& name, const fs::path& folder) {
    fs::path list = folder / "saved.zfl";
    fs::path script = bench.base / (name + ".txt");
    std::ofstream(script, std::ios::trunc) << "answer save " << WinPath(list) << "\n";
    process_bench::Side s;
    s.name = name;
    s.prepare = [list] { process_bench::Remove(list); };
    auto command = bench.Command("/CRL ", WinPath(tree));
    auto env = bench.Environment(script.string());
    s.run = [command, env] { return process_bench::Run(command, env); };
    s.check = [list](const process_bench::Outcome& o) { return o.status == 0 && fs::exists(list); };
    return s;
  };
  process_bench::Side a = side("full", full), b = side("empty", empty);
  for (auto _ : state) process_bench::Report(state, a, b, process_bench::Alternate(a, b, kShortRounds));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int size : process_bench::TreeSizes()) {
    benchmark::RegisterBenchmark("BM_AgainstFloor/CRL", BM_AgainstFloor, std::string("/CRL "))
        ->Arg(size)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AgainstFloor/CRC", BM_AgainstFloor, std::string("/CRC "))
        ->Arg(size)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_OtherCase", BM_OtherCase)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_SaveIntoFullFolder", BM_SaveIntoFullFolder)
      ->Arg(200)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CompareLists", BM_CompareLists)
      ->Arg(1000000)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
