// DoEvents with nothing pending, as the folder walkers call it after every entry,
// and with a running timer that is not yet due.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
