// Start-up: the split into switch and start path, the command table and the settings-key
// variables. Dispatch is observed through the command seam.
#include "startup/mdlMain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "tests/testing/TempPrefix.h"

namespace fs = std::filesystem;

namespace {

std::vector<Text> ranSwitches;
std::vector<std::int16_t> flagsWhenRan;  // CompareFolders, CompareFileLists, EraseFile

void RecordCommand(const CommandEntry& entry) {
  ranSwitches.emplace_back(entry.switchText);
  flagsWhenRan = {CompareFoldersMode, CompareFileListsMode, EraseFileMode};
}

class StartUp : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override {
    ranSwitches.clear();
    flagsWhenRan.clear();
    CompareFoldersMode = CompareFileListsMode = EraseFileMode = 0;
    savedRunner_ = RunCommand;
    RunCommand = RecordCommand;
  }
  void TearDown() override {
    RunCommand = savedRunner_;
    CompareFoldersMode = CompareFileListsMode = EraseFileMode = 0;
  }

  void (*savedRunner_)(const CommandEntry&) = nullptr;
};

TEST(CommandTable, HoldsTheTwentySixSwitchesInTestOrder) {
  const std::vector<Text> expected{u"/EFD ", u"/CRC ", u"/CPR ", u"/DBL ", u"/CML ", u"/FCR ", u"/CRL ",
                                   u"/TOB ", u"/LCK ", u"/SRT ", u"/SHT ", u"/WTH ", u"/FLE ", u"/DRE ",
                                   u"/NPS ", u"/RAS ", u"/EAS ", u"/XOR ", u"/DXR ", u"/ASD ", u"/GOP ",
                                   u"/CHS ", u"/SYF ", u"/SCH ", u"/SHP ", u"/FSP "};
  std::vector<Text> actual;
  for (const CommandEntry& entry : CommandTable) {
    actual.emplace_back(entry.switchText);
    EXPECT_NE(entry.action, nullptr);
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(std::set<Text>(actual.begin(), actual.end()).size(), actual.size());
}

TEST(CommandTable, OnlyTheWindowsOfSeveralSwitchesHaveModeFlags) {
  for (const CommandEntry& entry : CommandTable) {
    std::int16_t* expected = nullptr;
    if (entry.switchText == u"/CPR ") expected = &CompareFoldersMode;
    if (entry.switchText == u"/CML ") expected = &CompareFileListsMode;
    if (entry.switchText == u"/FLE ") expected = &EraseFileMode;
    EXPECT_EQ(entry.modeFlag, expected) << cp::ToUtf8(entry.switchText);
  }
}

TEST(TakeSwitch, SplitsFiveUpperCasedCharactersFromTheVerbatimPath) {
  struct Case {
    Text argumentText, switchText, startPath;
  };
  for (const Case& c : std::vector<Case>{
           {u"/CRC C:\\data", u"/CRC ", u"C:\\data"},
           {u"/crc c:\\Data", u"/CRC ", u"c:\\Data"},
           {u"/CRC ", u"/CRC ", u""},
           {u"/CRC  C:\\x ", u"/CRC ", u" C:\\x "},
           {u"/CRC \"C:\\a b\"", u"/CRC ", u"\"C:\\a b\""},
           {u"/CRCC:\\x", u"/CRCC", u":\\x"},
           {u"/crc", u"/CRC", u"/crc"},
           {u"/X", u"/X", u"/X"},
           {u"/фыв я", u"/ФЫВ ", u"я"},
       }) {
    Text startPath = c.argumentText;
    EXPECT_EQ(TakeSwitch(startPath), c.switchText) << cp::ToUtf8(c.argumentText);
    EXPECT_EQ(startPath, c.startPath) << cp::ToUtf8(c.argumentText);
  }
}

TEST(FindCommand, MatchesTheWholeUpperCasedSwitchOnly) {
  const CommandEntry* crc = FindCommand(u"/CRC ");
  ASSERT_NE(crc, nullptr);
  EXPECT_EQ(crc, &CommandTable[1]);
  EXPECT_EQ(FindCommand(u"/FSP "), &CommandTable[25]);
  for (const Text& other : {Text(u"/crc "), Text(u"/CRC"), Text(u"/XYZ "), Text(u" /CRC"), Text(u"")})
    EXPECT_EQ(FindCommand(other), nullptr) << cp::ToUtf8(other);
}

TEST_F(StartUp, RunsTheMatchingEntryOnTheRestOfTheCommandLine) {
  RunCommandLine(u"/crc C:\\Data\\");
  EXPECT_EQ(ranSwitches, (std::vector<Text>{u"/CRC "}));
  EXPECT_EQ(StartPath, u"C:\\Data\\");
  EXPECT_EQ(flagsWhenRan, (std::vector<std::int16_t>{0, 0, 0}));
}

TEST_F(StartUp, ArgumentsBeginningWithABlankReachTheirSwitch) {
  RunCommandLine(u" /EAS C:\\Program Files\\x.exe");
  EXPECT_EQ(ranSwitches, (std::vector<Text>{u"/EAS "}));
  EXPECT_EQ(StartPath, u"C:\\Program Files\\x.exe");
}

// Main takes the platform's argument text of the process: the program's arguments.
TEST_F(StartUp, MainSplitsTheProcessArguments) {
  struct Case {
    std::vector<std::string> arguments;
    Text switchText, startPath;
  };
  for (const Case& c : std::vector<Case>{
           {{"/crc", "C:\\Data"}, u"/CRC ", u"C:\\Data"},
           {{" /EAS C:\\Program Files\\x.exe"}, u"/EAS ", u"C:\\Program Files\\x.exe"},
           {{"   /eas", "C:\\x.exe"}, u"/EAS ", u"C:\\x.exe"},
           {{"/CRC  C:\\x"}, u"/CRC ", u" C:\\x"},
           {{"/CRC", "", "C:\\x"}, u"/CRC ", u" C:\\x"},
           {{"/CRC \"C:\\a b\""}, u"/CRC ", u"\"C:\\a b\""},
           {{"/CRC", "\"C:\\a b\" "}, u"/CRC ", u"\"C:\\a b\" "},
           {{"/CRC "}, u"/CRC ", u""},
           {{"/lck \xd0\x9f\xd1\x83\xd1\x82\xd1\x8c"}, u"/LCK ", u"Путь"},
       }) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    testing_support::TempPrefixOptions options;
    options.arguments = c.arguments;
    ASSERT_TRUE(machine.Start(options)) << shown;
    ranSwitches.clear();
    Main();
    EXPECT_EQ(ranSwitches, (std::vector<Text>{c.switchText})) << shown;
    EXPECT_EQ(StartPath, c.startPath) << shown;
  }
}

