// The duplicate window in-process: what the progress node says while the search
// lets messages through, commands given meanwhile, and trees beyond 32,767 nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duplicates/SourceFolders.h"
#include "duplicates/frmDoubles.h"
#include "platform/machine.h"
#include "platform/ui/toolkit.h"
#include "support/ProgramState.h"
#include "tests/testing/TempPrefix.h"

namespace {

class Probe : public ui::Form {
 public:
  Probe() : ui::Form("frmProbe", u"probe") {}
  ui::Timer tmr{*this, "tmr"};
};

class DoublesWindow : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override {
    ui::StartOptions options;
    options.backend = "headless";
    options.scriptLines = std::vector<std::string>{};
    options.quietLastDump = true;
    ASSERT_TRUE(ui::Start(options));
    RegDefaultRoot = 0x80000002u;
    RegDefaultPath = u"SOFTWARE\\Holvenar\\Zemfo";
    DoublesPatternListKey = RegDefaultPath + u"\\Doubles Pattern List";
    DoublesSourcesKey = RegDefaultPath + u"\\Doubles Sources";
    SourceFolders.clear();
    StartPath = machine.Path();
  }
  // Runs watch at every servicing of the queue from now on.
  void Watch(const std::function<void()>& watch) {
    probe_.Load();
    probe_.tmr.SetInterval(1);
    probe_.tmr.SetEnabled(true);
    probe_.tmr.OnTimer = [watch] {
      watch();
      ui::AdvanceClock(5);  // due again at the next servicing
    };
    ui::AdvanceClock(5);
  }
  Probe probe_;
};

TEST_F(DoublesWindow, ProgressNodeCountsTheFilesInSteps) {
  struct Case {
    int files;
    std::vector<Text> texts;
  };
  const Case cases[] = {
      {101, {u"Обработка ... обзор каталогов", u"Обработка ... 0 %", u"Обработка ... 50 %", u"Обработка ... 100 %"}},
      // 1 of 1 file: no quotient, the first text stays.
      {1, {u"Обработка ... обзор каталогов"}},
      // 50 of 70 files: 71.4 % is written without its fraction.
      {71, {u"Обработка ... обзор каталогов", u"Обработка ... 0 %", u"Обработка ... 71 %"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    std::string folder = "set" + std::to_string(c.files);
    for (int i = 0; i < c.files; ++i) machine.MakeFile(folder + "/f" + std::to_string(1000 + i) + ".txt", std::to_string(i));
    StartPath = machine.Path(folder);
    class frmDoubles form;
    form.Load();
    std::vector<Text> seen;
    Watch([&form, &seen] {
      const ui::Node* first = form.tvMain.Nodes().Item(1);
      Text text = first ? first->GetText() : u"(none)";
      if (seen.empty() || seen.back() != text) seen.push_back(text);
    });
    form.btFind_Click();
    probe_.tmr.SetEnabled(false);
    EXPECT_EQ(seen, c.texts);
    EXPECT_EQ(form.tvMain.Nodes().Count(), 0);  // every file differs
  }
}

TEST_F(DoublesWindow, CommandsGivenDuringTheSearchWaitForItsEnd) {
  for (int i = 0; i < 120; ++i) machine.MakeFile("f" + std::to_string(100 + i) + ".txt", i % 2 ? "odd" : "even");
  class frmDoubles form;
  form.Load();
  int given = 0;
  Watch([&] {
    // Another search, the tick commands and a deletion while the progress node stands.
    if (form.tvMain.Nodes().Count() == 0 || form.tvMain.Nodes().Item(1)->Key() != u"Load") return;
    ++given;
    form.btFind_Click();
    form.mnReSel_Click();
    form.mnUnselect_Click();
    form.btKill_Click();
  });
  form.btFind_Click();
  probe_.tmr.SetEnabled(false);
  EXPECT_GT(given, 0);
  ui::Nodes& nodes = form.tvMain.Nodes();
  ASSERT_EQ(nodes.Count(), 120);  // two groups of 60 files
  EXPECT_NE(nodes.Item(1)->Key(), u"Load");
  int ticked = 0;
  for (const auto& node : nodes) ticked += node->Checked() ? 1 : 0;
  EXPECT_EQ(ticked, 118);  // the copies, as a fresh result has them
  EXPECT_EQ(form.Caption().find(u"удалено"), Text::npos);
}

TEST_F(DoublesWindow, TreeShowsEveryNodeBeyondSixteenBits) {
  // 11,000 groups of three files: 33,000 nodes.
  const int groups = 11000;
  for (int g = 0; g < groups; ++g)
    for (int copy = 0; copy < 3; ++copy)
      machine.MakeFile("d" + std::to_string(g % 50) + "/g" + std::to_string(g) + "-" + std::to_string(copy), "group " + std::to_string(g));
  class frmDoubles form;
  form.Load();
  form.btFind_Click();
  ui::Nodes& nodes = form.tvMain.Nodes();
  ASSERT_EQ(nodes.Count(), 3 * groups);
  int tops = 0;
  for (const auto& node : nodes) tops += node->Parent() == nullptr ? 1 : 0;
  EXPECT_EQ(tops, groups);
  EXPECT_EQ(nodes.Item(3 * groups)->Parent()->Children(), 2);
}

}  // namespace
