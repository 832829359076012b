// "/DBL ": the commands on a finished duplicate tree, run end to end: ticking by
// mask, inverting, unticking, the context menu, the checksum tooltip, and deletion
// where nothing is there to delete.
#include <gtest/gtest.h>

#include "support/PathText.h"
#include "tests/e2e/duplicates_e2e.h"

namespace {

using duplicates_e2e::DoublesRun;
using duplicates_e2e::KeyOf;
using duplicates_e2e::TreeNode;

const std::string kTitle = "Grelk's Zemfo  v 0.9.8.3 JQ";

class DoublesCommands : public DoublesRun {
 protected:
  // Two groups: "keep" with copies in old\ and new\, "pair" with its copy in old\.
  void SetUp() override {
    machine.MakeFile("a-keep.txt", "keep");
    machine.MakeFile("b-pair.txt", "pair");
    machine.MakeFile("new/keep.txt", "keep");
    machine.MakeFile("old/keep.txt", "keep");
    machine.MakeFile("old/pair.txt", "pair");
    keep = KeyOf("keep");
    pair = KeyOf("pair");
  }
  std::vector<bool> Ticks(std::size_t dump) const {
    std::vector<bool> ticks;
    for (const TreeNode& n : Nodes(dump)) ticks.push_back(n.checked);
    return ticks;
  }
  std::string keep, pair;
};

TEST_F(DoublesCommands, FreshResultTicksTheCopiesOnly) {
  Run(Start(), {"click frmDoubles.btFind", "dump"});
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{
                          {keep, File("a-keep.txt"), "", false, true},
                          {keep + " 2", File("new/keep.txt"), keep, true, false},
                          {keep + " 3", File("old/keep.txt"), keep, true, false},
                          {pair, File("b-pair.txt"), "", false, true},
                          {pair + " 4", File("old/pair.txt"), pair, true, false},
                      }));
}

TEST_F(DoublesCommands, SelectionByMaskComparesCaseAndTakesGroupNodesToo) {
  struct Case {
    std::string answer;
    std::vector<bool> ticks;  // after unticking all, then ticking by the mask
  };
  const Case cases[] = {
      {"\\old\\", {false, false, true, false, true}},
      {"\\OLD\\", {false, false, false, false, false}},
      {"keep", {true, true, true, false, false}},
      {"new*keep", {false, true, false, false, false}},
      {"pair.t?t", {false, false, false, true, true}},
      // An unclosed list matches nothing and changes nothing.
      {"[old", {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Run(Start(), {"click frmDoubles.btFind", "menu frmDoubles.mnUnselect", "menu frmDoubles.mnSelByMask(0)", "dump",
                  "set frmInputBox.txAnswer " + c.answer, "click frmInputBox.btAnswer", "dump"});
    const auto* box = Dumped("frmInputBox", 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ((*box)["caption"].text, "Введите маску для выделения...");
    EXPECT_EQ((*box)["controls"]["txAnswer"]["text"].text, "");  // no node selected
    EXPECT_EQ(Ticks(1), c.ticks);
  }
}

TEST_F(DoublesCommands, UntickByMaskOffersTheSelectedPathAndAnEmptyAnswerUnticksAll) {
  Run(Start(), {"click frmDoubles.btFind", "menu frmDoubles.mnReSel", "select frmDoubles.tvMain 3",
                "menu frmDoubles.mnSelByMask(1)", "dump", "click frmInputBox.btAnswer", "dump",
                "menu frmDoubles.mnSelByMask(0)", "set frmInputBox.txAnswer", "click frmInputBox.btAnswer", "dump",
                "menu frmDoubles.mnSelByMask(1)", "set frmInputBox.txAnswer", "click frmInputBox.btAnswer", "dump"});
  const auto* box = Dumped("frmInputBox", 0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ((*box)["caption"].text, "Введите маску для снятия выделения");
  EXPECT_EQ((*box)["controls"]["txAnswer"]["text"].text, File("old/keep.txt"));
  // The default unticks the node whose path it is; an empty answer then ticks or
  // unticks every node.
  EXPECT_EQ(Ticks(1), (std::vector<bool>{true, false, false, true, false}));
  EXPECT_EQ(Ticks(2), (std::vector<bool>{true, true, true, true, true}));
  EXPECT_EQ(Ticks(3), (std::vector<bool>{false, false, false, false, false}));
}

TEST_F(DoublesCommands, InvertOnAFreshResultTicksTheGroupsAndUnticksTheCopies) {
  Run(Start(), {"click frmDoubles.btFind", "menu frmDoubles.mnReSel", "dump", "menu frmDoubles.mnUnselect", "dump"});
  EXPECT_EQ(Ticks(0), (std::vector<bool>{true, false, false, true, false}));
  EXPECT_EQ(Ticks(1), (std::vector<bool>{false, false, false, false, false}));
}

TEST_F(DoublesCommands, RightClickShowsTheContextMenuUnlessShiftAloneIsHeld) {
  struct Case {
    std::string modifiers;
    bool popup;
  };
  const Case cases[] = {{"", true}, {"ctrl", true}, {"shift ctrl", true}, {"alt", true}, {"shift", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifiers);
    Run(Start(), {"click frmDoubles.btFind", "select frmDoubles.tvMain 2", "mouse frmDoubles.tvMain up right " + c.modifiers});
    auto popups = Events("popup");
    ASSERT_EQ(popups.size(), c.popup ? 1u : 0u);
    if (!c.popup) continue;
    const auto& items = (*popups[0])["items"];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Выделить содержащие ...");
    EXPECT_EQ(items[1].text, "Снять выделение у содержащих ...");
    EXPECT_EQ(items[2].text, "Инвертировать выделение");
    EXPECT_EQ(items[3].text, "Снять выделение");
  }
}

TEST_F(DoublesCommands, ShiftClickShowsTheWholeFileChecksumAsTheTooltip) {
  std::string expected = duplicates_e2e::Str(duplicates_e2e::AsciiTextCrc("keep"));
  Run(Start(), {"click frmDoubles.btFind", "select frmDoubles.tvMain 2", "mouse frmDoubles.tvMain up left shift", "dump",
                "select frmDoubles.tvMain 1", "key frmDoubles.tvMain down 46", "mouse frmDoubles.tvMain up middle shift", "dump"});
  const auto* first = Dumped("frmDoubles", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((*first)["controls"]["tvMain"]["tooltip"].text, expected);
}

TEST_F(DoublesCommands, DeletionWithNothingToDeleteReportsNoFiles) {
  // Empty tree: the caption stays; a tree without ticks: 0 files and 0 Kb.
  Run(Start(), {"click frmDoubles.btKill", "dump", "click frmDoubles.btFind", "menu frmDoubles.mnUnselect",
                "click frmDoubles.btKill", "dump"});
  std::string caption = kTitle + " -  Дубликаты файлов каталога " + cp::ToUtf8(ShortenPath(machine.Path()));
  EXPECT_EQ(Caption(0), caption);
  std::string searched = kTitle + " -  Дубликаты файлов каталога " + cp::ToUtf8(ShortenPath(machine.Path() + u"\\"));
  EXPECT_EQ(Caption(1), searched + " -  0 удалено. Их размер 0 Kb");
  EXPECT_TRUE(machine.Exists("old/keep.txt"));
}

}  // namespace
