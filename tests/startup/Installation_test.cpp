// The Explorer verbs the installation writes and the program file it copies.
#include "startup/Installation.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel.h"
#include "support/PathText.h"
#include "tests/testing/TempPrefix.h"

namespace {

TEST(ExplorerVerbs, FourEverywhereAndTheShortcutRunOnlyOnTheNtFamily) {
  const std::vector<std::pair<Text, Text>> common = {
      {u"*\\Shell\\Посмотреть как DOS текст\\command", u" /ASD %L"},
      {u"*\\Shell\\Посмотреть как текст\\command", u" /SHT %L"},
      {u"lnkfile\\Shell\\Показать объект\\command", u" /GOP %L"},
      {u"exefile\\Shell\\Запуск Системным\\command", u" /EAS %L"},
  };
  for (bool nt : {false, true}) {
    std::vector<std::pair<Text, Text>> expected = common;
    if (nt) expected.push_back({u"lnkfile\\Shell\\Запуск Системным\\command", u" /RAS %L"});
    std::vector<std::pair<Text, Text>> actual;
    for (const ExplorerVerb& verb : ExplorerVerbs(nt)) actual.push_back({verb.commandKey, verb.switchText});
    EXPECT_EQ(actual, expected) << (nt ? "NT family" : "9x family");
  }
}

class OwnExe : public testing_support::TempPrefixTest {};

TEST_F(OwnExe, IsTheRunningProgramsFolderAndNameWithExe) {
  // The test program has no extension: its name gets ".exe", as the installation
  // builds it from the folder and the bare name.
  const Text own = win::GetModuleFileNameA();
  ASSERT_EQ(own.rfind(u"Z:\\", 0), 0u) << cp::ToUtf8(own);
  EXPECT_EQ(OwnExePath(), FolderOf(own) + FileNameOf(own) + u".exe");
}

}  // namespace
