// The duplicate search as a user runs it: Zemfo.exe "/DBL " with the search button
// clicked, on a tree of 10,000 (or 100,000) files of 8 bytes to 64 KB of which 10 % are
// copies of others, alternated with jdupes -r (and rmlint) in one run. The program's
// workers are threads, so the CPU of the whole process is set against jdupes' beside
// the wall times. The same search in this process shows where the time goes under a
// profiler. Counters: medians (ms), the ratios pair by pair, peak memory of a run,
// system calls per file.
#include "ProcessBench.h"
#include "duplicates/frmDoubles.h"
#include "platform/machine.h"
#include "platform/ui/toolkit.h"
#include "support/Checksums.h"
#include "support/ProgramState.h"

namespace {

using namespace process_bench;

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

const Tree& Files(int files) {
  return TheScratch().Cached("tree" + std::to_string(files), [files] {
    return MakeTree(TheScratch() / ("tree" + std::to_string(files)), files, Content::Random, 10);
  });
}

Counted OurRun(const std::string& name, const fs::path& root, const std::string& trace = {}) {
  std::vector<std::string> lines = {"click frmDoubles.btFind"};
  if (!trace.empty()) lines.push_back("dump");
  return {[] {}, Scratch::Zemfo("/DBL " + WinPath(root)),
          TheScratch().ZemfoEnvironment(TheScratch().Script(name, lines), trace)};
}

// The nodes of tvMain in the trace's first dump: a group's first file and its copies.
int Nodes(const fs::path& trace) {
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("\"event\":\"dump\"") == std::string::npos) continue;
    std::size_t at = line.find("\"tvMain\"");
    if (at != std::string::npos) at = line.find("\"nodes\":[", at);
    if (at == std::string::npos) return -1;
    std::size_t end = line.find(']', at);
    int count = 0;
    for (std::size_t p = line.find("\"key\":", at); p < end; p = line.find("\"key\":", p + 1)) ++count;
    return count;
  }
  return -1;
}

// jdupes and rmlint end with 0, or 1 when they found duplicates, as they see fit.
Side Peer(const std::string& name, const std::vector<std::string>& command) {
  Side side;
  side.name = name;
  side.run = [command] { return Run(command); };
  side.check = [](const Outcome& o) { return o.status == 0 || o.status == 1; };
  return side;
}

Side Ours(const fs::path& root) {
  Counted run = OurRun("doubles", root);
  Side side;
  side.name = "zemfo";
  side.run = [run] { return Run(run.command, run.env); };
  return side;
}

// The whole program checked once on the tree: every group and every copy shown. The
// search groups by fast checksum, so among 100,000 different files a pair or two
// may share one by chance and show as one more group: more nodes are no fault.
bool Checked(benchmark::State& state, const Tree& tree) {
  fs::path trace = TheScratch() / "doubles-trace.jsonl";
  Counted checked = OurRun("doubles-checked", tree.root, trace.string());
  Run(checked.command, checked.env);
  int nodes = Nodes(trace);
  state.counters["nodes"] = nodes;
  state.counters["nodes_expected"] = tree.groups + tree.copies;
  if (nodes >= tree.groups + tree.copies) return true;
  std::fprintf(stderr, "the window showed %d nodes of %d\n", nodes, tree.groups + tree.copies);
  state.SkipWithError("the window did not show every group and copy");
  return false;
}

void BM_DoublesAgainstJdupes(benchmark::State& state) {
  const Tree& tree = Files(static_cast<int>(state.range(0)));
  if (!Checked(state, tree)) return;
  Side a = Ours(tree.root);
  std::vector<std::string> jdupes = {"jdupes", "-r", "-q", tree.root.string()};
  Side b = Peer("jdupes_r", jdupes);
  for (auto _ : state) Report(state, a, b, Alternate(a, b), true);
  Counted ourRun = OurRun("doubles", tree.root);
  state.counters["zemfo_peak_MB"] = PeakMB(TheScratch() / "peak.txt", ourRun.command, ourRun.env);
  state.counters["jdupes_peak_MB"] = PeakMB(TheScratch() / "peak.txt", jdupes);
  fs::path empty = TheScratch() / "empty";
  fs::create_directories(empty);
  CallsPerFile(state, TheScratch(), "zemfo_calls_per_file", tree.files, ourRun, OurRun("doubles-empty", empty),
               "doubles");
  CallsPerFile(state, TheScratch(), "jdupes_calls_per_file", tree.files, {[] {}, jdupes, {}},
               {[] {}, {"jdupes", "-r", "-q", empty.string()}, {}});
  state.counters["files"] = tree.files;
  state.counters["copies"] = tree.copies;
}

void BM_DoublesAgainstRmlint(benchmark::State& state) {
  const Tree& tree = Files(static_cast<int>(state.range(0)));
  Side a = Ours(tree.root);
  // Its summary goes to a file of the bench: as root, rmlint replaces an output it is
  // given, and /dev/null would become a plain file.
  Side b = Peer("rmlint",
                {"rmlint", "-o", "summary:" + (TheScratch() / "rmlint-summary.txt").string(), tree.root.string()});
  for (auto _ : state) Report(state, a, b, Alternate(a, b), true);
}

// The window's search in this process, as the button starts it.
void BM_DoublesSearchInProcess(benchmark::State& state) {
  const Tree& tree = Files(static_cast<int>(state.range(0)));
  class frmDoubles& form = frmDoubles();
  form.Load();
  int nodes = 0;
  for (auto _ : state) {
    StartPath = host::FromHostPath(tree.root.string());
    form.btFind_Click();
    nodes = form.tvMain.Nodes().Count();
  }
  state.counters["nodes"] = nodes;
  if (nodes < tree.groups + tree.copies) state.SkipWithError("a group or a copy is missing");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  host::StartOptions options;
  options.prefix = (TheScratch() / "inprocess-prefix").string();
  options.currentDir = TheScratch().Base().string();
  ui::StartOptions toolkit;
  toolkit.backend = "headless";
  toolkit.quietLastDump = true;
  if (!host::StartPlatform(options) || !ui::Start(toolkit)) return 1;
  InitCRCTable();
  RegDefaultRoot = 0x80000002u;
  RegDefaultPath = u"SOFTWARE\\Holvenar\\Zemfo";
  DoublesPatternListKey = RegDefaultPath + u"\\Doubles Pattern List";
  DoublesSourcesKey = RegDefaultPath + u"\\Doubles Sources";
  Register("BM_DoublesAgainstJdupes", BM_DoublesAgainstJdupes, TreeSizes());
  Register("BM_DoublesAgainstRmlint", BM_DoublesAgainstRmlint, TreeSizes());
  for (int size : TreeSizes())
    benchmark::RegisterBenchmark("BM_DoublesSearchInProcess", BM_DoublesSearchInProcess)
        ->Arg(size)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
