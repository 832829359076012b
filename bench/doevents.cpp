// DoEvents with nothing pending, as the folder walkers call it after every entry,
// with a running timer that is not yet due, and with a window shown by the Qt
// backend drawing offscreen (Qt serviced every few milliseconds; the calls between
// ask Qt's loop whether input waits).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"

namespace {

class frmBench : public ui::Form {
 public:
  frmBench() : Form("frmBench", u"Bench") {}
  ui::Timer clTick{*this, "clTick"};
};

void StartHeadless(bool virtualClock) {
  ui::StartOptions options;
  options.backend = "headless";
  // Script lines put the toolkit on the virtual clock; without them it runs on the real one.
  if (virtualClock) options.scriptLines = std::vector<std::string>{};
  options.virtualClock = virtualClock;
  options.quietLastDump = true;
  ui::Start(options);
}

void BM_DoEventsNothingPending(benchmark::State& state) {
  StartHeadless(true);
  for (auto _ : state) ui::DoEvents();
}
BENCHMARK(BM_DoEventsNothingPending);

void BM_DoEventsTimerNotDue(benchmark::State& state) {
  StartHeadless(state.range(0) != 0);
  frmBench form;
  form.clTick.SetInterval(2000000);
  form.clTick.SetEnabled(true);
  form.Show();
  for (auto _ : state) ui::DoEvents();
  form.Unload();
}
BENCHMARK(BM_DoEventsTimerNotDue)->Arg(1)->Arg(0);

void BM_DoEventsQtWindowShown(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::StartOptions options;
  options.backend = "qt";
  options.quietLastDump = true;
  ui::Start(options);
  frmBench form;
  form.Show();
  for (auto _ : state) ui::DoEvents();
  form.Unload();
}
BENCHMARK(BM_DoEventsQtWindowShown);

}  // namespace

BENCHMARK_MAIN();
