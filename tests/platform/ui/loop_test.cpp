// The message loop: script input when idle, nested DoEvents, modal loops, timers on
// the virtual clock, the end of input, and exits from handlers.
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ui/commoncontrols.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/toolkit.h"
#include "tests/testing/UiTesting.h"

using ui_testing::frmDialog;
using ui_testing::frmProbe;
using ui_testing::Harness;

TEST(MessageLoop, ScriptActionsRunWhenIdleInOrder) {
  Harness h({"set frmProbe.txName abc", "click frmProbe.btGo", "close frmProbe"});
  frmProbe probe;
  std::vector<Text> seen;
  probe.onGo = [&] { seen.push_back(probe.txName.GetText()); };
  probe.Show();
  EXPECT_TRUE(seen.empty()) << "nothing of the script runs before the loop is idle";
  ui::RunMessageLoop();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], u"abc");
  EXPECT_FALSE(probe.Loaded());
  EXPECT_EQ(h.Find({{"event", "unload"}, {"form", "frmProbe"}}).size(), 1u);
}

TEST(MessageLoop, DoEventsWithNothingPendingRunsNothing) {
  Harness h({"click frmProbe.btGo"});
  frmProbe probe;
  int clicks = 0;
  probe.onGo = [&] { ++clicks; };
  probe.Show();
  ui::DoEvents();
  EXPECT_EQ(clicks, 0) << "script input is not pending until the program waits";
}

TEST(MessageLoop, NestedDoEventsRunsDueTimersOfOtherHandlers) {
  Harness h({"click frmProbe.btGo", "close frmProbe"});
  frmProbe probe;
  std::vector<int> ticksSeenInLoop;
  probe.onGo = [&] {
    probe.clTick.SetEnabled(true);
    for (int i = 0; i < 3; ++i) {
      ui::AdvanceClock(100);  // a long walk takes time and yields
      ui::DoEvents();
      ticksSeenInLoop.push_back(probe.ticks);
    }
    probe.clTick.SetEnabled(false);
  };
  probe.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(ticksSeenInLoop, (std::vector<int>{1, 2, 3}));
}

TEST(MessageLoop, TimerHandlerIsNotReenteredByItsOwnDoEvents) {
  Harness h({"wait 250", "close frmProbe"});
  frmProbe probe;
  int depth = 0, deepest = 0;
  probe.onTick = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    ui::AdvanceClock(500);
    ui::DoEvents();
    --depth;
  };
  probe.clTick.SetEnabled(true);
  probe.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(deepest, 1);
}

TEST(MessageLoop, TimersFireOnTheVirtualClockWithoutWaiting) {
  Harness h({"wait 350", "close frmProbe"}, 5000);
  frmProbe probe;
  std::vector<std::uint32_t> at;
  probe.onTick = [&] { at.push_back(win::GetTickCount()); };
  probe.clTick.SetEnabled(true);
  probe.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(at, (std::vector<std::uint32_t>{5100, 5200, 5300}));
  EXPECT_EQ(win::GetTickCount(), 5350u);
}

// "await FILE" holds the script, not the clock's timers nor the program, until
// another thread or program makes the file: the first click is seen before it exists.
TEST(MessageLoop, AwaitHoldsTheScriptUntilItsFileExistsWithTheClockStill) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zemfo-await-XXXXXX";
  std::string pattern = dir.string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string file = pattern + "/go";
  Harness h({"click frmProbe.btGo", "await " + file, "click frmProbe.btGo", "close frmProbe"}, 5000);
  frmProbe probe;
  std::vector<std::uint32_t> clicks;
  std::vector<bool> fileThere;
  std::thread maker;
  probe.onGo = [&] {
    clicks.push_back(win::GetTickCount());
    fileThere.push_back(std::filesystem::exists(file));
    if (clicks.size() == 1) maker = std::thread([&file] { std::ofstream(file) << "go"; });
  };
  probe.Show();
  ui::RunMessageLoop();
  if (maker.joinable()) maker.join();
  EXPECT_EQ(clicks, (std::vector<std::uint32_t>{5000, 5000}));
  EXPECT_EQ(fileThere, (std::vector<bool>{false, true}));
  EXPECT_EQ(h.Find({{"event", "action"}, {"line", 2}}).size(), 1u);
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
}

TEST(MessageLoop, TimerOfAnUnloadedFormStops) {
  Harness h({"wait 150", "click frmProbe.btGo", "wait 1000"});
  frmProbe probe;
  frmDialog other;  // keeps the loop alive after the probe is gone
  probe.onGo = [&] { probe.Unload(); };
  probe.clTick.SetEnabled(true);
  probe.Show();
  other.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(probe.ticks, 1);
}

