// Child processes for end-to-end tests: posix_spawn, pipes read with poll, a deadline.
#include "tests/testing/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace zemfo_test {

namespace {

bool HasPrefix(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// With ZEMFO_TEST_KEEP_TRACES=DIR every run's trace is kept there as
// Suite.Test.N.jsonl, the run's temporary folder name written as ROOT, so the
// traces of two builds can be compared byte for byte.
void KeepTrace(const ZemfoRun& run) {
  const char* keep = std::getenv("ZEMFO_TEST_KEEP_TRACES");
  if (keep == nullptr || *keep == 0 || run.trace.empty()) return;
  std::ifstream in(run.trace, std::ios::binary);
  if (!in) return;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  std::string leaf = std::filesystem::path(run.root).filename().string();
  std::string upper = leaf;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& form : {leaf, upper})
    if (!form.empty())
      for (std::size_t at; (at = text.find(form)) != std::string::npos;) text.replace(at, form.size(), "ROOT");
  std::string name = "run";
  if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
    name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  static int runs = 0;
  std::filesystem::create_directories(keep);
  std::ofstream out(std::filesystem::path(keep) / (name + "." + std::to_string(++runs) + ".jsonl"),
                    std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> BuildEnvironment(const RunOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text(*entry);
    std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const std::string& name : options.removeVariables) variables.erase(name);
  for (const auto& [name, value] : options.environment) variables[name] = value;
  std::vector<std::string> block;
  for (const auto& [name, value] : variables) block.push_back(name + "=" + value);
  return block;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

RunResult RunProgram(const std::string& program, const RunOptions& options) {
  RunResult result;
  int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
    for (int* p : {out, err, in}) {
      CloseIfOpen(p[0]);
      CloseIfOpen(p[1]);
    }
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

  std::vector<std::string> argvText;
  argvText.push_back(program);
  argvText.insert(argvText.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = BuildEnvironment(options);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  CloseIfOpen(in[0]);
  CloseIfOpen(out[1]);
  CloseIfOpen(err[1]);
  if (spawned != 0) {
    CloseIfOpen(in[1]);
    CloseIfOpen(out[0]);
    CloseIfOpen(err[0]);
    return result;
  }
  result.started = true;

  // The child's input is small; a child that does not read it gets EPIPE, not a hang.
  signal(SIGPIPE, SIG_IGN);
  if (!options.standardInput.empty()) {
    const char* data = options.standardInput.data();
    std::size_t left = options.standardInput.size();
    while (left > 0) {
      ssize_t n = write(in[1], data, left);
      if (n <= 0) break;
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  CloseIfOpen(in[1]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  char buffer[65536];
  int status = 0;
  bool exited = false;
  while (out[0] >= 0 || err[0] >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // A program the child started may keep the pipes open after the child has ended:
    // the child is looked at between reads, and once it is gone what is left is drained.
    int wait = exited ? 0 : static_cast<int>(std::min<std::int64_t>(left.count(), 50));
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int ready = poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0) {
      if (exited) break;
      if (waitpid(pid, &status, WNOHANG) == pid) exited = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.standardOutput : result.standardError).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseIfOpen(i == 0 ? out[0] : err[0]);
      }
    }
  }
  CloseIfOpen(out[0]);
  CloseIfOpen(err[0]);

  // The pipes close when the child ends, but a child could close them early and go on.
  while (!exited) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return result;
    if (std::chrono::steady_clock::now() >= deadline && !result.timedOut) {
      result.timedOut = true;
      kill(pid, SIGKILL);
    }
    usleep(2000);
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The code of the trace's last "end" record as an exit status (its low byte, as the
// host keeps it), or -1 without one.
int TraceEndCode(const std::string& traceFile) {
  const std::string text = ReadAll(traceFile);
  const std::string record = "{\"event\":\"end\",\"code\":";
  std::size_t at = std::string::npos;
  for (std::size_t from = 0; (from = text.find(record, from)) != std::string::npos; ++from)
    if (from == 0 || text[from - 1] == '\n') at = from;
  if (at == std::string::npos) return -1;
  return static_cast<int>(std::strtoull(text.c_str() + at + record.size(), nullptr, 10) & 0xFFu);
}

// The trace's end record is written before the process ends, so a run that went
// wrong after it (a sanitizer report, a leak found at exit, a crash) shows only in
// the child's exit status and standard error.
void CheckEnd(const RunResult& result, const std::string& traceFile, const std::string& backend) {
  if (!result.started || result.timedOut) return;
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (result.standardError.find(report) != std::string::npos) {
      ADD_FAILURE() << "the " << backend << " run's standard error holds a sanitizer report:\n" << result.standardError;
      return;  // which also explains its exit status
    }
  if (traceFile.empty()) return;
  const int code = TraceEndCode(traceFile);
  if (code < 0) return;
  EXPECT_TRUE(result.signal == 0 && result.exitCode == code)
      << "the " << backend << " run's trace ends with code " << code << ", the process with "
      << (result.signal != 0 ? "signal " + std::to_string(result.signal)
                             : "exit status " + std::to_string(result.exitCode))
      << "\nstandard error:\n"
      << result.standardError;
}

RunResult RunOnce(const ZemfoRun& run, const std::string& backend) {
  namespace fs = std::filesystem;
  std::string prefix = run.root + "/prefix";
  std::string home = run.root + "/home";
  std::error_code ignored;
  fs::create_directories(home, ignored);

  RunOptions options;
  options.arguments = run.arguments;
  options.workingDirectory = run.workingDirectory;
  options.timeoutSeconds = run.timeoutSeconds;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text(*entry);
    std::string name = text.substr(0, text.find('='));
    if (HasPrefix(name, "ZEMFO_") || HasPrefix(name, "XDG_") || name == "DISPLAY" || name == "WAYLAND_DISPLAY")
      options.removeVariables.push_back(name);
  }
  options.environment["HOME"] = home;
  options.environment["XDG_DATA_HOME"] = home + "/.local/share";
  options.environment["XDG_CONFIG_HOME"] = home + "/.config";
  options.environment["XDG_CACHE_HOME"] = home + "/.cache";
  options.environment["ZEMFO_PREFIX"] = prefix;
  options.environment["ZEMFO_UI"] = backend;
  if (backend == "qt") {
    options.environment["QT_QPA_PLATFORM"] = "offscreen";
    std::string runtime = run.root + "/runtime";
    fs::create_directories(runtime, ignored);
    fs::permissions(runtime, fs::perms::owner_all, ignored);
    options.environment["XDG_RUNTIME_DIR"] = runtime;
  }
  if (!run.script.empty()) options.environment["ZEMFO_UI_SCRIPT"] = run.script;
  if (!run.trace.empty()) options.environment["ZEMFO_UI_TRACE"] = run.trace;
  for (const auto& [name, value] : run.environment) options.environment[name] = value;
  RunResult result = RunProgram(run.program.empty() ? std::string(ZEMFO_EXE) : run.program, options);
  CheckEnd(result, run.trace, backend);
  return result;
}

// Every file below root that a run may write (the machine's prefix, home and the
// trace left out), with its bytes, for comparing what two runs left behind.
std::map<std::string, std::string> Files(const std::filesystem::path& root, const std::string& trace) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::string relative = fs::relative(it->path(), root, error).string();
    if (relative == "prefix" || relative == "home" || relative == "runtime") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->path() == fs::path(trace) || !it->is_regular_file(error)) continue;
    files[relative] = ReadAll(it->path());
  }
  return files;
}

// The sum of the file sizes below root, to leave out machines too big to copy. The
// Windows folder of every prefix in it is left out (the run's own, and those of the
// runs that made its files, such as a list writer's): its helper programs are the
// same for every run (twice as big in a sanitizer build), and counting them left
// runs with a few megabytes of data uncompared there.
std::uintmax_t Size(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::uintmax_t total = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path& path = it->path();
    std::error_code ignored;
    if (path.filename() == "WINDOWS" && path.parent_path().filename() == "drive_c" &&
        fs::exists(path.parent_path().parent_path() / "platform.conf", ignored)) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(error) && !it->is_symlink(error)) total += it->file_size(error);
  }
  return total;
}

}  // namespace

