// End-to-end runs of "/XOR " and "/DXR ": the key asked with the standard input box,
// the files scrambled and restored, and files that could not be read left alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/commands_e2e.h"
#include "tests/testing/HeldFile.h"

namespace {

using commands_e2e::CommandRun;
using commands_e2e::kAppTitle;
using commands_e2e::ReadBytes;
using commands_e2e::WinPath;
using commands_e2e::WriteBytes;

class Scramble : public CommandRun {};

std::string Binary() {
  std::string bytes;
  for (int b = 255; b >= 0; --b) bytes += static_cast<char>(b);
  return bytes + "Текст\r\n";
}

TEST_F(Scramble, XorTwiceWithTheSameKeyRestoresTheFile) {
  const std::filesystem::path file = data_ / "Тайна.bin";
  const std::string original = Binary();
  WriteBytes(file, original);
  Run("/XOR " + WinPath(file), {"answer input Пароль 1"});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(EventKinds(), (std::vector<std::string>{"input", "msgbox"}));
  ASSERT_EQ(Events("input").size(), 1u);
  EXPECT_EQ((*Events("input")[0])["prompt"].text, "Key please");
  EXPECT_EQ((*Events("input")[0])["title"].text, kAppTitle);
  ExpectOneMessage("Complete", 64);
  const std::string scrambled = ReadBytes(file);
  EXPECT_EQ(scrambled.size(), original.size());
  EXPECT_NE(scrambled, original);

  Run("/xor " + WinPath(file), {"answer input Пароль 1"});
  EXPECT_EQ(ReadBytes(file), original);
}

TEST_F(Scramble, XorCancelledWritesTheContentBackAndStillReportsComplete) {
  const std::filesystem::path file = data_ / "a.txt";
  WriteBytes(file, "unchanged\r\n");
  Run("/XOR " + WinPath(file), {"answer input"});
  EXPECT_EQ(ReadBytes(file), "unchanged\r\n");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Complete"}));
}

TEST_F(Scramble, XorOnAFileHeldByAnotherProgramAsksNothingAndLeavesIt) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  const std::filesystem::path file = data_ / "held.txt";
  WriteBytes(file, "must survive");
  MakePrefix();
  OpenMachine();
  testing_support::HeldByAnotherProgram other(cp::FromUtf8(WinPath(file)));
  ASSERT_TRUE(other.Held());
  Run("/XOR " + WinPath(file), {"answer input key"});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_TRUE(Events("input").empty()) << "nothing was read, so no key is asked";
  EXPECT_TRUE(Messages().empty()) << "nothing was scrambled, so no success is shown";
  EXPECT_EQ(ReadBytes(file), "must survive");
}

TEST_F(Scramble, DxrScramblesEveryFileBelowTheFolderAndTwiceRestoresThem) {
  const std::map<std::string, std::string> files = {
      {"top.txt", "верхний файл"}, {"sub/inner.bin", Binary()}, {"sub/deeper/empty.txt", ""}, {"sub/deeper/x.dat", "x"}};
  for (const auto& [name, bytes] : files) WriteBytes(data_ / "tree" / name, bytes);
  Run("/DXR " + WinPath(data_ / "tree"), {"answer input ключ"});
  EXPECT_EQ(EndCode(), 0);
  ASSERT_EQ(Events("input").size(), 1u);
  EXPECT_EQ((*Events("input")[0])["prompt"].text, "PassKey");
  EXPECT_EQ((*Events("input")[0])["title"].text, kAppTitle);
  ExpectOneMessage("Work Complete!", 0);  // OK only, no icon
  for (const auto& [name, bytes] : files) {
    if (!bytes.empty()) {
      EXPECT_NE(ReadBytes(data_ / "tree" / name), bytes) << name;
    }
  }
  Run("/DXR " + WinPath(data_ / "tree") + "\\", {"answer input ключ"});
  for (const auto& [name, bytes] : files) EXPECT_EQ(ReadBytes(data_ / "tree" / name), bytes) << name;
}

TEST_F(Scramble, DxrLeavesAHeldFileAloneAndScramblesTheOthers) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  WriteBytes(data_ / "tree/a.txt", "free one");
  WriteBytes(data_ / "tree/b.txt", "held one");
  MakePrefix();
  OpenMachine();
  testing_support::HeldByAnotherProgram other(cp::FromUtf8(WinPath(data_ / "tree/b.txt")));
  ASSERT_TRUE(other.Held());
  Run("/DXR " + WinPath(data_ / "tree"), {"answer input k"});
  EXPECT_NE(ReadBytes(data_ / "tree/a.txt"), "free one");
  EXPECT_EQ(ReadBytes(data_ / "tree/b.txt"), "held one");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Work Complete!"}));
}

TEST_F(Scramble, DxrOnAPathThatNamesNoFolderScramblesNothingAndEnds) {
  Run("/DXR " + WinPath(data_ / "missing"), {"answer input k"});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Work Complete!"}));
  EXPECT_FALSE(std::filesystem::exists(data_ / "missing"));
}

}  // namespace
