// The emulated machine: the prefix and its platform.conf, the drive table, the
// current folder, the environment block, the command line, the tick count and
// the process exit.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/host/clock.h"
#include "platform/host/fs.h"
#include "platform/host/process.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/internal.h"

#ifdef ZEMFO_SANITIZE
#include <sanitizer/lsan_interface.h>

// The sanitizer build's defaults, under those of ASAN_OPTIONS. The leak check's walk
// of each thread's dynamic TLS, as this host's libasan records it from __tls_get_addr,
// at times reads stale bounds for a thread of Qt (whose libraries come with a module)
// and its tracer crashes instead of checking. Those TLS blocks are heap blocks that
// each thread's own TLS reaches, so the check finds every root without that record.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the sanitizer runtime looks for
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {

struct ConfigEntry {
  std::string section;
  std::string key;
  std::string value;
};

struct Machine {
  std::string prefix;
  std::vector<ConfigEntry> config;
  std::vector<host::DriveMapping> drives;
  std::vector<std::string> realRoots;  // drive roots with links resolved, for matching
  Text currentDir = u"C:\\";
  Text commandLine;
  std::vector<Text> environment;
};

Machine& State() {
  static Machine machine;
  return machine;
}

std::mutex hookMutex;
std::vector<std::function<void(win::DWORD)>>& Hooks() {
  static std::vector<std::function<void(win::DWORD)>> hooks;
  return hooks;
}

std::mutex tickMutex;
// Whether a tick source is installed: the real clock, the usual case, then needs
// neither the lock nor a copy of the source.
std::atomic<bool> tickSourceSet{false};
std::function<win::DWORD()>& TickSource() {
  static std::function<win::DWORD()> source;
  return source;
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

const char* const kDefaultConfig =
    "# Zemfo machine settings. Lines are \"key = value\" under a [section];\n"
    "# \"#\" starts a comment. Remove the \"#\" before a line to use it.\n"
    "\n"
    "[system]\n"
    "# Operating-system family the program sees: nt or 9x.\n"
    "# family = nt\n"
    "\n"
    "[drives]\n"
    "# letter = host folder, type, label\n"
    "# type is one of fixed, removable, remote, cdrom, ramdisk; the label is optional.\n"
    "# C: is drive_c of this folder and Z: is the host root unless given here.\n"
    "# D = /mnt/data, fixed, Data\n"
    "# E = /media/usb, removable, Stick\n"
    "\n"
    "[environment]\n"
    "# Values of the Windows variables when the host does not set them, e.g.\n"
    "# COMPUTERNAME = ZEMFO\n"
    "\n"
    "[programs]\n"
    "# Host programs the helper programs of drive_c/WINDOWS hand their file or folder\n"
    "# to (default: xdg-open): its path and words, then the file. cmd gets the batch\n"
    "# file instead of running it itself.\n"
    "# notepad = /usr/bin/gedit\n"
    "# explorer = /usr/bin/nautilus --new-window\n"
    "# cmd = /usr/local/bin/my-batch-runner\n"
    "\n"
    "[registry]\n"
    "# Roots the program may change, a list of HKCR, HKCU, HKLM. The owner of this\n"
    "# machine is its administrator, so every root; \"write = HKCU\" is a user\n"
    "# without administrative rights (also what holds without this line).\n"
    "write = HKCR, HKCU, HKLM\n";

bool MakeDir(const std::string& path) { return host::MakeFolder(path); }

bool MakeDirs(const std::string& path) {
  for (std::size_t p = 1; p <= path.size(); ++p) {
    if (p == path.size() || path[p] == '/') {
      std::string part = path.substr(0, p);
      if (!part.empty() && !MakeDir(part)) return false;
    }
  }
  return true;
}

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (auto home = host::AccountHome()) return *home;
  return "/";
}

std::string UserName() {
  if (auto name = host::AccountName()) return *name;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return "user";
}

void ReadConfig(Machine& m) {
  m.config.clear();
  std::FILE* f = std::fopen((m.prefix + "/platform.conf").c_str(), "re");
  if (!f) return;
  std::string section;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string line = Trim(buf);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      section = AsciiLower(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    m.config.push_back({section, AsciiLower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1))});
  }
  std::fclose(f);
}

