// The host's processes: what a started program gets (arguments, environment,
// folder, input, session), how its end is told, and the /proc readings and
// process descriptors the process list and termination build on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/fs.h"
#include "platform/host/process.h"
#include "tests/testing/TempPrefix.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts /bin/sh with a script and waits: its exit code.
int RunShell(const std::string& script, std::vector<std::string> environment, const std::string& folder = {},
             bool ownSession = false) {
  host::SpawnRequest request;
  request.arguments = {"/bin/sh", "-c", script};
  request.environment = std::move(environment);
  request.folder = folder;
  request.ownSession = ownSession;
  int pid = 0;
  EXPECT_EQ(host::Spawn(request, pid), 0);
  return pid > 0 ? host::WaitForExit(pid) : -1;
}

TEST(HostProcess, AStartedProgramGetsItsArgumentsAndExactlyTheGivenEnvironment) {
  testing_support::TempPrefix machine;
  const std::string out = machine.Host("out.txt");
  host::SpawnRequest request;
  request.arguments = {"/bin/sh", "-c", "printf '%s|' \"$0\" \"$1\" > \"$OUT\"; env | sort >> \"$OUT\"", "first word",
                       "second"};
  request.environment = {"OUT=" + out, "ONLY_THIS=1"};
  int pid = 0;
  ASSERT_EQ(host::Spawn(request, pid), 0);
  EXPECT_EQ(host::WaitForExit(pid), 0);
  const std::string text = ReadAll(out);
  EXPECT_EQ(text.rfind("first word|second|", 0), 0u) << text;
  EXPECT_NE(text.find("ONLY_THIS=1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("HOME="), std::string::npos) << "the parent's environment leaked in: " << text;
}

TEST(HostProcess, TheExitCodeOrTheEndingSignalComesBack) {
  struct Case {
    const char* script;
    int code;
  };
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"exit 255", 255}, Case{"kill -9 $$", 128 + 9},
                        Case{"kill -15 $$", 128 + 15}})
    EXPECT_EQ(RunShell(c.script, {}), c.code) << c.script;
}

TEST(HostProcess, TheProgramStartsInTheFolderGivenWhenItIsAFolder) {
  testing_support::TempPrefix machine;
  machine.MakeFolder("work");
  machine.MakeFile("plain.txt", "x");
  const std::string here = host::CurrentFolder().value_or("");
  ASSERT_FALSE(here.empty());
  struct Case {
    std::string folder, expected;
  };
  for (const Case& c : {Case{machine.Host("work"), machine.Host("work")}, Case{machine.Host("plain.txt"), here},
                        Case{machine.Host("missing"), here}, Case{"", here}}) {
    const std::string out = machine.Host("pwd.txt");
    EXPECT_EQ(RunShell("pwd -P > \"$OUT\"", {"OUT=" + out}, c.folder), 0);
    std::string pwd = ReadAll(out);
    while (!pwd.empty() && pwd.back() == '\n') pwd.pop_back();
    EXPECT_EQ(pwd, host::RealPath(c.expected).value_or(c.expected)) << "folder " << c.folder;
  }
}

TEST(HostProcess, InputIsEmptyAndASessionOfItsOwnIsTaken) {
  testing_support::TempPrefix machine;
  const std::string out = machine.Host("out.txt");
  // Our own input may be a terminal or a pipe the test runner holds open: the
  // started program must not read from it.
  EXPECT_EQ(RunShell("cat > \"$OUT\"", {"OUT=" + out}), 0);
  EXPECT_EQ(ReadAll(out), "");
  for (bool own : {false, true}) {
    host::SpawnRequest request;
    request.arguments = {"/bin/sleep", "30"};
    request.ownSession = own;
    int pid = 0;
    ASSERT_EQ(host::Spawn(request, pid), 0);
    // /proc/ID/stat: pid (comm) state ppid pgrp session ...
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state;
    long parent = 0, group = 0, session = 0;
    EXPECT_TRUE(fields >> state >> parent >> group >> session) << stat;
    EXPECT_EQ(session == pid, own) << "own session " << own << ": " << stat;
    const int ref = host::OpenProcessRef(pid);
    EXPECT_TRUE(host::KillProcessRef(ref));
    host::CloseProcessRef(ref);
    EXPECT_EQ(host::WaitForExit(pid), 128 + 9);
  }
}

