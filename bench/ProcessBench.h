// Whole-process benchmarks: a generated tree of mixed sizes in a temporary folder,
// the built Zemfo.exe run on a throw-away machine through the headless script, a
// peer program run the same way, the two alternated round by round, medians of wall
// and CPU time, and system calls counted by strace.
//
// Sizes and rounds come from the environment so that a quick run stays quick:
//   ZEMFO_BENCH_LARGE=1     adds the 100,000-file trees to the 10,000-file ones
//   ZEMFO_BENCH_ROUNDS=N    rounds of each pair (default 5)
//   ZEMFO_BENCH_STRACE=0    leaves out the system-call counts
//   ZEMFO_BENCH_EXE=PATH    measures another build of the program (an older one)
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if !defined(ZEMFO_EXE) || !defined(ZEMFO_SOURCE_DIR)
#error "the whole-process benchmarks need the test helpers' ZEMFO_EXE and ZEMFO_SOURCE_DIR"
#endif

extern char** environ;

namespace process_bench {

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::string>;

inline int EnvNumber(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : otherwise;
}
inline int Rounds() { return std::max(1, EnvNumber("ZEMFO_BENCH_ROUNDS", 5)); }
inline bool Large() { return EnvNumber("ZEMFO_BENCH_LARGE", 0) != 0; }
inline bool CountCalls() { return EnvNumber("ZEMFO_BENCH_STRACE", 1) != 0; }
// The tree sizes of a run: 10,000 files, and 100,000 when asked for.
inline std::vector<int> TreeSizes() { return Large() ? std::vector<int>{10000, 100000} : std::vector<int>{10000}; }

struct Outcome {
  double wall = 0;  // seconds
  double cpu = 0;   // user and system seconds of the process and its threads
  int status = -1;  // exit status, -1 when it did not exit or could not start
};

// Runs a program without a shell: the host's environment with env set over it (an
// empty value removes the variable), standard input, output and error on /dev/null.
inline Outcome Run(const std::vector<std::string>& argv, const Environment& env = {}, const std::string& cwd = {}) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (env.count(entry.substr(0, entry.find('=')))) continue;
    envText.push_back(entry);
  }
  for (const auto& [k, v] : env)
    if (!v.empty()) envText.push_back(k + "=" + v);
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
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  Outcome out;
  auto begin = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return out;
  int status = 0;
  struct rusage usage = {};
  if (::wait4(pid, &status, 0, &usage) != pid) return out;
  out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  out.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline std::string WinPath(const fs::path& host) {
  std::string s = "Z:" + host.string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void Remove(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Regular files below a folder.
inline int FileCount(const fs::path& root) {
  int count = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    count += it->is_regular_file(ec) ? 1 : 0;
  return count;
}

// The file lengths of the mix: a third under 1 KB, a third 1 to 8 KB, a third 8 to
// 64 KB; the i-th file of a tree always gets the same length. At least 8 bytes, so
// that the file's number written into it keeps it unlike every other.
inline std::size_t MixedLength(std::mt19937_64& random, int i) {
  switch (i % 3) {
    case 0: return 8 + random() % 1016;
    case 1: return 1024 + random() % (8192 - 1024);
    default: return 8192 + random() % (65536 - 8192);
  }
}

enum class Content { Random, Text };

struct Tree {
  fs::path root;
  int files = 0;
  std::int64_t bytes = 0;
  int holding = 0;  // Text trees: files that hold the needle
  int copies = 0;   // files that repeat an earlier file
  int groups = 0;   // files that have at least one copy
};

// Words for text files, in the Windows code page (Cyrillic in cp1251).
inline const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = {"lorem",
                                                 "ipsum",
                                                 "dolor",
                                                 "sit",
                                                 "amet",
                                                 "file",
                                                 "folder",
                                                 "copy",
                                                 "list",
                                                 "tree",
                                                 "\xf2\xe5\xea\xf1\xf2",
                                                 "\xef\xe0\xef\xea\xe0",
                                                 "\xcf\xce\xc8\xd1\xca",
                                                 "\xa8\xeb\xea\xe0"};
  return words;
}
constexpr const char* kNeedle = "needle";

// files files in folders of 100, ten folders to a parent (root/g0/d00/f000.dat ...).
// Random content differs in every file (each holds its number), except that
// copiesPercent of the files repeat an earlier one; text content holds the needle, in some letter
// case, in one file of twenty.
inline Tree MakeTree(const fs::path& root, int files, Content content, int copiesPercent = 0, unsigned seed = 2027) {
  Tree tree;
  tree.root = root;
  tree.files = files;
  std::mt19937_64 random(seed);
  std::vector<fs::path> made;
  std::set<std::size_t> copied;
  std::string bytes;
  for (int i = 0; i < files; ++i) {
    int folder = i / 100;
    fs::path dir = root / ("g" + std::to_string(folder / 10)) / ("d" + std::to_string(folder));
    if (i % 100 == 0) fs::create_directories(dir);
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.%s", i % 100, content == Content::Text ? "txt" : "dat");
    fs::path path = dir / name;
    std::size_t length = MixedLength(random, i);
    if (copiesPercent > 0 && !made.empty() && static_cast<int>(random() % 100) < copiesPercent) {
      std::error_code ec;
      std::size_t pick = random() % made.size();
      const fs::path& from = made[pick];
      fs::copy_file(from, path, ec);
      if (copied.insert(pick).second) ++tree.groups;
      tree.bytes += static_cast<std::int64_t>(fs::file_size(from, ec));
      ++tree.copies;
      continue;
    }
    bytes.clear();
    if (content == Content::Random) {
      bytes.resize(length);
      for (std::size_t b = 0; b < length; b += 8) {
        std::uint64_t r = random();
        std::memcpy(&bytes[b], &r, std::min<std::size_t>(8, length - b));
      }
      const std::uint64_t number = static_cast<std::uint64_t>(i);
      std::memcpy(&bytes[0], &number, sizeof number);
    } else {
      while (bytes.size() < length) bytes += Words()[random() % Words().size()] + (random() % 12 ? " " : "\r\n");
      bytes.resize(length);
      if (i % 20 == 7 && length > 0) {
        static const char* const forms[] = {" needle ", " NEEDLE ", " NeEdLe ", "nEEDLe"};
        bytes.insert(random() % length, forms[random() % 4]);
        ++tree.holding;
      }
    }
    WriteFile(path, bytes);
    tree.bytes += static_cast<std::int64_t>(bytes.size());
    made.push_back(path);
  }
  return tree;
}

// A temporary folder for one benchmark program: the trees, a throw-away machine
// (prefix and home) for Zemfo.exe, the floor program; removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "zemfo-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    base_ = pattern;
    fs::create_directories(base_ / "prefix");
    fs::create_directories(base_ / "home");
  }
  ~Scratch() { Remove(base_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& Base() const { return base_; }
  fs::path operator/(const std::string& relative) const { return base_ / relative; }

  // The environment of a headless run with that script and no trace.
  Environment ZemfoEnvironment(const fs::path& script, const std::string& trace = {}) const {
    return {{"ZEMFO_PREFIX", (base_ / "prefix").string()},
            {"HOME", (base_ / "home").string()},
            {"XDG_DATA_HOME", (base_ / "home/.local/share").string()},
            {"XDG_CONFIG_HOME", (base_ / "home/.config").string()},
            {"ZEMFO_UI", "headless"},
            {"ZEMFO_UI_SCRIPT", script.string()},
            {"ZEMFO_UI_TRACE", trace},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""}};
  }
  // The program's command line for one argument text.
  static std::vector<std::string> Zemfo(const std::string& argument) {
    const char* other = std::getenv("ZEMFO_BENCH_EXE");
    return {other && *other ? other : ZEMFO_EXE, argument};
  }
  // A script file of these lines.
  fs::path Script(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    fs::path path = base_ / (name + ".script");
    WriteFile(path, text);
    return path;
  }

  // The shared floor beside the repository (beside the clone's folder in a work
  // tree), built once with cc -O2; empty when it cannot be built.
  const std::string& Floor() {
    if (!floorTried_) {
      floorTried_ = true;
      std::string source = std::string(ZEMFO_SOURCE_DIR) + "/../shared/bench/floor.c";
      if (!fs::exists(source)) source = std::string(ZEMFO_SOURCE_DIR) + "/../../shared/bench/floor.c";
      std::string program = (base_ / "floor").string();
      if (Run({"cc", "-O2", "-o", program, source}).status == 0) floor_ = program;
    }
    return floor_;
  }

  // A tree made once per run and kept for every benchmark of the program.
  const Tree& Cached(const std::string& key, const std::function<Tree()>& make) {
    auto it = trees_.find(key);
    if (it == trees_.end()) it = trees_.emplace(key, make()).first;
    return it->second;
  }

  // A tree of random files, made once per run in the folder NAME followed by its count.
  const Tree& RandomTree(const std::string& name, int files) {
    std::string folder = name + std::to_string(files);
    return Cached(folder, [this, folder, files] { return MakeTree(*this / folder, files, Content::Random); });
  }

 private:
  fs::path base_;
  bool floorTried_ = false;
  std::string floor_;
  std::map<std::string, Tree> trees_;
};

