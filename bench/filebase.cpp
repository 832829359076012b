// The file-base builder as a user runs it: Zemfo.exe "/TOB " on a tree of 10,000 (or
// 100,000) files of 8 B to 64 KB, the base location set and the button clicked (copying,
// numbered names, 256 files to a folder), alternated with cp -r of the same tree in
// one run. Counters: medians of each side (ms), the ratio pair by pair, system calls
// per file.
#include "ProcessBench.h"

namespace {

using namespace process_bench;

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

const Tree& Source(int files) { return TheScratch().RandomTree("src", files); }

// "/TOB " on source building the base in base; the virtual clock then runs past
// the builder's closing pause.
Counted OurRun(const std::string& name, const fs::path& source, const fs::path& base) {
  Counted run;
  run.prepare = [base] {
    Remove(base);
    ::sync();
  };
  run.command = Scratch::Zemfo("/TOB " + WinPath(source));
  run.env = TheScratch().ZemfoEnvironment(TheScratch().Script(name, {"set frmFileBase.txBaseLocation " + WinPath(base),
                                                                     "click frmFileBase.btCreate", "wait 2000"}));
  return run;
}

void BM_FileBaseAgainstCpR(benchmark::State& state) {
  const Tree& tree = Source(static_cast<int>(state.range(0)));
  Scratch& s = TheScratch();
  fs::path ours = s / "base-zemfo", theirs = s / "base-cp";
  Counted ourRun = OurRun("base", tree.root, ours);
  Side a;
  a.name = "zemfo";
  a.prepare = ourRun.prepare;
  a.run = [ourRun] { return Run(ourRun.command, ourRun.env); };
  a.check = [ours, &tree](const Outcome& o) { return o.status == 0 && FileCount(ours) == tree.files; };
  Counted cpRun{[theirs] {
                  Remove(theirs);
                  ::sync();
                },
                {"cp", "-r", tree.root.string(), theirs.string()},
                {}};
  Side b;
  b.name = "cp_r";
  b.prepare = cpRun.prepare;
  b.run = [cpRun] { return Run(cpRun.command); };
  b.check = [theirs, &tree](const Outcome& o) { return o.status == 0 && FileCount(theirs) == tree.files; };
  for (auto _ : state) Report(state, a, b, Alternate(a, b));
  fs::path empty = s / "empty";
  fs::create_directories(empty);
  CallsPerFile(state, s, "zemfo_calls_per_file", tree.files, ourRun, OurRun("base-empty", empty, s / "base-empty"),
               "filebase");
  state.counters["files"] = tree.files;
  Remove(ours);
  Remove(theirs);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Register("BM_FileBaseAgainstCpR", BM_FileBaseAgainstCpR, TreeSizes());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