TEST(MessageLoop, ModalShowReturnsOnlyAfterTheFormIsUnloaded) {
  Harness h({"click frmProbe.btGo", "dump", "click frmDialog.btClose", "close frmProbe"});
  frmProbe probe;
  frmDialog dialog;
  std::vector<std::string> order;
  probe.onGo = [&] {
    order.push_back("before");
    dialog.Show(ui::vbModal, &probe);
    order.push_back(dialog.Loaded() ? "after, loaded" : "after, unloaded");
  };
  probe.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(order, (std::vector<std::string>{"before", "after, unloaded"}));
  int modalDumps = 0;
  for (const auto& record : h.Records())
    if (record["event"].text == "dump")
      for (const auto& form : record["forms"].items)
        if (form["name"].text == "frmDialog" && form["modal"].boolean) ++modalDumps;
  EXPECT_EQ(modalDumps, 1) << "the dump ran inside the modal loop";
}

TEST(MessageLoop, UsedUpScriptClosesTheModalFormFirstThenTheRest) {
  Harness h({"click frmProbe.btGo"});
  frmProbe probe;
  frmDialog dialog;
  bool returned = false;
  probe.onGo = [&] {
    dialog.Show(ui::vbModal);
    returned = true;
  };
  probe.Show();
  ui::RunMessageLoop();
  EXPECT_TRUE(returned);
  EXPECT_FALSE(probe.Loaded());
  auto trace = h.Trace();
  auto lastDump = h.Find({{"event", "dump"}, {"last", true}});
  ASSERT_EQ(lastDump.size(), 1u) << "one last dump";
  EXPECT_NE(lastDump[0].find("frmDialog"), std::string::npos);
}

TEST(MessageLoop, FormRefusingToCloseIsDroppedAtTheEndOfInput) {
  Harness h(std::vector<std::string>{});
  frmProbe probe;
  int asked = 0;
  probe.onQuery = [&](int& cancel) {
    ++asked;
    cancel = 1;
  };
  probe.Show();
  ui::RunMessageLoop();  // must not hang
  EXPECT_FALSE(probe.Loaded());
  EXPECT_EQ(asked, 1);
}

TEST(MessageLoop, CloseHandlerEndingTheProcessIsEnteredOnce) {
  Harness h({"close frmProbe"});
  std::string marks = (h.Dir() / "marks").string();
  EXPECT_EXIT(
      {
        frmProbe probe;
        frmDialog other;
        probe.onQuery = [&](int&) {
          std::ofstream(marks, std::ios::app) << "entered\n";
          // What the program's common exit does.
          win::CloseAllHandles();
          win::ExitProcess(0);
        };
        other.Show();
        probe.Show();
        ui::RunMessageLoop();
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(marks);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "entered\n");
  auto trace = h.Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "{\"event\":\"end\",\"code\":0}");
  EXPECT_TRUE(h.Find({{"event", "unload"}}).empty()) << "no window was unloaded through its handlers";
}

