// "/DBL ": the duplicate window's search and grouping, its mask box and the extra
// source folders, run end to end through the headless script and trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "support/PathText.h"
#include "tests/e2e/duplicates_e2e.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/HostFixtures.h"

namespace {

using duplicates_e2e::DoublesRun;
using duplicates_e2e::KeyOf;
using duplicates_e2e::kLoading;
using duplicates_e2e::kPatternListKey;
using duplicates_e2e::kSourcesKey;
using duplicates_e2e::TreeNode;

const std::string kTitle = "Grelk's Zemfo  v 0.9.8.3 JQ";

class DoublesSearch : public DoublesRun {};

TEST_F(DoublesSearch, LoadShowsTheWindowWithoutSearching) {
  machine.MakeFile("a.txt", "same");
  machine.MakeFile("b.txt", "same");
  Run(Start(), {"dump"});
  const auto* form = Dumped("frmDoubles", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE((*form)["visible"].boolean);
  EXPECT_EQ((*form)["caption"].text, kTitle + " -  Дубликаты файлов каталога " + cp::ToUtf8(ShortenPath(machine.Path())));
  EXPECT_EQ((*form)["controls"]["cbPattern"]["text"].text, "*.*");
  EXPECT_TRUE((*form)["controls"]["btFind"]["enabled"].boolean);
  EXPECT_EQ((*form)["controls"]["btKill"]["text"].text, "Удалить выделенные");
  EXPECT_TRUE(Nodes(0).empty());
}

TEST_F(DoublesSearch, NoMatchingFileLeavesTheProgressNodeAlone) {
  machine.MakeFile("a.txt", "same");
  machine.MakeFile("b.txt", "same");
  Run(Start(), {"set frmDoubles.cbPattern *.doc", "click frmDoubles.btFind", "dump"});
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{{"Load", kLoading, "", false, false}}));
}

TEST_F(DoublesSearch, ExactlyOneFileEndsWithAnEmptyTree) {
  machine.MakeFile("only.txt", "alone");
  Run(Start(), {"click frmDoubles.btFind", "dump"});
  EXPECT_TRUE(Nodes(0).empty());
}

TEST_F(DoublesSearch, ThreeEqualFilesAtPositionsZeroFourAndNine) {
  for (int i = 0; i < 10; ++i) machine.MakeFile("f" + std::to_string(i) + ".txt", "other " + std::to_string(i));
  for (int i : {0, 4, 9}) machine.MakeFile("f" + std::to_string(i) + ".txt", "the same text");
  Run(Start(), {"click frmDoubles.btFind", "dump"});
  std::string key = KeyOf("the same text");
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{
                          {key, File("f0.txt"), "", false, true},
                          {key + " 4", File("f4.txt"), key, true, false},
                          {key + " 9", File("f9.txt"), key, true, false},
                      }));
}

TEST_F(DoublesSearch, GroupsStandInTheOrderTheirSecondFileIsReached) {
  machine.MakeFile("a.txt", "one");
  machine.MakeFile("b.txt", "two");
  machine.MakeFile("c.txt", "two");
  machine.MakeFile("sub/d.txt", "one");
  machine.MakeFile("sub/e.txt", "two");
  Run(Start(), {"click frmDoubles.btFind", "dump"});
  std::string one = KeyOf("one"), two = KeyOf("two");
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{
                          {two, File("b.txt"), "", false, true},
                          {two + " 2", File("c.txt"), two, true, false},
                          {one, File("a.txt"), "", false, true},
                          {one + " 3", File("sub/d.txt"), one, true, false},
                          {two + " 4", File("sub/e.txt"), two, true, false},
                      }));
}

