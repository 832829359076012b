// The copy tool as a user runs it: Zemfo.exe "/SCH " with the window's destination
// set and the start button clicked, on a tree of 10,000 (or 100,000) files of 8 B to
// 64 KB, alternated with its peer in the same run:
//   FirstRun   into an empty destination (verified, through the temporary file) vs cp -r
//   SecondRun  over an equal destination, nothing to copy                        vs rsync -a
//   Move       within one file system, the source deleted after each verified copy
//                                                                                 vs cp -r && rm -rf
// Counters: medians of each side (ms), the ratio pair by pair, system calls per file.
#include "ProcessBench.h"

namespace {

using namespace process_bench;

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

const Tree& Source(int files) { return TheScratch().RandomTree("src", files); }

// An empty source, for counting out the process's own start and end.
fs::path EmptySource() {
  fs::path empty = TheScratch() / "empty";
  fs::create_directories(empty);
  return empty;
}

// The copy window's script: the destination, the move options, the start button.
std::vector<std::string> WindowScript(const fs::path& destination, bool move) {
  std::vector<std::string> lines = {"set frmMain.cbOut " + WinPath(destination)};
  if (move) {
    lines.push_back("check frmMain.cxMoveFiles 1");
    lines.push_back("check frmMain.cxRemoveToRecycler 0");
  }
  lines.push_back("click frmMain.btStart");
  return lines;
}

// Zemfo.exe's copy window on source, copying (or moving) into destination.
Counted OurRun(const std::string& name, const fs::path& source, const fs::path& destination, bool move) {
  Counted run;
  run.command = Scratch::Zemfo("/SCH " + WinPath(source));
  run.env = TheScratch().ZemfoEnvironment(TheScratch().Script(name, WindowScript(destination, move)));
  return run;
}

Side Ours(const Counted& run) {
  Side side;
  side.name = "zemfo";
  side.run = [run] { return Run(run.command, run.env); };
  return side;
}

// Writes of the round before reach the disk before the next timed run.
void Settle() { ::sync(); }

Outcome Sum(const Outcome& a, const Outcome& b) {
  Outcome o = a;
  o.wall += b.wall;
  o.cpu += b.cpu;
  o.status = a.status != 0 ? a.status : b.status;
  return o;
}

void BM_FirstRunAgainstCpR(benchmark::State& state) {
  const Tree& tree = Source(static_cast<int>(state.range(0)));
  Scratch& s = TheScratch();
  fs::path ours = s / "first-zemfo", theirs = s / "first-cp";
  Counted ourRun = OurRun("first", tree.root, ours, false);
  ourRun.prepare = [ours] {
    Remove(ours);
    Settle();
  };
  Side a = Ours(ourRun);
  a.prepare = ourRun.prepare;
  a.check = [ours, &tree](const Outcome& o) { return o.status == 0 && FileCount(ours) == tree.files; };
  Counted cpRun{[theirs] {
                  Remove(theirs);
                  Settle();
                },
                {"cp", "-r", tree.root.string(), theirs.string()},
                {}};
  Side b;
  b.name = "cp_r";
  b.prepare = cpRun.prepare;
  b.run = [cpRun] { return Run(cpRun.command); };
  b.check = [theirs, &tree](const Outcome& o) { return o.status == 0 && FileCount(theirs) == tree.files; };
  for (auto _ : state) Report(state, a, b, Alternate(a, b));
  fs::path emptyOurs = s / "first-empty-zemfo", emptyTheirs = s / "first-empty-cp";
  Counted ourEmpty = OurRun("first-empty", EmptySource(), emptyOurs, false);
  ourEmpty.prepare = [emptyOurs] { Remove(emptyOurs); };
  ourRun.prepare();
  state.counters["zemfo_peak_MB"] = PeakMB(s / "peak.txt", ourRun.command, ourRun.env);
  CallsPerFile(state, s, "zemfo_calls_per_file", tree.files, ourRun, ourEmpty, "copy-first");
  CallsPerFile(state, s, "cp_calls_per_file", tree.files, cpRun,
               {[emptyTheirs] { Remove(emptyTheirs); },
                {"cp", "-r", EmptySource().string(), emptyTheirs.string()},
                {}});
  state.counters["files"] = tree.files;
  state.counters["MB"] = static_cast<double>(tree.bytes) / 1e6;
  Remove(ours);
  Remove(theirs);
}

void BM_SecondRunAgainstRsyncA(benchmark::State& state) {
  const Tree& tree = Source(static_cast<int>(state.range(0)));
  Scratch& s = TheScratch();
  fs::path ours = s / "second-zemfo", theirs = s / "second-rsync";
  Remove(ours);
  Remove(theirs);
  Counted ourRun = OurRun("second", tree.root, ours, false);
  Side a = Ours(ourRun);
  // The first run makes the equal destination; every later run finds it equal.
  if (a.run().status != 0 || FileCount(ours) != tree.files) {
    state.SkipWithError("the first run did not copy the tree");
    return;
  }
  Counted rsync{[] {}, {"rsync", "-a", tree.root.string() + "/", theirs.string() + "/"}, {}};
  if (Run(rsync.command).status != 0) {
    state.SkipWithError("rsync -a failed (Debian package rsync)");
    return;
  }
  Settle();
  Side b;
  b.name = "rsync_a";
  b.run = [rsync] { return Run(rsync.command); };
  for (auto _ : state) Report(state, a, b, Alternate(a, b));
  fs::path emptyOurs = s / "second-empty-zemfo", emptyTheirs = s / "second-empty-rsync";
  fs::create_directories(emptyOurs);
  CallsPerFile(state, s, "zemfo_calls_per_file", tree.files, ourRun,
               OurRun("second-empty", EmptySource(), emptyOurs, false), "copy-second");
  CallsPerFile(state, s, "rsync_calls_per_file", tree.files, rsync,
               {[] {}, {"rsync", "-a", EmptySource().string() + "/", emptyTheirs.string() + "/"}, {}});
  state.counters["files"] = tree.files;
  Remove(ours);
  Remove(theirs);
}

void BM_MoveAgainstCpRAndRmRf(benchmark::State& state) {
  const Tree& tree = Source(static_cast<int>(state.range(0)));
  Scratch& s = TheScratch();
  fs::path ourSource = s / "move-src-zemfo", ours = s / "move-zemfo";
  fs::path theirSource = s / "move-src-cp", theirs = s / "move-cp";
  // A fresh copy of the tree to move, with the source's times.
  auto fresh = [&tree](const fs::path& source, const fs::path& destination) {
    Remove(source);
    Remove(destination);
    Run({"cp", "-a", tree.root.string(), source.string()});
    Settle();
  };
  Counted ourRun = OurRun("move", ourSource, ours, true);
  ourRun.prepare = [=] { fresh(ourSource, ours); };
  Side a = Ours(ourRun);
  a.prepare = ourRun.prepare;
  a.check = [=, &tree](const Outcome& o) {
    return o.status == 0 && FileCount(ours) == tree.files && FileCount(ourSource) == 0;
  };
  Side b;
  b.name = "cp_r_rm_rf";
  b.prepare = [=] { fresh(theirSource, theirs); };
  b.run = [=] {
    Outcome copied = Run({"cp", "-r", theirSource.string(), theirs.string()});
    if (copied.status != 0) return copied;
    return Sum(copied, Run({"rm", "-rf", theirSource.string()}));
  };
  b.check = [=, &tree](const Outcome& o) { return o.status == 0 && FileCount(theirs) == tree.files; };
  for (auto _ : state) Report(state, a, b, Alternate(a, b));
  fs::path emptyOurs = s / "move-empty-zemfo";
  Counted ourEmpty = OurRun("move-empty", EmptySource(), emptyOurs, true);
  ourEmpty.prepare = [emptyOurs] { Remove(emptyOurs); };
  CallsPerFile(state, s, "zemfo_calls_per_file", tree.files, ourRun, ourEmpty, "move");
  state.counters["files"] = tree.files;
  for (const fs::path& left : {ourSource, ours, theirSource, theirs}) Remove(left);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Register("BM_FirstRunAgainstCpR", BM_FirstRunAgainstCpR, TreeSizes());
  Register("BM_SecondRunAgainstRsyncA", BM_SecondRunAgainstRsyncA, TreeSizes());
  Register("BM_MoveAgainstCpRAndRmRf", BM_MoveAgainstCpRAndRmRf, TreeSizes());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
