// End-to-end runs of the self-installation (an empty command line): the program
// copied into the Windows folder, the Explorer verbs, Explorer's App Paths entry,
// the second run that only reports, and installations that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/commands_e2e.h"

namespace {

using commands_e2e::CommandRun;
using commands_e2e::kAppTitle;
using commands_e2e::ReadBytes;
using commands_e2e::WriteBytes;

const std::string kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\explorer.exe";
const std::string kFindKey = "Drive\\shell\\find\\command";
const std::map<std::string, std::string> kWritable = {{"ZEMFO_REGISTRY_WRITE", "HKCR,HKCU,HKLM"}};

struct Verb {
  std::string key;
  std::string value;
};
const std::vector<Verb> kVerbs = {
    {"*\\Shell\\Посмотреть как DOS текст\\command", "C:\\WINDOWS\\Zemfo.exe /ASD %L"},
    {"*\\Shell\\Посмотреть как текст\\command", "C:\\WINDOWS\\Zemfo.exe /SHT %L"},
    {"lnkfile\\Shell\\Показать объект\\command", "C:\\WINDOWS\\Zemfo.exe /GOP %L"},
    {"exefile\\Shell\\Запуск Системным\\command", "C:\\WINDOWS\\Zemfo.exe /EAS %L"},
};
const Verb kShortcutRun = {"lnkfile\\Shell\\Запуск Системным\\command", "C:\\WINDOWS\\Zemfo.exe /RAS %L"};

class Installation : public CommandRun {
 protected:
  zemfo_test::RunResult Install(const std::vector<std::string>& script = {},
                                const std::map<std::string, std::string>& environment = kWritable) {
    return Run("", script, environment, true);
  }
  std::filesystem::path Installed() const { return WinDir() / "Zemfo.exe"; }
  void ExpectVerbs(bool winNT) const {
    for (const Verb& verb : kVerbs) EXPECT_EQ(GetString(win::HKEY_CLASSES_ROOT, verb.key, ""), verb.value) << verb.key;
    if (winNT)
      EXPECT_EQ(GetString(win::HKEY_CLASSES_ROOT, kShortcutRun.key, ""), kShortcutRun.value);
    else
      EXPECT_FALSE(KeyExists(win::HKEY_CLASSES_ROOT, "lnkfile\\Shell\\Запуск Системным"));
    EXPECT_FALSE(KeyExists(win::HKEY_CLASSES_ROOT, "exefile\\Shell\\Отключить в Punto"));
  }
};

TEST_F(Installation, FirstRunCopiesTheProgramWritesFiveVerbsAndReportsIt) {
  Install();
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Программа установлена", 64, kAppTitle);
  ASSERT_TRUE(std::filesystem::exists(Installed()));
  EXPECT_EQ(ReadBytes(Installed()), ReadBytes(ZEMFO_EXE));
  ExpectVerbs(true);
  // Each verb key holds only its command's unnamed value.
  const std::string verbTree = Exported("HKEY_CLASSES_ROOT\\exefile\\Shell\\Запуск Системным");
  std::size_t values = 0;
  for (std::size_t at = 0; (at = verbTree.find("\r\n", at)) != std::string::npos; at += 2)
    if (at + 2 < verbTree.size() && (verbTree[at + 2] == '@' || verbTree[at + 2] == '"')) ++values;
  EXPECT_EQ(values, 1u) << verbTree;
  EXPECT_EQ(GetString(win::HKEY_CLASSES_ROOT, "exefile\\Shell\\Запуск Системным", ""), std::nullopt);
  EXPECT_EQ(Exported("HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar"), "") << "nothing under the settings key";
}

// Blanks alone are no arguments: the command line is empty.
TEST_F(Installation, ACommandLineOfBlanksOnlyInstallsToo) {
  Run("   ", {}, kWritable);
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Программа установлена", 64, kAppTitle);
  EXPECT_EQ(ReadBytes(Installed()), ReadBytes(ZEMFO_EXE));
}

TEST_F(Installation, OutsideTheNtFamilyFourVerbsAreWritten) {
  WriteBytes(prefix_ / "platform.conf", "[system]\nfamily = 9x\n");
  Install();
  ExpectOneMessage("Программа установлена", 64, kAppTitle);
  ExpectVerbs(false);
}

TEST_F(Installation, SecondRunReportsTheVersionAlreadyInstalledAndWritesNothing) {
  Install();
  ASSERT_EQ(Messages(), (std::vector<std::string>{"Программа установлена"}));
  const std::string classes = Exported("HKEY_CLASSES_ROOT");
  const std::string machine = Exported("HKEY_LOCAL_MACHINE");
  const auto installedTime = std::filesystem::last_write_time(Installed());
  Install();
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Версия " + kAppTitle + " уже установлена", 64, "Zemfo");
  EXPECT_EQ(Exported("HKEY_CLASSES_ROOT"), classes);
  EXPECT_EQ(Exported("HKEY_LOCAL_MACHINE"), machine);
  EXPECT_EQ(std::filesystem::last_write_time(Installed()), installedTime);
  EXPECT_EQ(Exported("HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar"), "");
}

TEST_F(Installation, ADifferentBuildIsReplacedAndTheVerbsRewritten) {
  MakePrefix();
  WriteBytes(Installed(), "an older build");
  SetString(win::HKEY_CLASSES_ROOT, kVerbs[0].key, "", "old command");
  Install();
  ExpectOneMessage("Программа установлена", 64, kAppTitle);
  EXPECT_EQ(ReadBytes(Installed()), ReadBytes(ZEMFO_EXE));
  ExpectVerbs(true);
}

struct AppPathsCase {
  const char* name;
  std::optional<std::string> entry;  // the App Paths entry before, none when missing
  std::string expected;              // after
};

class InstallationAppPaths : public Installation, public ::testing::WithParamInterface<AppPathsCase> {};

TEST_P(InstallationAppPaths, EntryIsWrittenFromTheFindCommandOnlyWhenItLeadsToNoFile) {
  MakePrefix();
  WriteBytes(data_ / "my explorer.exe", "x");
  SetString(win::HKEY_CLASSES_ROOT, kFindKey, "", "%SystemRoot%\\Explorer.exe");
  if (GetParam().entry) {
    SetString(win::HKEY_LOCAL_MACHINE, kAppPathsKey, "", *GetParam().entry);
  } else {
    OpenMachine();
    win::HKEY handle = 0;
    if (win::RegOpenKeyA(win::HKEY_LOCAL_MACHINE, cp::FromUtf8(kAppPathsKey), &handle) == 0) {
      win::RegDeleteValueA(handle, Text());
      win::RegCloseKey(handle);
    }
  }
  Install();
  ExpectOneMessage("Программа установлена", 64, kAppTitle);
  EXPECT_EQ(GetString(win::HKEY_LOCAL_MACHINE, kAppPathsKey, ""), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, InstallationAppPaths,
    ::testing::Values(AppPathsCase{"LeadingToAFile", commands_e2e::WinPath("/bin/sh"), commands_e2e::WinPath("/bin/sh")},
                      AppPathsCase{"LeadingToNoFile", "C:\\nowhere\\explorer.exe", "%SystemRoot%\\Explorer.exe"},
                      AppPathsCase{"Empty", "", "%SystemRoot%\\Explorer.exe"},
                      AppPathsCase{"Missing", std::nullopt, "%SystemRoot%\\Explorer.exe"}),
    [](const ::testing::TestParamInfo<AppPathsCase>& caseInfo) { return std::string(caseInfo.param.name); });

// A refused step would leave verbs calling a program that is not there, or verbs not
// written at all: the installation says it did not succeed instead of reporting
// success, and the next run installs again.
TEST_F(Installation, ACopyThatFailsWritesNoVerbAndIsReported) {
  MakePrefix();
  std::filesystem::create_directories(Installed() / "in the way");
  Install();
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Программа не установлена", 16, kAppTitle);
  EXPECT_FALSE(KeyExists(win::HKEY_CLASSES_ROOT, "*\\Shell\\Посмотреть как текст"));
  EXPECT_FALSE(KeyExists(win::HKEY_CLASSES_ROOT, "exefile\\Shell\\Запуск Системным"));
}

// Explorer's entry has nothing to do with our own copy: /GOP needs it either way.
TEST_F(Installation, ACopyThatFailsStillRepairsExplorersEntry) {
  MakePrefix();
  SetString(win::HKEY_CLASSES_ROOT, kFindKey, "", "%SystemRoot%\\Explorer.exe");
  SetString(win::HKEY_LOCAL_MACHINE, kAppPathsKey, "", "C:\\nowhere\\explorer.exe");
  std::filesystem::create_directories(Installed() / "in the way");
  Install();
  ExpectOneMessage("Программа не установлена", 16, kAppTitle);
  EXPECT_EQ(GetString(win::HKEY_LOCAL_MACHINE, kAppPathsKey, ""), "%SystemRoot%\\Explorer.exe");
}

// The copy alone is no installation: a first run whose verbs were refused leaves
// an equal copy behind, and the run after the rights were given still writes them.
TEST_F(Installation, ARefusedInstallationIsCompletedOnceTheRightsAreGiven) {
  Install({}, {{"ZEMFO_REGISTRY_WRITE", "HKCU"}});
  ExpectOneMessage("Программа не установлена", 16, kAppTitle);
  EXPECT_EQ(ReadBytes(Installed()), ReadBytes(ZEMFO_EXE));
  EXPECT_FALSE(KeyExists(win::HKEY_CLASSES_ROOT, "*\\Shell\\Посмотреть как текст"));

  Install();
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Программа установлена", 64, kAppTitle);
  ExpectVerbs(true);
  EXPECT_EQ(ReadBytes(Installed()), ReadBytes(ZEMFO_EXE));

  Install();
  ExpectOneMessage("Версия " + kAppTitle + " уже установлена", 64, "Zemfo");
}

struct SpoiltCase {
  const char* name;
  std::string key;                   // the verb key spoilt
  std::optional<std::string> value;  // its command afterwards; none: the key deleted
};

class InstallationSpoilt : public Installation, public ::testing::WithParamInterface<SpoiltCase> {};

// An equal copy whose verbs are not all in place is installed again: the verbs are
// written back, the copy is left as it stands.
TEST_P(InstallationSpoilt, AnEqualCopyWithAVerbOutOfPlaceIsInstalledAgain) {
  Install();
  ASSERT_EQ(Messages(), (std::vector<std::string>{"Программа установлена"}));
  const auto installedTime = std::filesystem::last_write_time(Installed());
  if (GetParam().value) {
    SetString(win::HKEY_CLASSES_ROOT, GetParam().key, "", *GetParam().value);
  } else {
    OpenMachine();
    const std::string command = GetParam().key;
    const std::string verb = command.substr(0, command.rfind("\\command"));
    ASSERT_EQ(win::RegDeleteKeyA(win::HKEY_CLASSES_ROOT, cp::FromUtf8(command)), 0);
    ASSERT_EQ(win::RegDeleteKeyA(win::HKEY_CLASSES_ROOT, cp::FromUtf8(verb)), 0);
  }
  Install();
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Программа установлена", 64, kAppTitle);
  ExpectVerbs(true);
  EXPECT_EQ(std::filesystem::last_write_time(Installed()), installedTime);
}

INSTANTIATE_TEST_SUITE_P(Verbs, InstallationSpoilt,
                         ::testing::Values(SpoiltCase{"FirstVerbChanged", kVerbs[0].key, "C:\\Old\\Zemfo.exe /ASD %L"},
                                           SpoiltCase{"ProgramVerbEmpty", kVerbs[3].key, ""},
                                           SpoiltCase{"ShortcutVerbDeleted", kVerbs[2].key, std::nullopt},
                                           SpoiltCase{"NtShortcutRunDeleted", kShortcutRun.key, std::nullopt}),
                         [](const ::testing::TestParamInfo<SpoiltCase>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

TEST_F(Installation, VerbsTheRegistryRefusesAreReported) {
  Install({}, {{"ZEMFO_REGISTRY_WRITE", "HKCU"}});
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Программа не установлена", 16, kAppTitle);
  EXPECT_FALSE(KeyExists(win::HKEY_CLASSES_ROOT, "*\\Shell\\Посмотреть как текст"));
  EXPECT_EQ(Exported("HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar"), "");
}

}  // namespace
