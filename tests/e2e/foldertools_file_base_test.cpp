// "/TOB ": the file-base builder copies or moves the files of its sources into
// numbered folders of N files each, then ends the program.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/mdlRegList.h"
#include "tests/e2e/foldertools_e2e.h"

namespace {

using foldertools_e2e::kAppTitle;
using Strings = std::vector<std::string>;

class FileBase : public foldertools_e2e::FolderToolRun {
 protected:
  // n files named by number in the folder, each holding its own name.
  void Files(const std::string& folder, int n, const std::string& extension = ".txt") {
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%04d%s", i, extension.c_str());
      File(folder + "/" + name, name);
    }
  }
  zemfo_test::RunResult Build(const std::string& start, std::vector<std::string> settings) {
    settings.push_back("click frmFileBase.btCreate");
    return Run("/TOB " + T(start), settings);
  }
};

TEST_F(FileBase, TheWindowStartsWithTheStartPathAsSourceAndBase) {
  Folder("src");
  auto result = Run("/TOB " + T("src"), {"dump"});
  EXPECT_EQ(result.exitCode, 0);
  const auto* form = Form("frmFileBase", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, "Формирование файловой базы");
  EXPECT_EQ(Items("frmFileBase", "lbSources", 0), Strings{T("src")});
  EXPECT_EQ(ControlText("frmFileBase", "txBaseLocation", 0), T("src"));
  EXPECT_EQ(ControlText("frmFileBase", "txDirFormat", 0), "BFx00000");
  EXPECT_EQ(ControlText("frmFileBase", "txFileFormat", 0), "FLx00000");
  EXPECT_EQ(ControlText("frmFileBase", "txFileCount", 0), "256");
  EXPECT_EQ(ControlText("frmFileBase", "cbPattern", 0), "*.*");
  EXPECT_EQ(ControlText("frmFileBase", "btCreate", 0), "Да будет Так");
  EXPECT_EQ((*form)["focus"].text, "btCreate");
  EXPECT_EQ(ControlText("frmFileBase", "frRights", 0), kAppTitle);
  EXPECT_EQ(ControlText("frmFileBase", "fr01(5)", 0), "Директории, содержащие исходные файлы");
  EXPECT_EQ(ControlText("frmFileBase", "opSaveFileNames", 0), "Не изменять имена файлов");
}

TEST_F(FileBase, TenFilesThreeToAFolderGiveFourFoldersNumberedOnFromFolderToFolder) {
  Files("src", 10);
  auto result = Build("src", {"set frmFileBase.txFileCount 3", "set frmFileBase.txBaseLocation " + T("base")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(machine_.List("base"), (Strings{"BFx00000000", "BFx00000001", "BFx00000002", "BFx00000003"}));
  EXPECT_EQ(machine_.List("base/BFx00000000"), (Strings{"FLx00000000.txt", "FLx00000001.txt", "FLx00000002.txt"}));
  EXPECT_EQ(machine_.List("base/BFx00000002"), (Strings{"FLx00000006.txt", "FLx00000007.txt", "FLx00000008.txt"}));
  EXPECT_EQ(machine_.List("base/BFx00000003"), Strings{"FLx00000009.txt"});
  EXPECT_EQ(machine_.ReadFile("base/BFx00000001/FLx00000004.txt"), "f0004.txt");
  EXPECT_EQ(machine_.List("src").size(), 10u);  // copied, not moved
}

TEST_F(FileBase, FoldersAreFilledWithoutATrailingEmptyOne) {
  struct Case {
    int files;
    const char* count;
    std::size_t folders;
    std::size_t inLast;
  };
  const Case cases[] = {{9, "3", 3, 3}, {256, "256", 1, 256}, {257, "256", 2, 1}, {5, "2.5", 3, 1}, {7, "3.5", 2, 3}};
  for (const Case& c : cases) {
    std::string source = "src" + std::to_string(c.files) + "-" + c.count;
    std::string base = "base" + std::to_string(c.files) + "-" + c.count;
    Files(source, c.files);
    Build(source, {std::string("set frmFileBase.txFileCount ") + c.count, "set frmFileBase.txBaseLocation " + T(base)});
    Strings folders = machine_.List(base);
    ASSERT_EQ(folders.size(), c.folders) << c.files << " by " << c.count;
    EXPECT_EQ(machine_.List(base + "/" + folders.back()).size(), c.inLast) << c.files << " by " << c.count;
  }
}

TEST_F(FileBase, NumberedNamesKeepTheExtensionAndGrowPastThreeDigits) {
  for (int i = 0; i < 1235; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "a%04d%s", i, i == 7 ? ".jpg" : i == 12 ? ".tar.gz" : "");
    File("src/" + std::string(name));
  }
  Build("src", {"set frmFileBase.txBaseLocation " + T("base")});
  EXPECT_TRUE(Exists("base/BFx00000000/FLx00000007.jpg"));
  EXPECT_TRUE(Exists("base/BFx00000000/FLx00000012.gz"));
  EXPECT_TRUE(Exists("base/BFx00000000/FLx00000003"));
  EXPECT_TRUE(Exists("base/BFx00000004/FLx000001234"));
  EXPECT_EQ(machine_.List("base").size(), 5u);
}

TEST_F(FileBase, ASecondRunFindsEveryNameTakenAndPlacesNothing) {
  Files("src", 5);
  Build("src", {"set frmFileBase.txBaseLocation " + T("base")});
  ASSERT_EQ(machine_.List("base/BFx00000000").size(), 5u);
  File("base/BFx00000000/FLx00000002.txt", "changed by the user");
  Build("src", {"set frmFileBase.txBaseLocation " + T("base")});
  EXPECT_EQ(machine_.List("base"), Strings{"BFx00000000"});
  EXPECT_EQ(machine_.List("base/BFx00000000").size(), 5u);
  EXPECT_EQ(machine_.ReadFile("base/BFx00000000/FLx00000002.txt"), "changed by the user");
}

TEST_F(FileBase, ASecondRunOverFullFoldersFindsEveryFileInPlaceAndPlacesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    std::string third;  // the name of file 3 in the second folder
  };
  const Case cases[] = {
      {"numbered names", {}, "FLx00000003.txt"},
      {"kept names", {"check frmFileBase.opSaveFileNames 1"}, "f0003.txt"},
  };
  Files("src", 10);
  for (const Case& c : cases) {
    std::string base = std::string("base-") + (c.settings.empty() ? "numbered" : "kept");
    Strings settings = c.settings;
    settings.insert(settings.end(), {"set frmFileBase.txFileCount 3", "set frmFileBase.txBaseLocation " + T(base)});
    Build("src", settings);
    ASSERT_EQ(machine_.List(base).size(), 4u) << c.name;
    Build("src", settings);
    EXPECT_EQ(machine_.List(base), (Strings{"BFx00000000", "BFx00000001", "BFx00000002", "BFx00000003"})) << c.name;
    for (const char* folder : {"BFx00000000", "BFx00000001", "BFx00000002"})
      EXPECT_EQ(machine_.List(base + "/" + folder).size(), 3u) << c.name << " " << folder;
    EXPECT_EQ(machine_.List(base + "/BFx00000003").size(), 1u) << c.name;
    EXPECT_EQ(machine_.ReadFile(base + "/BFx00000001/" + c.third), "f0003.txt") << c.name;
  }
}