TEST(HostProcess, AProgramThatCannotStartGivesTheReason) {
  testing_support::TempPrefix machine;
  machine.MakeFile("text.txt", "not a program");
  struct Case {
    std::string program;
    int err;
  };
  for (const Case& c : {Case{machine.Host("missing"), ENOENT}, Case{machine.Host("text.txt"), EACCES}}) {
    host::SpawnRequest request;
    request.arguments = {c.program};
    int pid = -1;
    EXPECT_EQ(host::Spawn(request, pid), c.err) << c.program;
    EXPECT_EQ(pid, 0);
  }
  host::SpawnRequest none;
  int pid = -1;
  EXPECT_EQ(host::Spawn(none, pid), EINVAL);
}

TEST(HostProcess, TheListAndProcReadingsSeeAStartedChild) {
  host::SpawnRequest request;
  request.arguments = {"/bin/sleep", "30"};
  request.environment = {"ZEMFO_MARK=child of the test", "OTHER=1"};
  int pid = 0;
  ASSERT_EQ(host::Spawn(request, pid), 0);

  std::vector<int> ids;
  ASSERT_TRUE(host::ProcessIds(ids));
  EXPECT_NE(std::find(ids.begin(), ids.end(), pid), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), host::OwnProcessId()), ids.end());
  EXPECT_EQ(host::ParentProcessOf(pid), host::OwnProcessId());
  EXPECT_EQ(host::ParentProcessOf(host::OwnProcessId()), static_cast<int>(::getppid()));
  EXPECT_EQ(host::ExecutableOf(host::OwnProcessId()), host::OwnExecutable());
  EXPECT_EQ(host::ShortNameOf(pid), "sleep");
  EXPECT_EQ(host::EnvironmentValueOf(pid, "ZEMFO_MARK"), "child of the test");
  EXPECT_EQ(host::EnvironmentValueOf(pid, "ZEMFO_MAR"), std::nullopt);
  EXPECT_EQ(host::EnvironmentValueOf(pid, "MISSING"), std::nullopt);
  EXPECT_TRUE(host::OwnedByUs(pid));

  const int ref = host::OpenProcessRef(pid);
  ASSERT_GE(ref, 0);
  EXPECT_TRUE(host::ProcessRefAlive(ref));
  EXPECT_TRUE(host::KillProcessRef(ref));
  EXPECT_EQ(host::WaitForExit(pid), 128 + 9);
  // Reaped: the descriptor no longer reaches a process, whatever takes the id next.
  EXPECT_FALSE(host::ProcessRefAlive(ref));
  EXPECT_FALSE(host::KillProcessRef(ref));
  host::CloseProcessRef(ref);
  EXPECT_EQ(host::ShortNameOf(pid), "");
  EXPECT_EQ(host::ParentProcessOf(pid), 0);
}

TEST(HostProcess, ThisProcessKnowsItsProgramFolderAndEnvironment) {
  EXPECT_EQ(host::OwnExecutable(), host::RealPath("/proc/self/exe").value_or("?"));
  char buffer[4096];
  ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
  EXPECT_EQ(host::CurrentFolder(), std::string(buffer));
  ::setenv("ZEMFO_HOST_TEST", "a=b", 1);
  const std::vector<std::string> environment = host::OwnEnvironment();
  EXPECT_NE(std::find(environment.begin(), environment.end(), "ZEMFO_HOST_TEST=a=b"), environment.end());
  ::unsetenv("ZEMFO_HOST_TEST");
  std::string why;
  EXPECT_FALSE(host::LoadModule("/nonexistent/zemfo-none.so", why));
  EXPECT_NE(why.find("zemfo-none.so"), std::string::npos) << why;
}

}  // namespace
