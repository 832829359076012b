// The start of the program on a machine whose registry has seen many runs, against
// the same on a machine that has seen one: each run of the copy window writes a few
// values, and every process that opens the registry first reads its write-ahead log.
#include <string>
#include <system_error>

#include "ProcessBench.h"

namespace {

using namespace process_bench;

constexpr int kEarlierRuns = 150;

// A machine of its own, with a three-file tree and the copy window's script that
// copies it into a folder beside it (equal after the first run).
struct Machine {
  Scratch scratch;
  std::vector<std::string> command;
  Environment env;
  Machine() {
    fs::create_directories(scratch / "src");
    for (int i = 0; i < 3; ++i)
      WriteFile(scratch / ("src/f" + std::to_string(i) + ".txt"), "file " + std::to_string(i));
    fs::create_directories(scratch / "dst");
    command = Scratch::Zemfo("/SCH " + WinPath(scratch / "src"));
    env = scratch.ZemfoEnvironment(scratch.Script("copy", {"set frmMain.cbOut " + WinPath(scratch / "dst"),
                                                           "click frmMain.btStart"}));
  }
  Outcome Once() const { return Run(command, env); }
  double LogKB() const {
    std::error_code ec;
    auto size = fs::file_size(scratch / "prefix/registry.sqlite-wal", ec);
    return ec ? 0 : static_cast<double>(size) / 1024;
  }
};

void BM_StartAfterManyRuns(benchmark::State& state) {
  Machine used, fresh;
  for (int i = 0; i < kEarlierRuns; ++i)
    if (used.Once().status != 0) return state.SkipWithError("an earlier run failed");
  if (fresh.Once().status != 0) return state.SkipWithError("the fresh machine's first run failed");
  Side a{"used"}, b{"fresh"};
  a.run = [&used] { return used.Once(); };
  b.run = [&fresh] { return fresh.Once(); };
  Pairing p;
  for (auto _ : state) p = Alternate(a, b, Rounds() * 4);
  Report(state, a, b, p, true);
  state.counters["used_log_KB"] = used.LogKB();
  state.counters["fresh_log_KB"] = fresh.LogKB();
  if (CountCalls()) {
    state.counters["used_calls"] = SystemCalls(used.scratch, used.command, used.env);
    state.counters["fresh_calls"] = SystemCalls(fresh.scratch, fresh.command, fresh.env);
  }
}
BENCHMARK(BM_StartAfterManyRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