TEST_F(FileBase, TheBaseInsideTheSourceDoesNotTakeItsNewFilesAgain) {
  Files("src", 4);
  Build("src", {"set frmFileBase.txFileCount 2"});
  EXPECT_EQ(machine_.List("src/BFx00000000"), (Strings{"FLx00000000.txt", "FLx00000001.txt"}));
  EXPECT_EQ(machine_.List("src/BFx00000001"), (Strings{"FLx00000002.txt", "FLx00000003.txt"}));
  EXPECT_FALSE(Exists("src/BFx00000002"));
}

TEST_F(FileBase, KeptNamesPassOverAFileWhoseNameIsTakenInItsFolder) {
  File("one/a.txt", "first");
  File("two/a.txt", "second");
  File("two/b.txt", "b");
  Build("one", {"answer folder " + T("two"), "click frmFileBase.pbAddSource", "check frmFileBase.opSaveFileNames 1",
                "dump", "set frmFileBase.txBaseLocation " + T("base")});
  EXPECT_FALSE(Control("frmFileBase", "txFileFormat", 0)["enabled"].boolean);
  EXPECT_EQ(Items("frmFileBase", "lbSources", 0), (Strings{T("one"), T("two")}));
  EXPECT_EQ(machine_.List("base/BFx00000000"), (Strings{"a.txt", "b.txt"}));
  EXPECT_EQ(machine_.ReadFile("base/BFx00000000/a.txt"), "first");
  EXPECT_EQ(machine_.ReadFile("two/a.txt"), "second");
}

TEST_F(FileBase, MovingTakesTheFilesOutOfTheSources) {
  Files("src", 3);
  Build("src", {"check frmFileBase.opMoveFiles 1", "set frmFileBase.txBaseLocation " + T("base")});
  EXPECT_EQ(machine_.List("src"), Strings{});
  EXPECT_EQ(machine_.List("base/BFx00000000"), (Strings{"FLx00000000.txt", "FLx00000001.txt", "FLx00000002.txt"}));
}

TEST_F(FileBase, ACountBelowOneOrNoMatchingFileMakesNothing) {
  Files("src", 3);
  for (const char* count : {"0", "-4", "abc", "1e12"}) {
    std::string base = std::string("base") + count;
    Build("src", {std::string("set frmFileBase.txFileCount ") + count, "set frmFileBase.txBaseLocation " + T(base)});
    EXPECT_EQ(EndCode(), 0) << count;
    EXPECT_FALSE(Exists(base)) << count;
  }
  Build("src", {"set frmFileBase.cbPattern *.none", "set frmFileBase.txBaseLocation " + T("nomatch")});
  EXPECT_FALSE(Exists("nomatch"));
}