TEST_F(DoublesSearch, SpecialAndUnreadableFilesStayOutWhileEmptyFilesGroup) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  machine.MakeFile("a-empty.txt", "");
  machine.MakeFile("b-empty.txt", "");
  // Held by another program that shares no reading: no process of the layer reads
  // it, root included, so its 50 KB are unknown.
  machine.MakeFile("c-held.txt", std::string(50 * 1024, 'h'));
  testing_support::HeldByAnotherProgram held(machine.Path("c-held.txt"));
  ASSERT_TRUE(held.Held());
  std::vector<std::string> specials;
  const std::pair<testing_support::SpecialKind, const char*> kinds[] = {
      {testing_support::SpecialKind::Fifo, "d-fifo"},
      {testing_support::SpecialKind::Socket, "e-socket"},
      {testing_support::SpecialKind::CharDevice, "f-device"},
  };
  for (const auto& [kind, name] : kinds) {
    std::string why = testing_support::MakeSpecial(kind, machine.Host(name));
    if (why.empty()) specials.push_back(name);
    else std::cerr << "no " << testing_support::SpecialName(kind) << " in the fixture: " << why << "\n";
  }
  ASSERT_FALSE(specials.empty());
  machine.MakeFile("g.txt", "pair");
  machine.MakeFile("h.txt", "pair");
  Run(Start(), {"click frmDoubles.btFind", "dump", "click frmDoubles.btKill", "dump"});
  const std::string pair = KeyOf("pair");
  const std::string last = std::to_string(3 + specials.size() + 1);  // h.txt's place in the list
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{
                          {"k0", File("a-empty.txt"), "", false, true},
                          {"k0 1", File("b-empty.txt"), "k0", true, false},
                          {pair, File("g.txt"), "", false, true},
                          {pair + " " + last, File("h.txt"), pair, true, false},
                      }));
  const std::string caption = Caption(1), counted = " -  2 удалено. Их размер 0 Kb";
  EXPECT_EQ(caption.substr(caption.size() - std::min(caption.size(), counted.size())), counted);
  // Only the ticked copies went; what was left out is where it was.
  EXPECT_FALSE(machine.Exists("b-empty.txt"));
  EXPECT_FALSE(machine.Exists("h.txt"));
  for (const char* kept : {"a-empty.txt", "c-held.txt", "g.txt"}) EXPECT_TRUE(machine.Exists(kept)) << kept;
  for (const std::string& special : specials) EXPECT_TRUE(machine.Exists(special)) << special;
}

TEST_F(DoublesSearch, ASecondSearchReplacesTheWholeTreeTicksIncluded) {
  machine.MakeFile("a.txt", "same");
  machine.MakeFile("b.txt", "same");
  machine.MakeFile("c.txt", "pair");
  machine.MakeFile("d.txt", "pair");
  std::string same = KeyOf("same");
  Run(Start(), {"click frmDoubles.btFind", "tick frmDoubles.tvMain " + same + " 1 0", "set frmDoubles.cbPattern c.txt;d.txt",
                "click frmDoubles.btFind", "dump"});
  std::string pair = KeyOf("pair");
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{{pair, File("c.txt"), "", false, true},
                                             {pair + " 1", File("d.txt"), pair, true, false}}));
}

TEST_F(DoublesSearch, EnterInTheMaskBoxSearchesAndTheStartPathGainsItsBackslash) {
  machine.MakeFile("a.txt", "same");
  machine.MakeFile("b.txt", "same");
  machine.MakeFile("c.doc", "same");
  Run(Start(), {"set frmDoubles.cbPattern *.txt", "key frmDoubles.cbPattern down 13", "dump", "click frmDoubles.btKill", "dump"});
  std::string key = KeyOf("same");
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{{key, File("a.txt"), "", false, true},
                                             {key + " 1", File("b.txt"), key, true, false}}));
  // The deletion's caption shortens the start path as the search left it.
  std::string shortened = cp::ToUtf8(ShortenPath(machine.Path() + u"\\"));
  EXPECT_EQ(Caption(1).substr(0, Caption(1).find(" - ", kTitle.size() + 3)),
            kTitle + " -  Дубликаты файлов каталога " + shortened);
}