// One contestant: what makes its round possible (untimed), the timed run, and
// whether that run did its work (untimed).
struct Side {
  std::string name;
  std::function<void()> prepare = [] {};
  std::function<Outcome()> run;
  std::function<bool(const Outcome&)> check = [](const Outcome& o) { return o.status == 0; };
};

struct Pairing {
  std::vector<double> wallA, wallB, cpuA, cpuB;
  std::string failed;  // the side whose run or check failed, empty when all went well
};

// A and B in turn after one warm-up each, A B A B ..., the cache warm for both.
inline Pairing Alternate(const Side& a, const Side& b, int rounds = Rounds()) {
  Pairing p;
  for (int r = -1; r < rounds && p.failed.empty(); ++r) {
    for (const Side* side : {&a, &b}) {
      side->prepare();
      Outcome o = side->run();
      if (!side->check(o)) {
        p.failed = side->name;
        break;
      }
      if (r < 0) continue;
      bool first = side == &a;
      (first ? p.wallA : p.wallB).push_back(o.wall);
      (first ? p.cpuA : p.cpuB).push_back(o.cpu);
    }
  }
  return p;
}

// Medians of ratios taken pair by pair, so that a drift of the machine's speed
// during the run cancels out.
inline double PairRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  return Median(ratios);
}