TEST_F(StartUp, ModeFlagIsSetBeforeItsWindowIsShown) {
  struct Case {
    Text commandLine;
    std::vector<std::int16_t> flags;
  };
  for (const Case& c : std::vector<Case>{{u"/CPR C:\\a", {-1, 0, 0}},
                                         {u"/CML C:\\a", {0, -1, 0}},
                                         {u"/FLE C:\\a.txt", {0, 0, -1}},
                                         {u"/DRE C:\\a", {0, 0, 0}},
                                         {u"/CRC C:\\a", {0, 0, 0}}}) {
    CompareFoldersMode = CompareFileListsMode = EraseFileMode = 0;
    RunCommandLine(c.commandLine);
    EXPECT_EQ(flagsWhenRan, c.flags) << cp::ToUtf8(c.commandLine);
  }
}

TEST_F(StartUp, SetsTheInstalledPathAndTheSettingsKeys) {
  RunCommandLine(u"/SCH C:\\");
  EXPECT_EQ(InstalledExePath, u"C:\\WINDOWS\\Zemfo.exe");
  EXPECT_EQ(RegDefaultRoot, 0x80000002u);
  EXPECT_EQ(RegDefaultPath, u"SOFTWARE\\Holvenar\\Zemfo");
  EXPECT_EQ(RecentPathKey, u"SOFTWARE\\Holvenar\\Zemfo\\Recent Path");
  EXPECT_EQ(RecentMaskKey, u"SOFTWARE\\Holvenar\\Zemfo\\Recent Mask");
  EXPECT_EQ(RecentPath2Key, u"SOFTWARE\\Holvenar\\Zemfo\\Recent Path2");
  EXPECT_EQ(FileListKey, u"SOFTWARE\\Holvenar\\Zemfo\\FileList");
  EXPECT_EQ(DoublesSourcesKey, u"SOFTWARE\\Holvenar\\Zemfo\\Doubles Sources");
  EXPECT_EQ(DoublesPatternListKey, u"SOFTWARE\\Holvenar\\Zemfo\\Doubles Pattern List");
  EXPECT_EQ(AppTitle, u"Grelk's Zemfo  v 0.9.8.3 JQ");
}

// Dispatch that ends the process: observed in a child, which reports through the exit
// hooks that ExitProcess runs last.
void ReportRanSwitches(win::DWORD) {
  for (const Text& s : ranSwitches) std::fprintf(stderr, "ran %s\n", cp::ToUtf8(s).c_str());
}

TEST_F(StartUp, CommandLinesOutsideTheTableEndTheProgramWithCodeZero) {
  for (const Text& commandLine : {Text(u"/XYZ C:\\"), Text(u"/CRC"), Text(u"/X"), Text(u"   "), Text()}) {
    EXPECT_EXIT(
        {
          win::AddExitHook(ReportRanSwitches);
          RunCommandLine(commandLine);
          std::fprintf(stderr, "returned\n");
          std::exit(3);
        },
        ::testing::ExitedWithCode(0),
        ::testing::Not(::testing::AnyOf(::testing::HasSubstr("ran "), ::testing::HasSubstr("returned"))))
        << cp::ToUtf8(commandLine);
  }
}

}  // namespace
