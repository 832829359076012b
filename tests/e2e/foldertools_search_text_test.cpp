// "/SRT ": the text search window lists the files below the start path, matching the
// masks and under 1 MiB, that hold the typed text without regard to case.
#include <gtest/gtest.h>

#include "tests/e2e/foldertools_e2e.h"
#include "tests/testing/HeldFile.h"

namespace {

using foldertools_e2e::kAppTitle;
using Strings = std::vector<std::string>;

class SearchText : public foldertools_e2e::FolderToolRun {
 protected:
  // A file whose bytes are the text in the Windows code page.
  void AnsiFile(const std::string& relative, const Text& text) const { File(relative, cp::ToAnsi(text)); }
  Strings Found(int n = 0) const { return Items("frmSearchText", "lbMain", n); }
  std::vector<std::string> Search(const std::string& text, const std::string& masks = "*.*") {
    std::vector<std::string> script = {"set frmSearchText.txMain " + text};
    if (masks != "*.*") script.push_back("set frmSearchText.cbPattern " + masks);
    script.push_back("click frmSearchText.btFind");
    script.push_back("dump");
    Run("/SRT " + T("s"), script);
    return Found();
  }
};

TEST_F(SearchText, TheWindowWaitsWithTheRememberedMasksAndAllFilesInTheBox) {
  Folder("s");
  const Text key = foldertools_e2e::kSettingsKey + u"\\Doubles Pattern List";
  SetRegValue(win::HKEY_LOCAL_MACHINE, key, u"*.doc", u"*.doc", static_cast<std::int32_t>(win::REG_SZ));
  SetRegValue(win::HKEY_LOCAL_MACHINE, key, u"*.txt;*.log", u"*.txt;*.log", static_cast<std::int32_t>(win::REG_SZ));
  auto result = Run("/SRT " + T("s"), {"dump"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  const auto* form = Form("frmSearchText", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, kAppTitle + " -  Поиск текста T:\\...\\s");
  EXPECT_EQ(ControlText("frmSearchText", "cbPattern", 0), "*.*");
  EXPECT_EQ(Items("frmSearchText", "cbPattern", 0), (Strings{"*.doc", "*.txt;*.log"}));
  EXPECT_EQ(ControlText("frmSearchText", "rmPattern", 0), "Тип файлов");
  EXPECT_EQ(ControlText("frmSearchText", "btFind", 0), "Найти");
  EXPECT_EQ(Found(), Strings{});
}

TEST_F(SearchText, LetterCaseIsIgnoredCyrillicIncluded) {
  AnsiFile("s/upper.txt", u"в нём ТЕКСТ большими");
  AnsiFile("s/lower.txt", u"а здесь текст малыми");
  AnsiFile("s/other.txt", u"текс т");
  AnsiFile("s/sub/mixed.txt", u"ТеКсТ");
  AnsiFile("s/latin.txt", u"tekst");
  EXPECT_EQ(Search("Текст"), (Strings{T("s\\lower.txt"), T("s\\upper.txt"), T("s\\sub\\mixed.txt")}));
}

TEST_F(SearchText, FilesOfOneMebibyteOrMoreAreNeverSearched) {
  File("s/below.bin", std::string(1048575 - 6, 'a') + "needle");
  File("s/exact.bin", std::string(1048576 - 6, 'a') + "needle");
  File("s/above.bin", std::string(1048577 - 6, 'a') + "needle");
  EXPECT_EQ(Search("NEEDLE"), Strings{T("s\\below.bin")});
}

TEST_F(SearchText, AFileMatchingTwoMasksIsListedOnce) {
  File("s/a.txt", "word");
  File("s/b.log", "word");
  File("s/c.doc", "word");
  File("s/sub/d.txt", "word");
  EXPECT_EQ(Search("word", "*.txt;*.log"), (Strings{T("s\\a.txt"), T("s\\b.log"), T("s\\sub\\d.txt")}));
  EXPECT_EQ(Search("word", "*.txt;a*"), (Strings{T("s\\a.txt"), T("s\\sub\\d.txt")}));
}

TEST_F(SearchText, AnEmptyTextListsEveryFileThatIsNotEmpty) {
  File("s/empty.txt");
  File("s/one.txt", "x");
  File("s/sub/two.txt", "yy");
  EXPECT_EQ(Search(""), (Strings{T("s\\one.txt"), T("s\\sub\\two.txt")}));
}

TEST_F(SearchText, EnterSearchesAndBlankMasksBecomeAllFiles) {
  File("s/a.txt", "hello");
  File("s/b.dat", "hello");
  Run("/SRT " + T("s"), {"set frmSearchText.txMain hello", "set frmSearchText.cbPattern    ",
                         "key frmSearchText.txMain press 13", "dump"});
  EXPECT_EQ(ControlText("frmSearchText", "cbPattern", 0), "*.*");
  EXPECT_EQ(ControlText("frmSearchText", "txMain", 0), "hello");
  EXPECT_EQ(Found(), (Strings{T("s\\a.txt"), T("s\\b.dat")}));
}

TEST_F(SearchText, EachSearchReplacesTheListAndUnreadableFilesAreLeftOut) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  File("s/a.txt", "alpha");
  File("s/b.txt", "beta alpha");
  File("s/held.txt", "alpha");
  testing_support::HeldByAnotherProgram holder(machine_.Path("s/held.txt"));
  ASSERT_TRUE(holder.Held());
  Run("/SRT " + T("s"), {"set frmSearchText.txMain alpha", "click frmSearchText.btFind", "dump",
                         "set frmSearchText.txMain beta", "click frmSearchText.btFind", "dump",
                         "set frmSearchText.txMain gamma", "click frmSearchText.btFind", "dump"});
  EXPECT_EQ(Found(0), (Strings{T("s\\a.txt"), T("s\\b.txt")}));
  EXPECT_EQ(Found(1), Strings{T("s\\b.txt")});
  EXPECT_EQ(Found(2), Strings{});
}

TEST_F(SearchText, AMissingStartFolderGivesAnEmptyList) {
  Run("/SRT " + T("none"), {"set frmSearchText.txMain x", "click frmSearchText.btFind", "dump"});
  EXPECT_EQ(Found(), Strings{});
  EXPECT_TRUE(Events("msgbox").empty());
}

}  // namespace
