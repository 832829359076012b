// A throw-away machine for tests: temporary prefix, data folder and home.
#include "tests/testing/TempPrefix.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <algorithm>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

extern char** environ;

namespace testing_support {

namespace {

std::string MakeRoot() {
  fs::path base = fs::temp_directory_path();
  std::mt19937_64 rng(std::random_device{}() ^
                      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "zemfo-test-" << std::hex << rng();
    fs::path candidate = base / name.str();
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) return fs::canonical(candidate).string();
  }
  throw std::runtime_error("cannot create a temporary folder");
}

// Makes every folder below root writable and enterable, so removal cannot fail on
// a test that took rights away. Links are not followed.
void OpenUp(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
  }
}

}  // namespace

TempPrefix::TempPrefix() : TempPrefix(TempPrefixOptions()) {}

TempPrefix::TempPrefix(const TempPrefixOptions& options) : options_(options) {
  root_ = MakeRoot();
  prefix_ = root_ + "/prefix";
  data_ = root_ + "/data";
  home_ = root_ + "/home";
  fs::create_directories(data_);
  fs::create_directories(home_);
  SaveAndSetEnv("HOME", home_);
  SaveAndSetEnv("XDG_DATA_HOME", home_ + "/.local/share");
  SaveAndSetEnv("ZEMFO_PREFIX", prefix_);
  if (!options.config.empty()) {
    fs::create_directories(prefix_);
    std::ofstream(prefix_ + "/platform.conf", std::ios::binary) << options.config;
  }
  if (options.start) Start(options);
}

TempPrefix::~TempPrefix() {
  win::CloseAllHandles();
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
    if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
    else ::unsetenv(it->first.c_str());
  }
  OpenUp(root_);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void TempPrefix::SaveAndSetEnv(const char* name, const std::string& value) {
  const char* old = std::getenv(name);
  savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  ::setenv(name, value.c_str(), 1);
}

bool TempPrefix::Start(const TempPrefixOptions& options) {
  options_ = options;
  host::StartOptions start;
  start.prefix = prefix_;
  start.arguments = options.arguments;
  start.currentDir = options.currentDir ? *options.currentDir : data_;
  return host::StartPlatform(start);
}

void TempPrefix::WriteConfig(const std::string& text) {
  fs::create_directories(prefix_);
  std::ofstream(prefix_ + "/platform.conf", std::ios::binary | std::ios::trunc) << text;
  options_.config = text;
  Start(options_);
}

std::string TempPrefix::Host(std::string_view relative) const {
  if (relative.empty()) return data_;
  return data_ + "/" + std::string(relative);
}

Text TempPrefix::Path(std::string_view relative) const { return ProgramPath(Host(relative)); }

Text TempPrefix::ProgramPath(const std::string& hostPath) { return host::FromHostPath(hostPath); }

std::optional<std::string> TempPrefix::HostPath(const Text& programPath) { return host::ToHostPath(programPath); }

void TempPrefix::MakeFolder(std::string_view relative) const { fs::create_directories(Host(relative)); }

void TempPrefix::MakeFile(std::string_view relative, std::string_view content) const {
  fs::path p = Host(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void TempPrefix::MakeSparseFile(std::string_view relative, std::int64_t length) const {
  MakeFile(relative);
  fs::resize_file(Host(relative), static_cast<std::uintmax_t>(length));
}

void TempPrefix::MakeLink(std::string_view relative, const std::string& target) const {
  fs::path p = Host(relative);
  fs::create_directories(p.parent_path());
  fs::create_symlink(target, p);
}

std::string TempPrefix::ReadFile(std::string_view relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempPrefix::Exists(std::string_view relative) const {
  std::error_code ec;
  return fs::symlink_status(Host(relative), ec).type() != fs::file_type::not_found && !ec;
}

std::vector<std::string> TempPrefix::List(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Host(relative), ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TempPrefix::ChildEnvironment() const {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;  // HOME, XDG_DATA_HOME and ZEMFO_PREFIX are already this machine's
}

std::optional<std::string> TempPrefix::RunUnprivileged(const std::function<std::string()>& check) const {
  constexpr uid_t kNobody = 65534;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    // 'n': no unprivileged child here; 'r' and a text: the check ran.
    auto finish = [&](char kind, const std::string& text) {
      std::string message = kind + text;
      for (std::size_t done = 0; done < message.size();) {
        ssize_t n = ::write(pipeFds[1], message.data() + done, message.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::_exit(0);
    };
    if (::geteuid() == 0) {
      std::error_code ec;
      if (::lchown(data_.c_str(), kNobody, kNobody) != 0) finish('n', {});
      for (auto it = fs::recursive_directory_iterator(data_, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec))
        if (::lchown(it->path().c_str(), kNobody, kNobody) != 0) finish('n', {});
      if (ec || ::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0 || ::geteuid() == 0)
        finish('n', {});
    }
    // The data folder must be reachable, or nothing the check does means anything.
    if (::access(data_.c_str(), R_OK | W_OK | X_OK) != 0) finish('n', {});
    finish('r', check());
  }
  ::close(pipeFds[1]);
  std::string message;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (message.empty() || message[0] != 'r') {
    if (message.empty()) return std::string("the unprivileged child ended without a report");
    return std::nullopt;
  }
  return message.substr(1);
}

}  // namespace testing_support
