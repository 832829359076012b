// Filling the views row by row headless: 100,000 keyed list-view rows with a
// sub-item, and 30,000 tree nodes in groups of a parent and its children.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"

namespace {

class frmBench : public ui::Form {
 public:
  frmBench() : Form("frmBench", u"Bench") {
    lvMain.ColumnHeaders().Add(0, Text(), u"Файл", 7000);
    lvMain.ColumnHeaders().Add(0, Text(), u"CRC (Fast method)", 2100);
    tvMain.SetCheckboxes(true);
  }
  ui::ListView lvMain{*this, "lvMain"};
  ui::TreeView tvMain{*this, "tvMain"};
};

Text Number(int i) {
  std::string s = std::to_string(i);
  return Text(s.begin(), s.end());
}

void BM_ListViewAddRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    frmBench form;
    form.Show();
    for (int i = 0; i < rows; ++i) {
      Text n = Number(i);
      ui::ListItem* row = form.lvMain.ListItems().Add(0, u"kfile" + n + u".txt", u"C:\\Data\\Sub\\file" + n + u".txt");
      row->SetSubItem(1, u"x" + n + u"/12kb");
      ui::DoEvents();
    }
    benchmark::DoNotOptimize(form.lvMain.ListItems().Count());
    form.Unload();
  }
}
BENCHMARK(BM_ListViewAddRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TreeViewAddNodes(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    frmBench form;
    form.Show();
    auto& tree = form.tvMain.Nodes();
    tree.Add(u"Load", u"Обработка ... обзор каталогов");
    ui::Node* group = nullptr;
    for (int i = 1; i < nodes; ++i) {
      Text n = Number(i);
      if (i % 3 == 1) {
        group = tree.Add(u"k" + n, u"C:\\Data\\file" + n);
        group->SetExpanded(true);
      } else {
        tree.Add(group, ui::tvwChild, group->Key() + u" " + n, u"C:\\Copy\\file" + n)->SetChecked(true);
      }
    }
    benchmark::DoNotOptimize(tree.Count());
    form.Unload();
  }
}
BENCHMARK(BM_TreeViewAddNodes)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ui::StartOptions options;
  options.backend = "headless";
  options.scriptLines = std::vector<std::string>{};
  options.virtualClock = true;
  options.quietLastDump = true;
  ui::Start(options);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
