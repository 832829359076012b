// Processes (see platform/host/process.h).
#include "platform/host/process.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace host {

namespace {

std::string ProcDir(int id) { return "/proc/" + std::to_string(id); }

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

int OwnProcessId() { return static_cast<int>(::getpid()); }

void EndProcessNow(int code) { ::_exit(code); }

bool CallInForkedChild(void (*run)()) { return ::pthread_atfork(nullptr, nullptr, run) == 0; }

std::string OwnExecutable() {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return std::string();
  return std::string(self, static_cast<std::size_t>(n));
}

std::optional<std::string> CurrentFolder() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return std::nullopt;
  return std::string(buffer);
}

std::optional<std::string> AccountName() {
  if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return std::string(pw->pw_name);
  return std::nullopt;
}

std::optional<std::string> AccountHome() {
  if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir);
  return std::nullopt;
}

std::optional<std::string> HostName() {
  char name[256] = {0};
  if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  return std::string(name);
}

std::vector<std::string> OwnEnvironment() {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) entries.push_back(*e);
  return entries;
}

bool LoadModule(const std::string& path, std::string& why) {
  if (::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr) return true;
  const char* reason = ::dlerror();
  why = reason ? reason : "";
  return false;
}

bool ProcessIds(std::vector<int>& ids) {
  ids.clear();
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long id = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || id <= 0 || end == entry->d_name || id > INT_MAX) continue;
    ids.push_back(static_cast<int>(id));
  }
  ::closedir(proc);
  return true;
}

// The field after the name in parentheses of /proc/ID/stat.
int ParentProcessOf(int id) {
  std::string stat = ReadAll(ProcDir(id) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long parent = 0;
  fields >> state >> parent;
  return parent > 0 && parent <= INT_MAX ? static_cast<int>(parent) : 0;
}

std::string ExecutableOf(int id) {
  std::string exe(4096, '\0');
  ssize_t length = ::readlink((ProcDir(id) + "/exe").c_str(), exe.data(), exe.size() - 1);
  if (length <= 0) return std::string();
  exe.resize(static_cast<std::size_t>(length));
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.resize(exe.size() - deleted.size());
  return exe;
}

std::string ShortNameOf(int id) {
  std::string comm = ReadAll(ProcDir(id) + "/comm");
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
  return comm;
}

std::optional<std::string> EnvironmentValueOf(int id, const std::string& name) {
  int fd = ::open((ProcDir(id) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string block;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && block.size() < (1u << 20);)
    block.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  const std::string prefix = name + "=";
  for (std::size_t at = 0; at < block.size();) {
    std::size_t end = block.find('\0', at);
    if (end == std::string::npos) end = block.size();
    if (block.compare(at, prefix.size(), prefix) == 0)
      return block.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
  }
  return std::nullopt;
}

bool OwnedByUs(int id) {
  std::ifstream status(ProcDir(id) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    long real = -1, effective = -1;
    if (!(fields >> real >> effective)) return false;
    const long ourReal = static_cast<long>(::getuid()), ourEffective = static_cast<long>(::geteuid());
    return real == ourReal && effective == ourReal && real == ourEffective;
  }
  return false;
}

int OpenProcessRef(int id) { return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0)); }

static bool SendSignal(int ref, int signal) { return ::syscall(SYS_pidfd_send_signal, ref, signal, nullptr, 0) == 0; }

bool ProcessRefAlive(int ref) { return SendSignal(ref, 0); }

bool KillProcessRef(int ref) { return SendSignal(ref, SIGKILL); }

void CloseProcessRef(int ref) {
  if (ref >= 0) ::close(ref);
}

int Spawn(const SpawnRequest& request, int& processId) {
  processId = 0;
  if (request.arguments.empty()) return EINVAL;
  std::vector<std::string> arguments = request.arguments, environment = request.environment;
  std::vector<char*> av, ev;
  for (std::string& a : arguments) av.push_back(a.data());
  av.push_back(nullptr);
  for (std::string& e : environment) ev.push_back(e.data());
  ev.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  struct stat folder;
  if (!request.folder.empty() && ::stat(request.folder.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
    posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (request.ownSession) flags |= POSIX_SPAWN_SETSID;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, av[0], &actions, &attr, av.data(), ev.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc == 0) processId = static_cast<int>(pid);
  return rc;
}

int WaitForExit(int processId) {
  int status = 0;
  while (::waitpid(static_cast<pid_t>(processId), &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void ReapWhenDone(int processId) {
  std::thread([processId] {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(processId), &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace host