TEST(MessageLoop, ScriptNamingNoLoadedFormEndsTheRunWithAnError) {
  struct Case {
    const char* line;
    const char* reason;
  };
  for (Case c : {Case{"click frmNowhere.btGo", "no loaded form"}, Case{"click frmProbe.btNone", "no control"},
                 Case{"set frmProbe.btGo text", "set needs"}, Case{"frobnicate frmProbe", "unknown action"},
                 Case{"wait soon", "wait needs"}, Case{"await", "await needs"},
                 Case{"click frmProbe.lbItems 3", "takes nothing"}, Case{"close frmProbe now", "takes nothing"},
                 Case{"dblclick frmProbe.btGo twice", "takes nothing"}, Case{"dump frmProbe", "dump takes nothing"},
                 // Numbers beyond 32 bits wrapped: a wait ended at once, an index named the array.
                 Case{"wait 3000000000", "wait needs"}, Case{"wait 99999999999999999999", "wait needs"},
                 Case{"click frmProbe.frInfo(4294967295)", "bad control index"},
                 Case{"click frmProbe.frInfo(-1)", "bad control index"},
                 Case{"click frmProbe.frInfo(32768)", "bad control index"},
                 Case{"key frmProbe press 4294967361", "bad key code"}}) {
    Harness h({c.line});
    EXPECT_EXIT(
        {
          frmProbe probe;
          probe.Show();
          ui::RunMessageLoop();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(2), c.reason)
        << c.line;
    EXPECT_EQ(h.Find({{"event", "script-error"}, {"line", 1}}).size(), 1u) << c.line;
    EXPECT_EQ(h.Trace().back(), "{\"event\":\"end\",\"code\":2}") << c.line;
  }
}

TEST(MessageLoop, InputToDisabledControlIsIgnoredAndTraced) {
  Harness h({"click frmProbe.btGo", "close frmProbe"});
  frmProbe probe;
  int clicks = 0;
  probe.onGo = [&] { ++clicks; };
  probe.btGo.SetEnabled(false);
  probe.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(h.Find({{"event", "ignored"}, {"line", 1}}).size(), 1u);
}

// Records are told apart by their values, not by fragments of their text: line 12
// is not line 1, and a text is compared whole after its escapes are read.
TEST(MessageLoop, TraceRecordsAreFoundByTheirFieldsValues) {
  std::vector<std::string> lines(11, "# nothing");
  lines.push_back("click frmProbe.btGo");
  lines.push_back("close frmProbe");
  Harness h(lines);
  frmProbe probe;
  probe.btGo.SetEnabled(false);
  probe.Show();
  ui::RunMessageLoop();
  EXPECT_TRUE(h.Find({{"event", "ignored"}, {"line", 1}}).empty());
  EXPECT_EQ(h.Find({{"event", "ignored"}, {"line", 12}}).size(), 1u);
  EXPECT_EQ(h.Find({{"event", "ignored"}, {"text", "click frmProbe.btGo"}}).size(), 1u);
  EXPECT_TRUE(h.Find({{"event", "ignored"}, {"text", "click frmProbe"}}).empty());
  EXPECT_TRUE(h.Find({{"event", "ignored"}, {"line", "12"}}).empty()) << "a number is no text";
}

TEST(MessageLoop, KeyPreviewLetsTheFormSwallowAKey) {
  class frmKeys : public ui::Form {
   public:
    frmKeys() : Form("frmKeys", u"Keys") {
      txIn.OnKeyPress = [this](int& k) { control.push_back(k); };
    }
    ui::TextBox txIn{*this, "txIn"};
    std::vector<int> form, control;
    void Form_KeyPress(int& k) override {
      form.push_back(k);
      if (k == 27) k = 0;
    }
  };
  Harness h({"key frmKeys.txIn press 65", "key frmKeys.txIn press 27", "key frmKeys press 13", "close frmKeys"});
  frmKeys keys;
  keys.SetKeyPreview(true);
  keys.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(keys.form, (std::vector<int>{65, 27, 13}));
  EXPECT_EQ(keys.control, (std::vector<int>{65, 13})) << "Esc swallowed; a key to the form goes to the focused control";
}

TEST(MessageLoop, ModalFormBlocksInputToTheWindowsBelowIt) {
  Harness h({"click frmProbe.btGo", "click frmProbe.btGo", "close frmProbe", "click frmDialog.btClose",
             "close frmProbe"});
  frmProbe probe;
  frmDialog dialog;
  int clicks = 0;
  probe.onGo = [&] {
    if (++clicks == 1) dialog.Show(ui::vbModal);
  };
  probe.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(h.Find({{"event", "ignored"}, {"reason", "a modal window is open"}}).size(), 2u);
  EXPECT_EQ(h.Find({{"event", "unload"}, {"form", "frmProbe"}}).size(), 1u) << "closed by the last line";
}

TEST(MessageLoop, TimersThatAreDueRunWhileADialogIsUp) {
  class frmTwoTimers : public ui::Form {
   public:
    frmTwoTimers() : Form("frmTwoTimers", u"Timers") {
      for (ui::Timer* t : {&clFirst, &clSecond}) {
        t->SetInterval(100);
        t->SetEnabled(true);
      }
      clFirst.OnTimer = [this] {
        clFirst.SetEnabled(false);
        order.push_back("dialog opens");
        if (openDialog) openDialog(*this);
        order.push_back(ui::DialogIsOpen() ? "still up" : "dialog answered");
      };
      clSecond.OnTimer = [this] {
        clSecond.SetEnabled(false);
        order.push_back(ui::DialogIsOpen() ? "second timer, dialog up" : "second timer");
      };
    }
    ui::Timer clFirst{*this, "clFirst"};
    ui::Timer clSecond{*this, "clSecond"};
    ui::CommonDialog cdMain{*this, "cdMain"};
    std::function<void(frmTwoTimers&)> openDialog;
    std::vector<std::string> order;
  };
  struct Case {
    const char* name;
    std::function<void(frmTwoTimers&)> open;
  };
  for (const Case& c : {Case{"msgbox", [](frmTwoTimers&) { ui::MsgBox(u"?", ui::vbOKOnly, u"T"); }},
                        Case{"input", [](frmTwoTimers&) { ui::InputBox(u"?", u"T"); }},
                        Case{"folder", [](frmTwoTimers& f) { ui::BrowseFolderDialog(u"T", &f); }},
                        Case{"open", [](frmTwoTimers& f) { f.cdMain.ShowOpen(); }},
                        Case{"save", [](frmTwoTimers& f) { f.cdMain.ShowSave(); }}}) {
    Harness h({"wait 150", "close frmTwoTimers"});
    frmTwoTimers form;
    form.openDialog = c.open;
    form.Show();
    ui::RunMessageLoop();
    EXPECT_EQ(form.order, (std::vector<std::string>{"dialog opens", "second timer, dialog up", "dialog answered"}))
        << c.name;
  }
}
