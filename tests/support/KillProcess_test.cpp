// The operating-system family test and termination by the end of the image name.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "support/OsFamily.h"
#include "support/mdlKillProcess.h"
#include "tests/testing/DrivesPrefix.h"

extern char** environ;

namespace {

TEST(KillProcessMatch, EndOfTheImageNameWithoutRegardToCase) {
  const struct {
    const char16_t* image;
    const char16_t* name;
    bool matches;
  } cases[] = {
      {u"ps.exe", u"ps.exe", true},
      {u"PS.EXE", u"ps.exe", true},
      {u"xps.exe", u"ps.exe", true},
      {u"C:\\Program Files\\Punto\\PS.exe", u"ps.exe", true},
      {u"Z:\\usr\\bin\\ps.exe", u"PS.EXE", true},
      {u"ps.exe2", u"ps.exe", false},
      {u"ps.ex", u"ps.exe", false},
      {u"s.exe", u"ps.exe", false},
      {u"", u"ps.exe", false},
      {u"ps.exe", u"", false},  // an empty name matches no process
      {u"ДИСК.EXE", u"диск.exe", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImageNameMatches(c.image, c.name), c.matches) << cp::ToUtf8(c.image) << " / " << cp::ToUtf8(c.name);
  // The image counts up to its first NUL.
  EXPECT_TRUE(ImageNameMatches(Text(u"ps.exe\0junk", 11), u"ps.exe"));
}

TEST(OsFamily, FollowsTheMachinesFamily) {
  {
    DrivesPrefix machine;
    ASSERT_TRUE(machine.Started());
    EXPECT_TRUE(IsWinNT());
  }
  DrivesPrefix machine("[system]\nfamily = 9x\n");
  ASSERT_TRUE(machine.Started());
  EXPECT_FALSE(IsWinNT());
}

class KillProcessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.Started());
    for (const char* candidate : {"/bin/sleep", "/usr/bin/sleep"})
      if (access(candidate, X_OK) == 0) sleep_ = candidate;
    if (sleep_.empty()) GTEST_SKIP() << "no sleep program";
  }
  void TearDown() override {
    for (pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  // Starts a copy of sleep under the given image name, in a folder of the scratch
  // space (or of the prefix), with this process's environment (or only the one given).
  pid_t Start(const std::string& imageName, bool inPrefix = false,
              const std::optional<std::vector<std::string>>& environment = std::nullopt) {
    const std::string run = "run" + std::to_string(children_.size());
    const std::string dir = inPrefix ? host::PrefixDir() + "/drive_c/Program Files/" + run : machine.Host(run);
    std::filesystem::create_directories(dir);
    const std::string program = dir + "/" + imageName;
    std::filesystem::copy_file(sleep_, program);
    std::string seconds = "60";
    std::string name = imageName;
    char* argv[] = {name.data(), seconds.data(), nullptr};
    std::vector<std::string> variables = environment.value_or(std::vector<std::string>());
    std::vector<char*> envp;
    envp.reserve(variables.size());
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environment ? envp.data() : environ) != 0)
      return 0;
    children_.push_back(child);
    return child;
  }
  // Whether the child ended by a signal (waits for it), or is still running.
  bool Terminated(pid_t child) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) {
        std::erase(children_, child);
        return WIFSIGNALED(status);
      }
      usleep(10000);
    }
    return false;
  }
  bool Running(pid_t child) { return waitpid(child, nullptr, WNOHANG) == 0; }

  DrivesPrefix machine;
  std::string sleep_;
  std::vector<pid_t> children_;
};

// Names unique to this test stand in for "ps.exe", so no process of the machine
// that happens to end in those letters is touched.
TEST_F(KillProcessRun, EndsEveryMatchingProcessAndNothingElse) {
  pid_t upper = Start("ZMFKTPS.EXE");
  pid_t longer = Start("xzmfktps.exe");
  pid_t plain = Start("zmfktps.exe");
  pid_t after = Start("zmfktps.exe.old");
  pid_t shorter = Start("zmfktps.ex");
  ASSERT_TRUE(upper && longer && plain && after && shorter);

  EXPECT_TRUE(KillProcess(u"zmfktps.exe"));
  EXPECT_TRUE(Terminated(upper));
  EXPECT_TRUE(Terminated(longer));
  EXPECT_TRUE(Terminated(plain));
  EXPECT_TRUE(Running(after));
  EXPECT_TRUE(Running(shorter));
}

// The machine is the prefix: a host program of the name that was not started for
// it, or one of another prefix, is out of reach, even for root.
TEST_F(KillProcessRun, EndsOnlyTheProcessesOfThisMachine) {
  const std::string ours = "ZEMFO_PREFIX=" + host::PrefixDir();
  const struct {
    const char* what;
    bool inPrefix;
    std::vector<std::string> environment;
    bool ended;
  } cases[] = {
      {"a host program started without the machine", false, {"PATH=/bin"}, false},
      {"a program of another prefix", false, {"ZEMFO_PREFIX=" + machine.Root() + "/another"}, false},
      {"a program the platform started for this prefix", false, {"PATH=/bin", ours}, true},
      {"the same, the prefix named with a trailing slash", false, {ours + "/"}, true},
      {"a program that lies in the prefix", true, {}, true},
  };
  std::vector<pid_t> started;
  for (const auto& c : cases) {
    started.push_back(Start("zmfkmps.exe", c.inPrefix, c.environment));
    ASSERT_GT(started.back(), 0) << c.what;
  }
  EXPECT_TRUE(KillProcess(u"zmfkmps.exe"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].ended) EXPECT_TRUE(Terminated(started[i])) << cases[i].what;
    else EXPECT_TRUE(Running(started[i])) << cases[i].what;
  }
}

TEST_F(KillProcessRun, OnlyHostProgramsOfTheNameGiveFalse) {
  pid_t stranger = Start("zmfkhps.exe", false, std::vector<std::string>{"PATH=/bin"});
  ASSERT_GT(stranger, 0);
  EXPECT_FALSE(KillProcess(u"zmfkhps.exe"));
  EXPECT_TRUE(Running(stranger));
}

TEST_F(KillProcessRun, NoMatchingProcessGivesFalse) {
  pid_t child = Start("zmfktother.exe");
  ASSERT_GT(child, 0);
  EXPECT_FALSE(KillProcess(u"zmfktnone.exe"));
  EXPECT_FALSE(KillProcess(u""));
  EXPECT_TRUE(Running(child));
}

}  // namespace
