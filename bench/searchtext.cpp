// The text search as a user runs it: Zemfo.exe "/SRT " with the text typed and the
// button clicked, on a tree of 10,000 (or 100,000) text files of 8 B to 64 KB (Latin and
// Cyrillic words in the Windows code page, one file in twenty holding the needle in
// some letter case), alternated with grep -ril (one thread each) in one run; rg -il -j1
// beside it. The same search in this process shows where the time goes under a
// profiler. Counters: medians (ms), the ratio pair by pair, system calls per file.
#include "ProcessBench.h"
#include "platform/text.h"
#include "platform/ui/toolkit.h"
#include "support/FileFinder.h"
#include "tests/testing/TempPrefix.h"

namespace {

using namespace process_bench;

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

const Tree& Texts(int files) {
  return TheScratch().Cached("text" + std::to_string(files), [files] {
    return MakeTree(TheScratch() / ("text" + std::to_string(files)), files, Content::Text);
  });
}

Counted OurRun(const std::string& name, const fs::path& root, const std::string& trace = {}) {
  std::vector<std::string> lines = {"set frmSearchText.txMain " + std::string(kNeedle), "click frmSearchText.btFind"};
  if (!trace.empty()) lines.push_back("dump");
  return {[] {}, Scratch::Zemfo("/SRT " + WinPath(root)),
          TheScratch().ZemfoEnvironment(TheScratch().Script(name, lines), trace)};
}

// The files the window lists in the trace's first dump: the items of lbMain.
int Listed(const fs::path& trace) {
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("\"event\":\"dump\"") == std::string::npos) continue;
    std::size_t at = line.find("\"lbMain\"");
    if (at == std::string::npos) return -1;
    at = line.find("\"items\":[", at);
    std::size_t end = line.find(']', at);
    if (at == std::string::npos || end == std::string::npos) return -1;
    int count = 0;
    for (std::size_t p = line.find(".txt\"", at); p < end; p = line.find(".txt\"", p + 1)) ++count;
    return count;
  }
  return -1;
}

// A peer with the C locale, so that grep folds the same bytes for everyone.
Side Peer(const std::string& name, const std::vector<std::string>& command) {
  Side side;
  side.name = name;
  side.run = [command] { return Run(command, {{"LC_ALL", "C"}}); };
  side.check = [](const Outcome& o) { return o.status == 0; };
  return side;
}

void BM_SearchAgainstGrep(benchmark::State& state) {
  const Tree& tree = Texts(static_cast<int>(state.range(0)));
  Scratch& s = TheScratch();
  fs::path trace = s / "search-trace.jsonl";
  Counted checked = OurRun("search-checked", tree.root, trace.string());
  Run(checked.command, checked.env);
  int listed = Listed(trace);
  state.counters["listed"] = listed;
  state.counters["holding"] = tree.holding;
  if (listed != tree.holding) {
    state.SkipWithError("the window did not list every file holding the text");
    return;
  }
  Counted ourRun = OurRun("search", tree.root);
  Side a;
  a.name = "zemfo";
  a.run = [ourRun] { return Run(ourRun.command, ourRun.env); };
  Side grep = Peer("grep_ril", {"grep", "-ril", kNeedle, tree.root.string()});
  for (auto _ : state) Report(state, a, grep, Alternate(a, grep), true);
  state.counters["zemfo_peak_MB"] = PeakMB(s / "peak.txt", ourRun.command, ourRun.env);
  fs::path empty = s / "empty";
  fs::create_directories(empty);
  CallsPerFile(state, s, "zemfo_calls_per_file", tree.files, ourRun, OurRun("search-empty", empty), "search");
  CallsPerFile(state, s, "grep_calls_per_file", tree.files, {[] {}, {"grep", "-ril", kNeedle, tree.root.string()}, {}},
               {[] {}, {"grep", "-ril", kNeedle, empty.string()}, {}});
  state.counters["files"] = tree.files;
}

void BM_SearchAgainstRipgrep(benchmark::State& state) {
  const Tree& tree = Texts(static_cast<int>(state.range(0)));
  Counted ourRun = OurRun("search", tree.root);
  Side a;
  a.name = "zemfo";
  a.run = [ourRun] { return Run(ourRun.command, ourRun.env); };
  Side rg = Peer("rg_il_j1", {"rg", "-il", "--no-config", "-j1", kNeedle, tree.root.string()});
  for (auto _ : state) Report(state, a, rg, Alternate(a, rg), true);
}

// The search alone, in this process, on the same tree.
void BM_SearchInProcess(benchmark::State& state) {
  const Tree& tree = Texts(static_cast<int>(state.range(0)));
  Text root = cp::FromUtf8(WinPath(tree.root));
  FindFilesContainingText(cp::Ascii(kNeedle), root, u"*.*");  // the files in the page cache
  std::size_t found = 0;
  for (auto _ : state)
    found = static_cast<std::size_t>(FindFilesContainingText(cp::Ascii(kNeedle), root, u"*.*").Count());
  if (found != static_cast<std::size_t>(tree.holding))
    state.SkipWithError("the search did not find every file holding the text");
  state.counters["files"] = tree.files;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  testing_support::TempPrefix machine;
  ui::StartOptions toolkit;
  toolkit.backend = "headless";
  toolkit.quietLastDump = true;
  if (!ui::Start(toolkit)) return 1;
  Register("BM_SearchAgainstGrep", BM_SearchAgainstGrep, TreeSizes());
  Register("BM_SearchAgainstRipgrep", BM_SearchAgainstRipgrep, TreeSizes());
  for (int size : TreeSizes())
    benchmark::RegisterBenchmark("BM_SearchInProcess", BM_SearchInProcess)
        ->Arg(size)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