std::vector<std::string> ComparableTrace(const std::string& traceFile) {
  std::vector<std::string> records;
  std::istringstream in(ReadAll(traceFile));
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"event\":\"shot\"") != std::string::npos) continue;
    if (line.find("\"event\":\"qt-warning\"") != std::string::npos) continue;
    records.push_back(line);
  }
  return records;
}

RunResult RunZemfoQt(const ZemfoRun& run) { return RunOnce(run, "qt"); }

RunResult RunZemfo(const ZemfoRun& run) {
  namespace fs = std::filesystem;
  const bool tooBig = run.alsoQt && !run.trace.empty() && Size(run.root) > (64u << 20);
  if (tooBig) std::fprintf(stderr, "note: a machine of more than 64 MB of data is run headless only\n");
  if (!run.alsoQt || run.trace.empty() || tooBig) {
    RunResult result = RunOnce(run, "headless");
    KeepTrace(run);
    return result;
  }
  fs::path root = run.root;
  fs::path before = root.string() + ".before", headless = root.string() + ".headless";
  std::error_code ignored;
  fs::remove_all(before, ignored);
  fs::remove_all(headless, ignored);
  fs::copy(root, before, fs::copy_options::recursive | fs::copy_options::copy_symlinks);

  RunResult result = RunOnce(run, "headless");
  KeepTrace(run);
  std::vector<std::string> headlessTrace = ComparableTrace(run.trace);
  std::map<std::string, std::string> headlessFiles = Files(root, run.trace);
  // The copy of the machine as it was becomes the Qt run's: one copy per run (a
  // prefix holds some 30 MB of helper programs).
  fs::rename(root, headless);
  fs::rename(before, root);

  RunResult qt = RunOnce(run, "qt");
  std::vector<std::string> qtTrace = ComparableTrace(run.trace);
  std::string qtTraceText = ReadAll(run.trace);
  std::map<std::string, std::string> qtFiles = Files(root, run.trace);

  EXPECT_EQ(qt.exitCode, result.exitCode) << "exit code under the qt backend";
  EXPECT_FALSE(qt.timedOut) << "the qt run timed out";
  EXPECT_EQ(qtTraceText.find("\"event\":\"qt-warning\""), std::string::npos) << "Qt warned:\n" << qtTraceText;
  if (qtTrace != headlessTrace) {
    std::string shown;
    for (std::size_t i = 0; i < std::max(qtTrace.size(), headlessTrace.size()); ++i) {
      std::string h = i < headlessTrace.size() ? headlessTrace[i] : "(none)";
      std::string q = i < qtTrace.size() ? qtTrace[i] : "(none)";
      if (h != q) {
        shown = "record " + std::to_string(i + 1) + "\n headless: " + h + "\n qt:       " + q;
        break;
      }
    }
    ADD_FAILURE() << "the traces of the two backends differ at " << shown;
  }
  EXPECT_TRUE(qtFiles == headlessFiles) << "the two backends left different files";

  // The caller sees the headless run. A program the Qt run started may still be
  // writing into that machine: it is moved aside first, then removed.
  fs::path qtRoot = root.string() + ".qt";
  fs::remove_all(qtRoot, ignored);
  fs::rename(root, qtRoot, ignored);
  std::error_code back;
  fs::rename(headless, root, back);
  EXPECT_FALSE(back) << "the machine of the headless run could not be put back: " << back.message();
  for (int i = 0; i < 100 && fs::exists(qtRoot, ignored); ++i) {
    fs::remove_all(qtRoot, ignored);
    if (fs::exists(qtRoot, ignored)) usleep(20000);
  }
  return result;
}

}  // namespace zemfo_test
