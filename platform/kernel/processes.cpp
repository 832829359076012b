// The process list from /proc and termination by process id. The list holds the
// processes of this machine only, and only those of the same user are ever opened
// for termination or terminated, also under root.
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/host/fs.h"
#include "platform/host/process.h"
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

// The image as the host reports it: the executable's path where it can be read,
// else the process's short name.
Text ImageOf(int id, const std::string& exe) {
  if (!exe.empty()) {
    Text program = host::FromHostPath(exe);
    return program.empty() ? cp::ThroughAnsi(cp::FromUtf8(exe)) : program;
  }
  return cp::ThroughAnsi(cp::FromUtf8(host::ShortNameOf(id)));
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
bool OfThisMachine(int id, const std::string& exe) {
  if (id == host::OwnProcessId()) return true;
  const std::string& prefix = host::PrefixDir();
  if (prefix.empty()) return false;
  if (Below(exe, prefix)) return true;
  const std::string realPrefix = host::RealPath(prefix).value_or(std::string());
  if (Below(exe, realPrefix)) return true;
  std::optional<std::string> named = host::EnvironmentValueOf(id, "ZEMFO_PREFIX");
  if (!named) return false;
  const std::string value = WithoutTrailingSlashes(*named);
  return value == prefix || (!realPrefix.empty() && value == realPrefix);
}

}  // namespace

namespace win {

HANDLE CreateToolhelp32Snapshot() {
  Snapshot snapshot;
  std::vector<int> ids;
  if (!host::ProcessIds(ids)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  for (int id : ids) {
    const std::string exe = host::ExecutableOf(id);
    if (!OfThisMachine(id, exe)) continue;
    PROCESSENTRY32 process;
    process.th32ProcessID = static_cast<DWORD>(id);
    process.th32ParentProcessID = static_cast<DWORD>(host::ParentProcessOf(id));
    process.szExeFile = ImageOf(id, exe);
    if (process.szExeFile.empty()) continue;  // ended while we looked
    snapshot.entries.push_back(std::move(process));
  }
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
  if (processId > 0x7fffffffu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int id = static_cast<int>(processId);
  int pidfd = host::OpenProcessRef(id);
  if (pidfd < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The owner is read after the descriptor holds the process; still alive
  // afterwards means the id was not reused in between.
  bool allowed = !(access & PROCESS_TERMINATE) || (host::OwnedByUs(id) && OfThisMachine(id, host::ExecutableOf(id)));
  if (!host::ProcessRefAlive(pidfd) || !allowed) {
    host::CloseProcessRef(pidfd);
    SetLastError(allowed ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return 0;
  }
  HANDLE handle = AddObject(Process{pidfd, processId, access});
  if (!handle) {
    host::CloseProcessRef(pidfd);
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
  if (!host::OwnedByUs(static_cast<int>(processId)) || !host::ProcessRefAlive(pidfd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!host::KillProcessRef(pidfd)) {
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
  if (auto* process = std::get_if<Process>(&it->second)) host::CloseProcessRef(process->pidfd);
  objects.erase(it);
  return true;
}

}  // namespace host
