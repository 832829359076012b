// Scrambling one file with a key: twice restores it, and a file that could not be
// read whole is never rewritten.
#include "startup/Scrambling.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/Checksums.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/TempPrefix.h"

namespace {

using testing_support::HeldByAnotherProgram;
using testing_support::TempPrefixTest;

class Scrambling : public TempPrefixTest {
 protected:
  void SetUp() override { InitCRCTable(); }
};

std::string EveryByte() {
  std::string all;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

TEST_F(Scrambling, TheSameKeyTwiceRestoresEveryByte) {
  const std::string original = EveryByte();
  machine.MakeFile("data.bin", original);
  ASSERT_TRUE(ScrambleFileWithKey(machine.Path("data.bin"), u"Ключ key"));
  const std::string scrambled = machine.ReadFile("data.bin");
  EXPECT_EQ(scrambled.size(), original.size());
  EXPECT_NE(scrambled, original);
  ASSERT_TRUE(ScrambleFileWithKey(machine.Path("data.bin"), u"Ключ key"));
  EXPECT_EQ(machine.ReadFile("data.bin"), original);
}

TEST_F(Scrambling, AnEmptyKeyWritesTheContentBackUnchanged) {
  machine.MakeFile("a.txt", "plain text\r\n");
  EXPECT_TRUE(ScrambleFileWithKey(machine.Path("a.txt"), Text()));
  EXPECT_EQ(machine.ReadFile("a.txt"), "plain text\r\n");
}

TEST_F(Scrambling, AFileHeldByAnotherProgramIsLeftAsItWas) {
  machine.MakeFile("held.txt", "must survive");
  HeldByAnotherProgram other(machine.Path("held.txt"));
  ASSERT_TRUE(other.Held());
  EXPECT_FALSE(ScrambleFileWithKey(machine.Path("held.txt"), u"k"));
  EXPECT_EQ(machine.ReadFile("held.txt"), "must survive");
}

TEST_F(Scrambling, AFileThatMayBeWrittenButNotReadIsLeftAsItWas) {
  machine.MakeFile("wonly.txt", "must survive");
  ASSERT_EQ(chmod(machine.Host("wonly.txt").c_str(), 0200), 0);
  auto report = machine.RunUnprivileged([&] {
    return ScrambleFileWithKey(machine.Path("wonly.txt"), u"k") ? std::string("scrambled") : std::string();
  });
  if (!report) GTEST_SKIP() << "no unprivileged child could be made";
  EXPECT_EQ(*report, "");
  ASSERT_EQ(chmod(machine.Host("wonly.txt").c_str(), 0600), 0);
  EXPECT_EQ(machine.ReadFile("wonly.txt"), "must survive");
}

// A file whose text does not fit in memory: the scrambler's child runs with a small
// address space, must return normally and leave the file as it was.
TEST_F(Scrambling, AFileTooLargeForMemoryIsLeftAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit in the small address space";
#endif
  const std::int64_t length = std::int64_t{3} << 30;
  machine.MakeSparseFile("huge.bin", length);
  {
    win::HANDLE file = win::CreateFileA(machine.Path("huge.bin"), win::GENERIC_WRITE, 0, win::OPEN_EXISTING);
    ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
    win::DWORD written = 0;
    ASSERT_TRUE(win::WriteFileAt(file, 0, "HEAD", 4, &written));
    win::CloseHandle(file);
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = rlim_t{1} << 30;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    _exit(ScrambleFileWithKey(machine.Path("huge.bin"), u"key") ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the scrambler did not return: signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file was rewritten, 3: no limit could be set";
  EXPECT_EQ(win::GetFileLength(machine.Path("huge.bin")).value_or(-1), length);
  win::HANDLE file = win::CreateFileA(machine.Path("huge.bin"), win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  char head[5] = {};
  win::DWORD read = 0;
  EXPECT_TRUE(win::ReadFileAt(file, 0, head, 4, &read));
  win::CloseHandle(file);
  EXPECT_EQ(std::string(head), "HEAD");
}

}  // namespace
