// The process list and termination by process id, which never reaches another
// user's process.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "tests/testing/DrivesPrefix.h"

extern char** environ;

namespace {

std::string SleepProgram() {
  for (const char* candidate : {"/bin/sleep", "/usr/bin/sleep"})
    if (access(candidate, X_OK) == 0) return candidate;
  return std::string();
}

pid_t Spawn(const std::string& program) {
  pid_t child = 0;
  std::string name = std::filesystem::path(program).filename().string();
  std::string seconds = "60";
  char* argv[] = {name.data(), seconds.data(), nullptr};
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
  return child;
}

bool InSnapshot(win::DWORD id, win::PROCESSENTRY32* found = nullptr) {
  win::HANDLE snapshot = win::CreateToolhelp32Snapshot();
  if (snapshot == win::INVALID_HANDLE_VALUE) return false;
  win::PROCESSENTRY32 entry;
  bool present = false;
  for (bool read = win::Process32First(snapshot, entry); read; read = win::Process32Next(snapshot, entry))
    if (entry.th32ProcessID == id) {
      present = true;
      if (found) *found = entry;
    }
  host::CloseSystemHandle(snapshot);
  return present;
}

class DriveProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.Started());
    sleep_ = SleepProgram();
    if (sleep_.empty()) GTEST_SKIP() << "no sleep program";
  }
  DrivesPrefix machine;
  std::string sleep_;
};

TEST_F(DriveProcesses, SnapshotListsProcessesWithTheirImage) {
  const std::string copy = machine.Host("Image-Of-Child.EXE");
  std::filesystem::copy_file(sleep_, copy);
  pid_t child = Spawn(copy);
  ASSERT_GT(child, 0);
  win::PROCESSENTRY32 entry;
  EXPECT_TRUE(InSnapshot(static_cast<win::DWORD>(child), &entry));
  EXPECT_EQ(entry.th32ParentProcessID, static_cast<win::DWORD>(getpid()));
  const Text suffix = u"Image-Of-Child.EXE";
  ASSERT_GE(entry.szExeFile.size(), suffix.size());
  EXPECT_EQ(entry.szExeFile.substr(entry.szExeFile.size() - suffix.size()), suffix);
  EXPECT_TRUE(InSnapshot(static_cast<win::DWORD>(getpid())));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(DriveProcesses, TerminatesAProcessOfTheSameUser) {
  // A child known to run its program: cat echoing a byte. posix_spawn returns while
  // the child may still be inside exec, its environment (which tells its machine)
  // not yet readable.
  std::string cat;
  for (const char* candidate : {"/bin/cat", "/usr/bin/cat"})
    if (cat.empty() && access(candidate, X_OK) == 0) cat = candidate;
  if (cat.empty()) GTEST_SKIP() << "no cat program";
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t child = 0;
  char name[] = "cat";
  char* argv[] = {name, nullptr};
  int spawned = posix_spawn(&child, cat.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);
  ASSERT_EQ(spawned, 0);
  char byte = 'x';
  ASSERT_EQ(write(toChild[1], &byte, 1), 1);
  ASSERT_EQ(read(fromChild[0], &byte, 1), 1);
  win::HANDLE process = win::OpenProcess(win::PROCESS_TERMINATE, false, static_cast<win::DWORD>(child));
  EXPECT_NE(process, 0) << "error " << win::GetLastError();
  if (!process) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  ASSERT_NE(process, 0);
  EXPECT_TRUE(win::TerminateProcess(process, 1));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(host::CloseSystemHandle(process));
  EXPECT_FALSE(host::CloseSystemHandle(process));
  EXPECT_FALSE(win::TerminateProcess(process, 1));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  close(toChild[1]);
  close(fromChild[0]);
}

TEST_F(DriveProcesses, NeverOpensAnotherUsersProcessForTermination) {
  pid_t other = 0;
  pid_t ours = 0;
  if (geteuid() == 0) {
    // Under root: a child that drops to another user.
    ours = fork();
    ASSERT_GE(ours, 0);
    if (ours == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
      execl(sleep_.c_str(), "sleep", "60", static_cast<char*>(nullptr));
      _exit(1);
    }
    other = ours;
    for (int i = 0; i < 200; ++i) {  // until the child has changed its user
      struct stat st {};
      if (stat(("/proc/" + std::to_string(ours)).c_str(), &st) == 0 && st.st_uid == 65534) break;
      usleep(10000);
    }
  } else {
    other = 1;  // init belongs to root
    struct stat st {};
    if (stat("/proc/1", &st) != 0 || st.st_uid == geteuid()) GTEST_SKIP() << "no process of another user";
  }
  win::HANDLE process = win::OpenProcess(win::PROCESS_TERMINATE, false, static_cast<win::DWORD>(other));
  EXPECT_EQ(process, 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  if (process) host::CloseSystemHandle(process);
  if (ours > 0) {
    kill(ours, SIGKILL);
    waitpid(ours, nullptr, 0);
  }
}

TEST_F(DriveProcesses, OpeningAMissingProcessFails) {
  EXPECT_EQ(win::OpenProcess(win::PROCESS_TERMINATE, false, 0), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  pid_t child = Spawn(sleep_);
  ASSERT_GT(child, 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(win::OpenProcess(win::PROCESS_TERMINATE, false, static_cast<win::DWORD>(child)), 0);
  EXPECT_FALSE(win::Process32First(12345, *std::make_unique<win::PROCESSENTRY32>()));
}

}  // namespace