TEST_F(FileBase, AFolderThatCannotBeMadeStopsTheRunWithAMessage) {
  Files("src", 3);
  auto result = Build("src", {"answer msgbox ok", "set frmFileBase.txBaseLocation Q:\\base"});
  EXPECT_EQ(result.exitCode, 0);
  auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ((*boxes[0])["text"].text, "Не могу создать каталог (Q:\\base\\BFx00000000)");
  EXPECT_EQ((*boxes[0])["style"].Int(), 0);
  EXPECT_EQ((*boxes[0])["title"].text, "Zemfo");
}

TEST_F(FileBase, TheProgramEndsOneAndAHalfSecondsAfterThePress) {
  Files("src", 1);
  auto result = Build("src", {"set frmFileBase.txBaseLocation " + T("base")});
  (void)result;
  Run("/TOB " + T("src"), {"set frmFileBase.txBaseLocation " + T("base2"), "click frmFileBase.btCreate", "wait 1400",
                           "dump", "wait 200", "dump"});
  EXPECT_NE(Form("frmFileBase", 0), nullptr);
  EXPECT_EQ(Form("frmFileBase", 1), nullptr);
  EXPECT_EQ(EndCode(), 0);
}

TEST_F(FileBase, AnyKeyInTheSourceListRemovesTheSelectedSourceWhileTwoRemain) {
  Folder("one");
  Folder("two");
  Run("/TOB " + T("one"), {"answer folder " + T("two"), "answer folder " + T("none"), "click frmFileBase.pbAddSource",
                           "click frmFileBase.pbAddSource", "dump", "select frmFileBase.lbSources 0",
                           "key frmFileBase.lbSources up 40", "dump", "select frmFileBase.lbSources 0",
                           "key frmFileBase.lbSources up 46", "dump"});
  EXPECT_EQ(Items("frmFileBase", "lbSources", 0), (Strings{T("one"), T("two")}));  // a missing folder is not added
  EXPECT_EQ(Items("frmFileBase", "lbSources", 1), Strings{T("two")});
  EXPECT_EQ(Items("frmFileBase", "lbSources", 2), Strings{T("two")});
}

TEST_F(FileBase, TheArrowsStepTheCountWithoutBounds) {
  Folder("src");
  Run("/TOB " + T("src"), {"click frmFileBase.udMain up", "dump", "set frmFileBase.txFileCount 0",
                           "click frmFileBase.udMain down", "dump", "set frmFileBase.txFileCount abc",
                           "click frmFileBase.udMain down", "dump"});
  EXPECT_EQ(ControlText("frmFileBase", "txFileCount", 0), "257");
  EXPECT_EQ(ControlText("frmFileBase", "txFileCount", 1), "-1");
  EXPECT_EQ(ControlText("frmFileBase", "txFileCount", 2), "-1");
}

TEST_F(FileBase, TheMasksAreRememberedAtThePressAndCtrlDeleteForgetsOne) {
  Folder("src");
  const Text key = foldertools_e2e::kSettingsKey + u"\\Doubles Pattern List";
  for (const char16_t* mask : {u"*.jpg", u"*.png"})
    SetRegValue(win::HKEY_LOCAL_MACHINE, key, mask, mask, static_cast<std::int32_t>(win::REG_SZ));
  Run("/TOB " + T("src"), {"set frmFileBase.cbPattern *.gif", "key frmFileBase.cbPattern down 46 ctrl",
                           "set frmFileBase.cbPattern *.png", "key frmFileBase.cbPattern down 46 ctrl shift",
                           "dump", "key frmFileBase.cbPattern down 46 ctrl", "dump",
                           "key frmFileBase.cbPattern down 13", "set frmFileBase.cbPattern *.bmp",
                           "set frmFileBase.txBaseLocation " + T("base"), "click frmFileBase.btCreate"});
  EXPECT_EQ(Items("frmFileBase", "cbPattern", 0), (Strings{"*.jpg", "*.png"}));
  EXPECT_EQ(Items("frmFileBase", "cbPattern", 1), Strings{"*.jpg"});
  EXPECT_EQ(ControlText("frmFileBase", "cbPattern", 1), "*.png");
  // Saved at the press: the box's text first, then the list.
  EXPECT_EQ(EnumRegValueData(win::HKEY_LOCAL_MACHINE, key, 0), u"*.bmp");
  EXPECT_EQ(EnumRegValueData(win::HKEY_LOCAL_MACHINE, key, 1), u"*.jpg");
  EXPECT_EQ(EnumRegValueData(win::HKEY_LOCAL_MACHINE, key, 2), u"");
}

}  // namespace
