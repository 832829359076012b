// The batch of "/EAS " and "/RAS ": its seven lines, its name, and its bytes in the
// DOS code page in the temporary folder.
#include "startup/ExplorerClosed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/PathText.h"
#include "tests/testing/TempPrefix.h"

namespace {

TEST(ExplorerClosedBatch, HoldsTheSevenLinesEachEndingInCrLf) {
  EXPECT_EQ(ExplorerClosedBatchText(u"D:\\Игры\\Long Name\\game launcher.exe", u"C:\\WINDOWS", u"GAMELA~1.EXE"),
            u"taskkill /F /IM explorer.exe\r\n"
            u"D:\r\n"
            u"chdir \"D:\\Игры\\Long Name\\\"\r\n"
            u"start /wait GAMELA~1.EXE\r\n"
            u"C:\r\n"
            u"chdir C:\\WINDOWS\r\n"
            u"start explorer.exe\r\n");
}

TEST(ExplorerClosedBatch, IsNamedByTheDateAndTimeInTwoDigitsEach) {
  win::SYSTEMTIME time;
  time.wYear = 2007;
  time.wMonth = 3;
  time.wDay = 9;
  time.wHour = 0;
  time.wMinute = 5;
  time.wSecond = 59;
  EXPECT_EQ(ExplorerClosedBatchName(time), u"zb070309000559.bat");
  time.wYear = 2100;
  time.wMonth = 12;
  time.wDay = 31;
  time.wHour = 23;
  EXPECT_EQ(ExplorerClosedBatchName(time), u"zb001231230559.bat");
}

class ExplorerClosedRun : public testing_support::TempPrefixTest {
 protected:
  // The batch files in the temporary folder, host paths.
  std::vector<std::string> Batches() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(*machine.HostPath(GetEnvironmentInfo().Temp)))
      if (entry.path().filename().string().rfind("zb", 0) == 0) found.push_back(entry.path().string());
    return found;
  }
  static std::string Bytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(ExplorerClosedRun, WritesTheBatchInTheDosCodePage) {
  machine.MakeFile("Папка/prog.exe", "x");
  ASSERT_TRUE(Batches().empty());
  RunWithExplorerClosed(machine.Path("Папка/prog.exe"));
  std::vector<std::string> batches = Batches();
  ASSERT_EQ(batches.size(), 1u);
  std::string bytes = Bytes(batches[0]);
  // "Папка" in code page 866.
  EXPECT_NE(bytes.find("\x8F\xA0\xAF\xAA\xA0\\\"\r\nstart /wait "), std::string::npos) << bytes;
  EXPECT_EQ(bytes.rfind("taskkill /F /IM explorer.exe\r\n", 0), 0u) << bytes;
}

TEST_F(ExplorerClosedRun, APathWithALineBreakWritesNoBatch) {
  for (const Text& exe : {Text(u"C:\\a\r\nstart C:\\evil.exe\r\n\\prog.exe"), Text(u"C:\\a\nb.exe"), Text(u"C:\\tab\there.exe")})
    RunWithExplorerClosed(exe);
  EXPECT_TRUE(Batches().empty());
}

}  // namespace