TEST_F(DoublesSearch, SearchRemembersTheMaskFirstAndTheListAfterIt) {
  Remember(kPatternListKey, {"*.doc", "*.txt"});
  machine.MakeFile("a.txt", "x");
  Run(Start(), {"set frmDoubles.cbPattern *.bmp", "click frmDoubles.btFind", "dump"});
  const auto* form = Dumped("frmDoubles", 0);
  ASSERT_NE(form, nullptr);
  // The box shows the list it was loaded with; the registry has the new mask first.
  const auto& items = (*form)["controls"]["cbPattern"]["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "*.doc");
  EXPECT_EQ(items[1].text, "*.txt");
  EXPECT_EQ(Remembered(kPatternListKey), (std::vector<std::string>{"*.bmp", "*.doc", "*.txt"}));
}

TEST_F(DoublesSearch, CtrlDeleteForgetsTheMaskInTheBoxOnly) {
  struct Case {
    std::string text;
    std::string modifiers;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"*.doc", "ctrl", {"*.txt", "*.bmp"}},              // forgotten in the box and the registry
      {"*.DOC", "ctrl", {"*.doc", "*.txt", "*.bmp"}},     // compared with regard to case
      {"*.xls", "ctrl", {"*.doc", "*.txt", "*.bmp"}},     // not in the list
      {"*.doc", "ctrl shift", {"*.doc", "*.txt", "*.bmp"}},  // Ctrl+Shift+Delete does nothing
      {"*.doc", "", {"*.doc", "*.txt", "*.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + c.modifiers);
    DeleteRegKey(win::HKEY_LOCAL_MACHINE, kPatternListKey);
    host::SetRegistryWriteAccess(std::string("HKLM"));
    DeleteRegKey(win::HKEY_LOCAL_MACHINE, kPatternListKey);
    host::SetRegistryWriteAccess(std::nullopt);
    Remember(kPatternListKey, {"*.doc", "*.txt", "*.bmp"});
    Run(Start(), {"set frmDoubles.cbPattern " + c.text, "key frmDoubles.cbPattern down 46 " + c.modifiers, "dump"});
    const auto* form = Dumped("frmDoubles", 0);
    ASSERT_NE(form, nullptr);
    std::vector<std::string> shown;
    for (const auto& item : (*form)["controls"]["cbPattern"]["items"].items) shown.push_back(item.text);
    EXPECT_EQ(shown, c.left);
    EXPECT_EQ(Remembered(kPatternListKey), c.left);
    EXPECT_EQ((*form)["controls"]["cbPattern"]["text"].text, c.text);
  }
}

TEST_F(DoublesSearch, EmptyStartPathDisablesFindAndEnterSearchesTheSourcesOnly) {
  machine.MakeFile("src/a.txt", "same");
  machine.MakeFile("src/b.txt", "same");
  Remember(kSourcesKey, {cp::ToUtf8(machine.Path("src"))});
  Run("", {"click frmDoubles.btSources", "key frmDoubles.cbPattern down 13", "dump"});
  const auto* form = Dumped("frmDoubles", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE((*form)["controls"]["btFind"]["enabled"].boolean);
  std::string key = KeyOf("same");
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{{key, File("src/a.txt"), "", false, true},
                                             {key + " 1", File("src/b.txt"), key, true, false}}));
}

TEST_F(DoublesSearch, TicksOfTheSourceWindowDecideWhichRememberedFoldersAreSearched) {
  machine.MakeFile("start/a.txt", "same");
  machine.MakeFile("one/b.txt", "same");
  machine.MakeFile("two/c.txt", "same");
  machine.MakeFile("three/d.txt", "same");
  std::vector<std::string> folders = {cp::ToUtf8(machine.Path("one")), cp::ToUtf8(machine.Path("two")),
                                      cp::ToUtf8(machine.Path("three"))};
  Remember(kSourcesKey, folders);
  std::string start = cp::ToUtf8(machine.Path("start"));
  Run(start, {"click frmDoubles.btSources", "dump", "tick frmSources.lbSources 0 1", "tick frmSources.lbSources 2 1",
              "close frmSources", "click frmDoubles.btFind", "dump"});
  const auto* sources = Dumped("frmSources", 0);
  ASSERT_NE(sources, nullptr);
  EXPECT_EQ((*sources)["caption"].text, "Искать в каталогах");
  std::vector<std::string> shown;
  for (const auto& item : (*sources)["controls"]["lbSources"]["items"].items) shown.push_back(item.text);
  EXPECT_EQ(shown, folders);
  for (const auto& tick : (*sources)["controls"]["lbSources"]["checked"].items) EXPECT_FALSE(tick.boolean);

  std::string key = KeyOf("same");
  EXPECT_EQ(Nodes(1), (std::vector<TreeNode>{{key, start + "\\a.txt", "", false, true},
                                             {key + " 1", folders[0] + "\\b.txt", key, true, false},
                                             {key + " 2", folders[2] + "\\d.txt", key, true, false}}));
  // Ticks are not remembered.
  EXPECT_EQ(Remembered(kSourcesKey), folders);
}

TEST_F(DoublesSearch, SourceWindowClosedWithoutTicksLeavesTheStartPathAlone) {
  machine.MakeFile("start/a.txt", "same");
  machine.MakeFile("one/b.txt", "same");
  Remember(kSourcesKey, {cp::ToUtf8(machine.Path("one"))});
  Run(cp::ToUtf8(machine.Path("start")), {"click frmDoubles.btSources", "close frmSources", "click frmDoubles.btFind", "dump"});
  EXPECT_TRUE(Nodes(0).empty());
  EXPECT_EQ(Remembered(kSourcesKey), (std::vector<std::string>{cp::ToUtf8(machine.Path("one"))}));
}

TEST_F(DoublesSearch, AddingAndRemovingSourcesRewritesTheRememberedList) {
  machine.MakeFolder("one");
  machine.MakeFolder("two");
  machine.MakeFolder("three");
  std::string one = cp::ToUtf8(machine.Path("one")), two = cp::ToUtf8(machine.Path("two")),
              three = cp::ToUtf8(machine.Path("three"));
  Remember(kSourcesKey, {one, two});
  Run(Start(), {"click frmDoubles.btSources", "answer folder " + three, "click frmSources.btAddSource",
                "answer folder " + one, "click frmSources.btAddSource", "answer folder " + cp::ToUtf8(machine.Path("none")),
                "click frmSources.btAddSource", "select frmSources.lbSources 1", "click frmSources.btRemoveSource", "dump"});
  const auto* sources = Dumped("frmSources", 0);
  ASSERT_NE(sources, nullptr);
  std::vector<std::string> shown;
  for (const auto& item : (*sources)["controls"]["lbSources"]["items"].items) shown.push_back(item.text);
  EXPECT_EQ(shown, (std::vector<std::string>{one, three}));
  EXPECT_EQ(Remembered(kSourcesKey), (std::vector<std::string>{one, three}));
}

TEST_F(DoublesSearch, ASearchWhileTheSourceWindowIsOpenScansEveryListedFolder) {
  machine.MakeFile("start/a.txt", "same");
  machine.MakeFile("one/b.txt", "same");
  machine.MakeFile("two/c.txt", "same");
  std::string one = cp::ToUtf8(machine.Path("one")), two = cp::ToUtf8(machine.Path("two"));
  Remember(kSourcesKey, {one});
  Run(cp::ToUtf8(machine.Path("start")),
      {"click frmDoubles.btSources", "answer folder " + two, "click frmSources.btAddSource", "click frmDoubles.btFind", "dump"});
  std::string key = KeyOf("same");
  ASSERT_EQ(Nodes(0).size(), 3u);
  EXPECT_EQ(Nodes(0)[1].text, one + "\\b.txt");
  EXPECT_EQ(Nodes(0)[2].text, two + "\\c.txt");
}

// The same file reached twice must never be offered as a copy of itself: the paths
// below are all one file or one folder.
TEST_F(DoublesSearch, TheSameFileReachedTwiceIsNeverItsOwnCopy) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no hard link
  machine.MakeFile("start/inner/a.txt", "only copy");
  machine.MakeFile("start/inner/b.txt", "a real copy");
  machine.MakeFile("elsewhere/c.txt", "a real copy");
  ASSERT_EQ(::link(machine.Host("start/inner/a.txt").c_str(), machine.Host("start/hard.txt").c_str()), 0);
  machine.MakeLink("linked", machine.Host("start/inner"));
  std::string inner = cp::ToUtf8(machine.Path("start/inner"));
  std::string upper = inner;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string slashes = inner;
  for (char& c : slashes)
    if (c == '\\') c = '/';
  // The source folder given twice, in another case, with "/", through a link, and
  // lying inside the start folder; the masks name every file twice.
  Remember(kSourcesKey, {inner, upper, slashes, cp::ToUtf8(machine.Path("linked")), cp::ToUtf8(machine.Path("elsewhere"))});
  std::string start = cp::ToUtf8(machine.Path("start"));
  Run(start, {"set frmDoubles.cbPattern *.txt;*.TXT", "click frmDoubles.btSources", "click frmDoubles.btFind", "dump"});
  std::vector<TreeNode> nodes = Nodes(0);
  std::string copy = KeyOf("a real copy");
  ASSERT_EQ(nodes.size(), 2u) << ::testing::PrintToString(nodes);
  EXPECT_EQ(nodes[0].key, copy);
  EXPECT_EQ(nodes[0].text, start + "\\inner\\b.txt");
  EXPECT_EQ(nodes[1].text, cp::ToUtf8(machine.Path("elsewhere")) + "\\c.txt");
  EXPECT_TRUE(nodes[1].checked);
}

}  // namespace
