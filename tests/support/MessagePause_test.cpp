// The message-pumping pause on the virtual clock: its results, its length, the
// wrap of the tick counter, and the servicing of input during the pause.
#include "support/MessagePause.h"

#include "platform/ui/toolkit.h"
#include "tests/testing/UiTesting.h"

using ui_testing::frmProbe;
using ui_testing::Harness;

TEST(WaitWithEvents, ResultsAndLengthOnTheVirtualClock) {
  struct Case {
    std::int32_t ms;
    std::uint32_t start;
    std::uint32_t elapsed;
  };
  for (Case c : {Case{0, 1000, 0}, Case{-5, 1000, 0}, Case{1000, 1000, 1000}, Case{1500, 1000, 1500},
                 Case{1000, 0xFFFFFF00u, 1000}}) {
    Harness h(std::vector<std::string>{}, c.start);
    EXPECT_EQ(WaitWithEvents(c.ms), 258) << c.ms;
    EXPECT_EQ(win::GetTickCount() - c.start, c.elapsed) << c.ms << " from " << c.start;
  }
}

TEST(WaitWithEvents, AcrossTheWrapOfTheCounterLastsItsFullLength) {
  Harness h({"wait 100", "click frmProbe.btGo", "wait 5000"}, 0xFFFFFFF0u);
  frmProbe probe;
  std::uint32_t clickedAt = 0;
  probe.onGo = [&] { clickedAt = win::GetTickCount(); };
  probe.Show();
  EXPECT_EQ(WaitWithEvents(1000), 258);
  EXPECT_EQ(clickedAt, 0xFFFFFFF0u + 100u) << "the click was serviced during the pause, after the wrap";
  EXPECT_EQ(win::GetTickCount(), 0xFFFFFFF0u + 1000u);
}

TEST(WaitWithEvents, TimersRunDuringThePauseAndZeroServicesWhatIsDue) {
  Harness h(std::vector<std::string>{}, 2000);
  frmProbe probe;
  probe.clTick.SetEnabled(true);  // every 100 ms
  probe.Show();
  EXPECT_EQ(WaitWithEvents(-5), 258);
  ui::AdvanceClock(100);
  EXPECT_EQ(WaitWithEvents(-5), 258);
  EXPECT_EQ(probe.ticks, 0) << "a negative pause other than -1 services nothing";
  EXPECT_EQ(WaitWithEvents(0), 258);
  EXPECT_EQ(probe.ticks, 1) << "a pause of 0 services what is pending";
  EXPECT_EQ(WaitWithEvents(1000), 258);
  EXPECT_EQ(probe.ticks, 11);
}

TEST(WaitWithEvents, MinusOneServicesUntilTheLastWindowEndsTheProgram) {
  Harness h({"wait 300", "close frmProbe"});
  EXPECT_EXIT(
      {
        frmProbe probe;
        probe.onQuery = [](int&) { win::ExitProcess(0); };
        probe.clTick.SetEnabled(true);
        probe.Show();
        WaitWithEvents(-1);
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(WaitWithEvents, MinusOneReturnsTheFailureWhenNothingCanEverArrive) {
  Harness h(std::vector<std::string>{});
  EXPECT_EQ(WaitWithEvents(-1), -1);
}
