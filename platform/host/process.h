// The host's processes: this process (its identity, folder, environment, modules),
// the others (the /proc list, their owners, descriptors that signal them without
// reaching a reused id) and starting programs with posix_spawn, never through a
// shell. Below the kernel; the kernel, the shell and the window toolkit build on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

// This process.
int OwnProcessId();
// Ends this process at once with code: no exit handlers, no flushing of streams.
[[noreturn]] void EndProcessNow(int code);
// Has run be called in the child of every fork from now on, before fork returns
// there. False when the host refuses.
bool CallInForkedChild(void (*run)());
// The running program's host path; empty when it cannot be read.
std::string OwnExecutable();
// The host's current directory; nullopt when it cannot be told.
std::optional<std::string> CurrentFolder();
// The account of the real user: its name and home folder; nullopt when unknown.
std::optional<std::string> AccountName();
std::optional<std::string> AccountHome();
// The host's name; nullopt when unknown.
std::optional<std::string> HostName();
// This process's environment, "NAME=value" entries in the host's order.
std::vector<std::string> OwnEnvironment();
// Opens a module (every symbol bound now); it stays for the life of the process.
// False with the loader's reason.
bool LoadModule(const std::string& path, std::string& why);

// The processes the host lists, by id, in the order /proc gives them; false when
// /proc cannot be read.
bool ProcessIds(std::vector<int>& ids);
// The parent's id; 0 when unknown.
int ParentProcessOf(int id);
// The executable's host path without a " (deleted)" mark; empty when it cannot be
// read (another user's process, a kernel thread).
std::string ExecutableOf(int id);
// The short name the host keeps (/proc/ID/comm); empty when gone.
std::string ShortNameOf(int id);
// A variable of a process's environment as it started; nullopt when absent or not
// readable.
std::optional<std::string> EnvironmentValueOf(int id, const std::string& name);
// Whether the process's real and effective user are both ours, and ours are one.
bool OwnedByUs(int id);

// A process descriptor (pidfd): it keeps signals from reaching another process
// that took a reused id. -1 when the process is gone or cannot be opened.
int OpenProcessRef(int id);
bool ProcessRefAlive(int ref);
bool KillProcessRef(int ref);  // SIGKILL
void CloseProcessRef(int ref);

// A program to start: its input and output are /dev/null, its signal mask empty
// and every signal at its default.
struct SpawnRequest {
  std::vector<std::string> arguments;    // [0]: the program's host path
  std::vector<std::string> environment;  // "NAME=value"
  std::string folder;                    // started in it when it is a folder
  bool ownSession = false;               // a session of its own: lives on after us
};
// 0 with the process id, or the errno of the failure.
int Spawn(const SpawnRequest& request, int& processId);
// Waits for a started process: its exit code, 128 + the signal that ended it.
int WaitForExit(int processId);
// Collects a started process when it ends, without waiting here.
void ReapWhenDone(int processId);

}  // namespace host