std::string RealOrSelf(const std::string& path) { return host::RealPath(path).value_or(path); }

void BuildDrives(Machine& m) {
  m.drives.clear();
  m.drives.push_back({'C', m.prefix + "/drive_c", win::DRIVE_FIXED, std::nullopt});
  m.drives.push_back({'Z', "/", win::DRIVE_FIXED, std::nullopt});
  for (const ConfigEntry& e : m.config) {
    if (e.section != "drives" || e.key.empty()) continue;
    std::string letterText = e.key;
    if (letterText.size() == 2 && letterText[1] == ':') letterText.pop_back();
    if (letterText.size() != 1 || letterText[0] < 'a' || letterText[0] > 'z') continue;
    char letter = static_cast<char>(letterText[0] - 'a' + 'A');
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
      std::size_t comma = e.value.find(',', start);
      parts.push_back(Trim(e.value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    auto it = std::find_if(m.drives.begin(), m.drives.end(),
                           [&](const host::DriveMapping& d) { return d.letter == letter; });
    host::DriveMapping mapping;
    if (it != m.drives.end()) mapping = *it;
    mapping.letter = letter;
    if (!parts[0].empty()) {
      std::string root = parts[0];
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      if (root.empty() || root[0] != '/') continue;  // only absolute host folders
      mapping.hostRoot = root;
    } else if (it == m.drives.end()) {
      continue;
    }
    if (parts.size() > 1 && !parts[1].empty()) {
      std::string type = AsciiLower(parts[1]);
      if (type == "fixed") mapping.type = win::DRIVE_FIXED;
      else if (type == "removable") mapping.type = win::DRIVE_REMOVABLE;
      else if (type == "remote" || type == "network") mapping.type = win::DRIVE_REMOTE;
      else if (type == "cdrom" || type == "cd-rom") mapping.type = win::DRIVE_CDROM;
      else if (type == "ramdisk" || type == "ram") mapping.type = win::DRIVE_RAMDISK;
    }
    if (parts.size() > 2 && !parts[2].empty()) mapping.label = cp::FromUtf8(parts[2]);
    if (it != m.drives.end()) *it = mapping;
    else m.drives.push_back(mapping);
  }
  std::sort(m.drives.begin(), m.drives.end(),
            [](const host::DriveMapping& a, const host::DriveMapping& b) { return a.letter < b.letter; });
  m.realRoots.clear();
  for (const host::DriveMapping& d : m.drives) m.realRoots.push_back(RealOrSelf(d.hostRoot));
}

void BuildEnvironment(Machine& m) {
  const std::string user = UserName();
  std::string computer = host::HostName().value_or("ZEMFO");
  for (char& c : computer)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  Text home = host::FromHostPath(HomeDir());
  Text homePath = home.size() >= 2 ? home.substr(2) : Text(u"\\");
  Text homeDrive = home.size() >= 2 ? home.substr(0, 2) : Text(u"C:");
  unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  bool nine = false;
  if (auto family = host::ConfigValue("system", "family")) nine = AsciiLower(*family) == "9x";

  std::vector<std::pair<std::string, Text>> defaults = {
      {"ALLUSERSPROFILE", u"C:\\Documents and Settings\\All Users"},
      {"APPDATA", home + u"\\Application Data"},
      {"CommonProgramFiles", u"C:\\Program Files\\Common Files"},
      {"COMPUTERNAME", cp::FromUtf8(computer)},
      {"ComSpec", u"C:\\WINDOWS\\system32\\cmd.exe"},
      {"HOMEDRIVE", homeDrive},
      {"HOMEPATH", homePath},
      {"NUMBER_OF_PROCESSORS", cp::Ascii(std::to_string(cpus))},
      {"OS", nine ? Text() : Text(u"Windows_NT")},
      {"PATH", u"C:\\WINDOWS\\system32;C:\\WINDOWS;C:\\WINDOWS\\System32\\Wbem"},
      {"PATHEXT", u".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH"},
      {"PROCESSOR_ARCHITECTURE", u"x86"},
      {"ProgramFiles", u"C:\\Program Files"},
      {"SystemDrive", u"C:"},
      {"SystemRoot", u"C:\\WINDOWS"},
      {"TEMP", u"C:\\WINDOWS\\TEMP"},
      {"TMP", u"C:\\WINDOWS\\TEMP"},
      {"USERNAME", cp::FromUtf8(user)},
      {"USERPROFILE", home},
      {"windir", u"C:\\WINDOWS"},
  };
  m.environment.clear();
  for (auto& [name, value] : defaults) {
    Text v = value;
    if (const char* hostValue = std::getenv(name.c_str())) {
      v = cp::FromUtf8(hostValue);
    } else if (auto configured = host::ConfigValue("environment", AsciiLower(name))) {
      v = cp::FromUtf8(*configured);
    }
    if (v.empty() && name == "OS") continue;
    m.environment.push_back(cp::ThroughAnsi(cp::Ascii(name) + u"=" + v));
  }
  std::sort(m.environment.begin(), m.environment.end(), [](const Text& a, const Text& b) {
    Text na = a.substr(0, a.find(u'=')), nb = b.substr(0, b.find(u'='));
    return vb::CompareText(na, nb) < 0;
  });
}

// Whether host path lies at or below root (component-wise).
bool UnderRoot(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

}  // namespace

namespace kernel {

const Text& CurrentDirectory() { return State().currentDir; }

void SetCurrentDirectoryText(const Text& dir) { State().currentDir = dir; }

std::string JoinHost(const std::string& dir, const std::string& name) {
  std::string joined;
  joined.reserve(dir.size() + 1 + name.size());
  joined = dir;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace kernel

namespace host {

bool StartPlatform(const StartOptions& options) {
  Machine& m = State();
  std::string prefix = options.prefix;
  if (prefix.empty()) {
    if (const char* env = std::getenv("ZEMFO_PREFIX"); env && *env) prefix = env;
    else prefix = kernel::JoinHost(HomeDir(), ".zemfo");
  }
  if (!prefix.empty() && prefix[0] != '/') {
    if (auto cwd = host::CurrentFolder()) prefix = kernel::JoinHost(*cwd, prefix);
  }
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  m.prefix = prefix;

  bool ok = MakeDirs(prefix);
  for (const char* sub : {"/drive_c", "/drive_c/WINDOWS", "/drive_c/WINDOWS/system32", "/drive_c/WINDOWS/TEMP",
                          "/drive_c/Program Files", "/drive_c/Program Files/Common Files"})
    ok = MakeDir(prefix + sub) && ok;
  host::WriteNewFile(prefix + "/platform.conf", kDefaultConfig);  // never overwritten
  kernel::InstallHelperPrograms(prefix);

  ReadConfig(m);
  BuildDrives(m);

  std::string cwd;
  if (options.currentDir) {
    cwd = *options.currentDir;
  } else {
    cwd = host::CurrentFolder().value_or("/");
  }
  m.currentDir = FromHostPath(RealOrSelf(cwd));

  Text args;
  for (std::size_t i = 0; i < options.arguments.size(); ++i) {
    if (i) args += u' ';
    args += cp::FromUtf8(options.arguments[i]);
  }
  m.commandLine = cp::ThroughAnsi(args);
  BuildEnvironment(m);
  return ok;
}

const std::string& PrefixDir() { return State().prefix; }

std::optional<std::string> ConfigValue(const std::string& section, const std::string& key) {
  std::string s = AsciiLower(section), k = AsciiLower(key);
  std::optional<std::string> found;
  for (const ConfigEntry& e : State().config)
    if (e.section == s && e.key == k) found = e.value;  // the last line wins
  return found;
}

const std::vector<DriveMapping>& DriveTable() { return State().drives; }

const DriveMapping* FindDrive(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  for (const DriveMapping& d : State().drives)
    if (d.letter == letter) return &d;
  return nullptr;
}

Text FromHostPath(const std::string& hostPath) {
  const Machine& m = State();
  std::string path = hostPath.empty() ? std::string("/") : hostPath;
  // Best root: the longest one containing the path, as given or with links resolved.
  const DriveMapping* best = nullptr;
  std::size_t bestLength = 0;
  std::string rest;
  for (std::size_t i = 0; i < m.drives.size(); ++i) {
    for (const std::string& root : {m.drives[i].hostRoot, m.realRoots[i]}) {
      if (!UnderRoot(path, root)) continue;
      std::size_t length = root == "/" ? 0 : root.size();
      if (!best || length > bestLength) {
        best = &m.drives[i];
        bestLength = length;
        rest = path.substr(length);
      }
    }
  }
  if (!best) return cp::ThroughAnsi(cp::FromUtf8(path));
  Text result;
  result += static_cast<char16_t>(best->letter);
  result += u":";
  Text tail = cp::FromUtf8(rest);
  for (char16_t& c : tail)
    if (c == u'/') c = u'\\';
  // Collapse doubled separators the host form may hold.
  Text clean;
  for (char16_t c : tail)
    if (!(c == u'\\' && !clean.empty() && clean.back() == u'\\')) clean += c;
  if (clean.empty() || clean[0] != u'\\') clean.insert(clean.begin(), u'\\');
  if (clean.size() > 1 && clean.back() == u'\\') clean.pop_back();
  return cp::ThroughAnsi(result + clean);
}

}  // namespace host

namespace win {

Text GetCommandLineArgs() { return State().commandLine; }

Text GetModuleFileNameA() {
  std::optional<std::string> own = host::LinkTarget("/proc/self/exe");
  if (!own) return Text();
  return host::FromHostPath(*own);
}

std::vector<Text> GetEnvironmentStrings() { return State().environment; }

std::optional<Text> GetEnvironmentVariableA(const Text& name) {
  for (const Text& entry : State().environment) {
    std::size_t eq = entry.find(u'=');
    if (entry.compare(0, eq, name) == 0 && eq == name.size()) return entry.substr(eq + 1);
  }
  return std::nullopt;
}

DWORD GetTickCount() {
  if (tickSourceSet.load(std::memory_order_acquire)) {
    // Called outside the lock: a source may itself change the source.
    std::function<DWORD()> source;
    {
      std::lock_guard<std::mutex> lock(tickMutex);
      source = TickSource();
    }
    if (source) return source();
  }
  return static_cast<DWORD>(host::MonotonicMilliseconds());
}

void SetTickSource(std::function<DWORD()> source) {
  std::lock_guard<std::mutex> lock(tickMutex);
  TickSource() = std::move(source);
  tickSourceSet.store(static_cast<bool>(TickSource()), std::memory_order_release);
}

void AddExitHook(std::function<void(DWORD)> hook) {
  std::lock_guard<std::mutex> lock(hookMutex);
  Hooks().push_back(std::move(hook));
}

void ExitProcess(DWORD code) {
  std::vector<std::function<void(DWORD)>> hooks;
  {
    std::lock_guard<std::mutex> lock(hookMutex);
    hooks.swap(Hooks());
  }
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
    if (*it) (*it)(code);
  CloseAllHandles();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#ifdef ZEMFO_SANITIZE
  // Ending at once skips the leak check a sanitizer build runs at exit: run it here, so a
  // leak in the program fails it as one in a test does (it ends the process then).
  __lsan_do_leak_check();
#endif
  host::EndProcessNow(static_cast<int>(code));
}

}  // namespace win