// Counters of a pairing: each side's median wall (and CPU) in milliseconds and the
// ratio A / B; with cpu, the CPU ratio too.
inline void Report(benchmark::State& state, const Side& a, const Side& b, const Pairing& p, bool cpu = false) {
  if (!p.failed.empty()) {
    state.SkipWithError((p.failed + " failed or left a wrong result").c_str());
    return;
  }
  state.counters[a.name + "_ms"] = Median(p.wallA) * 1000;
  state.counters[b.name + "_ms"] = Median(p.wallB) * 1000;
  state.counters["ratio"] = PairRatio(p.wallA, p.wallB);
  if (cpu) {
    state.counters[a.name + "_cpu_ms"] = Median(p.cpuA) * 1000;
    state.counters[b.name + "_cpu_ms"] = Median(p.cpuB) * 1000;
    state.counters["cpu_ratio"] = PairRatio(p.cpuA, p.cpuB);
  }
}

// System calls of one run under strace -f -c; 0 when strace is missing or the run failed.
inline double SystemCalls(const Scratch& scratch, const std::vector<std::string>& command, const Environment& env = {},
                          std::string* table = nullptr) {
  fs::path report = scratch / "strace.txt";
  std::vector<std::string> traced = {"strace", "-f", "-c", "-o", report.string()};
  traced.insert(traced.end(), command.begin(), command.end());
  Outcome o = Run(traced, env);
  if (o.status < 0 || o.status > 1) return 0;
  std::ifstream in(report);
  std::string line, last, all;
  while (std::getline(in, line)) {
    all += line + "\n";
    if (line.find("total") != std::string::npos) last = line;
  }
  if (table) *table = all;
  std::istringstream fields(last);
  double percent = 0, seconds = 0, usecs = 0, calls = 0;
  fields >> percent >> seconds >> usecs >> calls;
  return calls;
}

// The peak resident memory of one run in MB, from /usr/bin/time (package time): the
// rusage of a child started straight from this process would count this process's
// pages, which the child shares until it starts its program. 0 when time is missing.
inline double PeakMB(const fs::path& scratchFile, const std::vector<std::string>& command,
                     const Environment& env = {}) {
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", scratchFile.string()};
  timed.insert(timed.end(), command.begin(), command.end());
  Outcome o = Run(timed, env);
  long kilobytes = 0;
  std::ifstream(scratchFile) >> kilobytes;
  return o.status < 0 ? 0 : static_cast<double>(kilobytes) / 1024.0;
}

// One command for counting system calls: what it needs first, the command, its environment.
struct Counted {
  std::function<void()> prepare = [] {};
  std::vector<std::string> command;
  Environment env;
};

// The system calls per file of a side: a run on the tree less a run on an empty
// tree (the process's start and end), over the files. ZEMFO_BENCH_STRACE_DIR, when
// set, keeps the tree run's strace table there under label (or the counter's name).
inline void CallsPerFile(benchmark::State& state, const Scratch& scratch, const std::string& counter, int files,
                         const Counted& onTree, const Counted& onEmpty, const std::string& label = {}) {
  if (!CountCalls() || files <= 0) return;
  std::string table;
  onTree.prepare();
  double calls = SystemCalls(scratch, onTree.command, onTree.env, &table);
  if (calls <= 0) return;
  onEmpty.prepare();
  double fixed = SystemCalls(scratch, onEmpty.command, onEmpty.env);
  state.counters[counter] = (calls - fixed) / files;
  if (const char* dir = std::getenv("ZEMFO_BENCH_STRACE_DIR"); dir && *dir) {
    WriteFile(fs::path(dir) / ((label.empty() ? counter : label) + "-" + std::to_string(files) + ".txt"), table);
  }
}

// Registers a benchmark once per tree size, one iteration (the rounds are inside).
inline void Register(const std::string& name, void (*function)(benchmark::State&), const std::vector<int>& sizes) {
  for (int size : sizes)
    benchmark::RegisterBenchmark(name.c_str(), function)->Arg(size)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace process_bench
