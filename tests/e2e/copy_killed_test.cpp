// A move run of the copy window killed half-way: afterwards every target is a
// whole copy or absent, and every source that is gone has a whole copy.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/e2e/copy_e2e.h"

extern char** environ;

namespace {

using namespace copy_e2e;

class KilledCopy : public CopyRun {};

std::string Content(int i) { return "file " + std::to_string(i) + ":" + std::string(64 << 10, static_cast<char>('a' + i % 26)); }
std::string Name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%05d.bin", i);
  return name;
}

TEST_F(KilledCopy, EveryTargetIsWholeOrAbsentAndNoSourceIsLostWithoutACopy) {
  const int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) Make("src/" + Name(i), Content(i));
  Make("script.txt", "set frmMain.cbOut " + Win("dst") + "\ncheck frmMain.cxMoveFiles 1\nclick frmMain.btStart\n");

  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string e = *entry;
    if (e.rfind("ZEMFO_", 0) == 0 || e.rfind("XDG_", 0) == 0 || e.rfind("HOME=", 0) == 0 ||
        e.rfind("DISPLAY=", 0) == 0 || e.rfind("WAYLAND_DISPLAY=", 0) == 0)
      continue;
    env.push_back(e);
  }
  env.push_back("HOME=" + (root_ / "home").string());
  env.push_back("XDG_DATA_HOME=" + (root_ / "home/.local/share").string());
  env.push_back("ZEMFO_PREFIX=" + (root_ / "prefix").string());
  env.push_back("ZEMFO_UI=headless");
  env.push_back("ZEMFO_UI_SCRIPT=" + (data_ / "script.txt").string());
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = ZEMFO_EXE, argument = "/SCH " + Win("src");
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  // Killed once a good part of the tree has been moved.
  fs::path watched = data_ / "dst" / Name(kFiles / 10);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(watched) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(fs::exists(watched)) << "the run never reached " << watched;

  int copied = 0, moved = 0;
  for (int i = 0; i < kFiles; ++i) {
    bool target = Exists("dst/" + Name(i)), source = Exists("src/" + Name(i));
    if (target) {
      EXPECT_EQ(Read("dst/" + Name(i)), Content(i)) << Name(i);
      ++copied;
    }
    if (source) {
      EXPECT_EQ(Read("src/" + Name(i)), Content(i)) << Name(i);
    } else {
      ++moved;
    }
    EXPECT_TRUE(target || source) << Name(i) << " is lost";
  }
  EXPECT_LT(copied, kFiles) << "the run ended before it was killed";
  EXPECT_GE(moved, kFiles / 10 - 1);
  // Whatever else the kill left in the destination is no file of a target's name.
  for (const std::string& name : Names("dst"))
    if (name.rfind('f', 0) != 0) {
      EXPECT_EQ(name.rfind(".zemfo-copy-", 0), 0u) << name;
    }
}

}  // namespace
