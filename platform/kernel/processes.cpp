// The process list from /proc and termination by process id. The list holds the
// processes of this machine only, and only those of the same user are ever opened
// for termination or terminated, also under root.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/kernel/machine.h"
#include "platform/kernel.h"

namespace {

struct Snapshot {
  std::vector<win::PROCESSENTRY32> entries;
  std::size_t next = 0;
};
struct Process {
  int pidfd = -1;
  win::DWORD processId = 0;
  win::DWORD access = 0;
};
using Object = std::variant<Snapshot, Process>;

std::mutex objectsLock;
std::map<win::HANDLE, Object> objects;
win::HANDLE nextHandle = win::FIRST_SYSTEM_HANDLE;

win::HANDLE AddObject(Object object) {
  std::lock_guard<std::mutex> guard(objectsLock);
  for (win::HANDLE tried = 0; tried <= win::LAST_SYSTEM_HANDLE - win::FIRST_SYSTEM_HANDLE; tried += 4) {
    win::HANDLE handle = nextHandle;
    nextHandle = nextHandle + 4 > win::LAST_SYSTEM_HANDLE ? win::FIRST_SYSTEM_HANDLE : nextHandle + 4;
    if (!objects.count(handle)) {
      objects.emplace(handle, std::move(object));
      return handle;
    }
  }
  return 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Parent id from /proc/<pid>/stat (the field after the name in parentheses).
win::DWORD ParentOf(const std::string& procDir) {
  std::string stat = ReadAll(procDir + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long parent = 0;
  fields >> state >> parent;
  return parent > 0 ? static_cast<win::DWORD>(parent) : 0;
}

// The executable's host path, empty where it cannot be read (another user's
// process, a kernel thread).
std::string ExecutableOf(const std::string& procDir) {
  std::string exe(4096, '\0');
  ssize_t length = readlink((procDir + "/exe").c_str(), exe.data(), exe.size() - 1);
  if (length <= 0) return std::string();
  exe.resize(static_cast<std::size_t>(length));
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.resize(exe.size() - deleted.size());
  return exe;
}

// The image as the host reports it: the executable's path where it can be read,
// else the process's short name.
Text ImageOf(const std::string& procDir, const std::string& exe) {
  if (!exe.empty()) {
    Text program = host::FromHostPath(exe);
    return program.empty() ? cp::ThroughAnsi(cp::FromUtf8(exe)) : program;
  }
  std::string comm = ReadAll(procDir + "/comm");
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
  return cp::ThroughAnsi(cp::FromUtf8(comm));
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool Below(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// Whether a process belongs to this machine: this process itself, one whose
// program lies in the prefix, or one started for this prefix (the platform names
// the prefix in ZEMFO_PREFIX for every program it starts, and their children
// inherit it). Another prefix is another machine, and the host's own programs
// are no processes of it.
bool OfThisMachine(pid_t id, const std::string& procDir, const std::string& exe) {
  if (id == ::getpid()) return true;
  const std::string& prefix = host::PrefixDir();
  if (prefix.empty()) return false;
  if (Below(exe, prefix)) return true;
  char real[PATH_MAX];
  const std::string realPrefix = ::realpath(prefix.c_str(), real) ? std::string(real) : std::string();
  if (Below(exe, realPrefix)) return true;
  int fd = ::open((procDir + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string block;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && block.size() < (1u << 20);)
    block.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  const std::string name = "ZEMFO_PREFIX=";
  for (std::size_t at = 0; at < block.size();) {
    std::size_t end = block.find('\0', at);
    if (end == std::string::npos) end = block.size();
    if (block.compare(at, name.size(), name) == 0) {
      const std::string value = WithoutTrailingSlashes(block.substr(at + name.size(), end - at - name.size()));
      return value == prefix || (!realPrefix.empty() && value == realPrefix);
    }
    at = end + 1;
  }
  return false;
}

// True when the process's real and effective user are both ours (real and
// effective): no other user's process is ever touched, whatever our rights.
bool SameUser(win::DWORD processId) {
  std::ifstream status("/proc/" + std::to_string(processId) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    long real = -1, effective = -1;
    if (!(fields >> real >> effective)) return false;
    const long ourReal = static_cast<long>(getuid()), ourEffective = static_cast<long>(geteuid());
    return real == ourReal && effective == ourReal && real == ourEffective;
  }
  return false;
}

// Process descriptors keep a reused process id from reaching another process.
int OpenPidfd(pid_t id) { return static_cast<int>(syscall(SYS_pidfd_open, id, 0)); }
bool SendSignal(int pidfd, int signal) { return syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0; }
bool Alive(int pidfd) { return SendSignal(pidfd, 0); }

}  // namespace

namespace win {

HANDLE CreateToolhelp32Snapshot() {
  Snapshot snapshot;
  DIR* proc = opendir("/proc");
  if (!proc) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long id = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || id <= 0 || end == entry->d_name) continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    const std::string exe = ExecutableOf(dir);
    if (!OfThisMachine(static_cast<pid_t>(id), dir, exe)) continue;
    PROCESSENTRY32 process;
    process.th32ProcessID = static_cast<DWORD>(id);
    process.th32ParentProcessID = ParentOf(dir);
    process.szExeFile = ImageOf(dir, exe);
    if (process.szExeFile.empty()) continue;  // ended while we looked
    snapshot.entries.push_back(std::move(process));
  }
  closedir(proc);
  HANDLE handle = AddObject(std::move(snapshot));
  if (!handle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

static bool NextEntry(HANDLE snapshot, PROCESSENTRY32& entry, bool first) {
  std::lock_guard<std::mutex> guard(objectsLock);
  auto it = objects.find(snapshot);
  if (it == objects.end() || !std::holds_alternative<Snapshot>(it->second)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  Snapshot& list = std::get<Snapshot>(it->second);
  if (first) list.next = 0;
  if (list.next >= list.entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
  }
  entry = list.entries[list.next++];
  return true;
}

bool Process32First(HANDLE snapshot, PROCESSENTRY32& entry) { return NextEntry(snapshot, entry, true); }
bool Process32Next(HANDLE snapshot, PROCESSENTRY32& entry) { return NextEntry(snapshot, entry, false); }

HANDLE OpenProcess(DWORD access, bool, DWORD processId) {
  if (processId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int pidfd = OpenPidfd(static_cast<pid_t>(processId));
  if (pidfd < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The owner is read after the descriptor holds the process; still alive
  // afterwards means the id was not reused in between.
  const std::string dir = "/proc/" + std::to_string(processId);
  bool allowed = !(access & PROCESS_TERMINATE) ||
                 (SameUser(processId) && OfThisMachine(static_cast<pid_t>(processId), dir, ExecutableOf(dir)));
  if (!Alive(pidfd) || !allowed) {
    close(pidfd);
    SetLastError(allowed ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return 0;
  }
  HANDLE handle = AddObject(Process{pidfd, processId, access});
  if (!handle) {
    close(pidfd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return handle;
}

bool TerminateProcess(HANDLE process, DWORD) {
  int pidfd = -1;
  DWORD processId = 0;
  {
    std::lock_guard<std::mutex> guard(objectsLock);
    auto it = objects.find(process);
    if (it == objects.end() || !std::holds_alternative<Process>(it->second)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    const Process& target = std::get<Process>(it->second);
    if (!(target.access & PROCESS_TERMINATE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    pidfd = target.pidfd;
    processId = target.processId;
  }
  // The owner may have changed since the open (setuid); check again.
  if (!SameUser(processId) || !Alive(pidfd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!SendSignal(pidfd, SIGKILL)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace win

namespace host {

bool CloseSystemHandle(win::HANDLE handle) {
  std::lock_guard<std::mutex> guard(objectsLock);
  auto it = objects.find(handle);
  if (it == objects.end()) return false;
  if (auto* process = std::get_if<Process>(&it->second)) close(process->pidfd);
  objects.erase(it);
  return true;
}

}  // namespace host
