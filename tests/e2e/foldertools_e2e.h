// Helpers of the folder tools' end-to-end runs: a throw-away machine whose drive T:
// is the test's data folder (every deletion stays on it) and whose settings key may
// be written, runs of Zemfo.exe on it, and readers for the trace's dumps.
#pragma once

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/Registry.h"
#include "tests/testing/RunProgram.h"
#include "tests/testing/TempPrefix.h"
#include "tests/testing/Trace.h"

namespace foldertools_e2e {

using testing_support::Json;

inline const std::string kAppTitle = "Grelk's Zemfo  v 0.9.8.3 JQ";
inline const Text kSettingsKey = u"SOFTWARE\\Holvenar\\Zemfo";

class FolderToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.WriteConfig("[drives]\nT = " + machine_.Data() + ", fixed, Tests\n[registry]\nwrite = HKCU, HKLM\n");
  }
  void TearDown() override {
    for (const std::string& mount : mounts_) ::umount2(mount.c_str(), MNT_DETACH);
  }

  // The program's path on drive T: of a path relative to the data folder ("" is T:\).
  static std::string T(const std::string& relative) {
    std::string path = "T:\\" + relative;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  std::filesystem::path Host(const std::string& relative) const { return machine_.Host(relative); }
  void File(const std::string& relative, const std::string& content = {}) const {
    machine_.MakeFile(relative, content);
  }
  void Folder(const std::string& relative) const { machine_.MakeFolder(relative); }
  bool Exists(const std::string& relative) const { return machine_.Exists(relative); }

  // A small tmpfs mounted on a new folder of the data folder, false (with the reason
  // in why) where mounting is refused.
  bool MountTmpfs(const std::string& relative, std::string& why) {
    Folder(relative);
    std::string target = machine_.Host(relative);
    if (::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=1m") != 0) {
      why = std::string("mounting a tmpfs is refused: ") + std::strerror(errno);
      return false;
    }
    mounts_.push_back(target);
    return true;
  }

  void SetSetting(const Text& name, const Text& value) {
    SetRegValue(win::HKEY_LOCAL_MACHINE, kSettingsKey, name, value, static_cast<std::int32_t>(win::REG_SZ));
  }
  Text Setting(const Text& name) { return GetRegValue(win::HKEY_LOCAL_MACHINE, kSettingsKey, name); }

  struct ProgramRun {
    zemfo_test::RunResult result;
    std::vector<Json> trace;
  };
  // Runs the program with the one argument text and the script lines, its script
  // and trace files named after name, so that runs may overlap.
  ProgramRun RunNamed(const std::string& name, const std::string& arguments, const std::vector<std::string>& script) {
    std::filesystem::path scriptPath = std::filesystem::path(machine_.Root()) / (name + "-script.txt");
    std::filesystem::path tracePath = std::filesystem::path(machine_.Root()) / (name + "-trace.jsonl");
    {
      std::ofstream out(scriptPath, std::ios::binary | std::ios::trunc);
      for (const std::string& line : script) out << line << "\n";
    }
    std::filesystem::remove(tracePath);
    zemfo_test::ZemfoRun run;
    run.root = machine_.Root();
    run.arguments = {arguments};
    run.script = scriptPath.string();
    run.trace = tracePath.string();
    run.workingDirectory = machine_.Data();
    run.alsoQt = alsoQt_;
    ProgramRun done;
    done.result = zemfo_test::RunZemfo(run);
    done.trace = testing_support::ReadTrace(tracePath.string());
    return done;
  }
  // The same, with the trace's records kept in trace_ for the readers below.
  zemfo_test::RunResult Run(const std::string& arguments, const std::vector<std::string>& script) {
    ProgramRun done = RunNamed("run", arguments, script);
    trace_ = std::move(done.trace);
    return done.result;
  }
  // Waits until the trace of the run named name holds count dumps the script asked
  // for, false when the run ended first (running is that run, on another thread).
  template <class Result>
  bool WaitForDumps(const std::string& name, int count, const std::future<Result>& running) const {
    const std::filesystem::path tracePath = std::filesystem::path(machine_.Root()) / (name + "-trace.jsonl");
    for (;;) {
      int dumps = 0;
      std::ifstream in(tracePath);
      for (std::string line; std::getline(in, line);)
        dumps += line.find("\"event\":\"dump\"") != std::string::npos &&
                 line.find("\"last\":true") == std::string::npos;
      if (dumps >= count) return true;
      if (running.wait_for(std::chrono::milliseconds(2)) == std::future_status::ready) return false;
    }
  }

  std::vector<const Json*> Events(const std::string& kind) const {
    std::vector<const Json*> found;
    for (const Json& record : trace_)
      if (record["event"].text == kind) found.push_back(&record);
    return found;
  }
  // The form in the n-th dump the script asked for (from 0), or in the run's very
  // last dump for -1; nullptr when there is none.
  const Json* Form(const std::string& name, int n = -1) const {
    std::vector<const Json*> dumps;
    for (const Json* dump : Events("dump"))
      if (n < 0 || !(*dump)["last"].boolean) dumps.push_back(dump);
    if (dumps.empty()) return nullptr;
    std::size_t index = n < 0 ? dumps.size() - 1 : static_cast<std::size_t>(n);
    if (index >= dumps.size()) return nullptr;
    for (const Json& form : (*dumps[index])["forms"].items)
      if (form["name"].text == name) return &form;
    return nullptr;
  }
  const Json& Control(const std::string& form, const std::string& control, int n = -1) const {
    static const Json none;
    const Json* f = Form(form, n);
    return f ? (*f)["controls"][control] : none;
  }
  std::string ControlText(const std::string& form, const std::string& control, int n = -1) const {
    return Control(form, control, n)["text"].text;
  }
  std::vector<std::string> Items(const std::string& form, const std::string& control, int n = -1) const {
    std::vector<std::string> items;
    for (const Json& item : Control(form, control, n)["items"].items) items.push_back(item.text);
    return items;
  }
  std::vector<long long> Selected(const std::string& form, const std::string& control, int n = -1) const {
    std::vector<long long> selected;
    for (const Json& index : Control(form, control, n)["selected"].items) selected.push_back(index.Int());
    return selected;
  }
  long long EndCode() const {
    std::vector<const Json*> ends = Events("end");
    return ends.empty() ? -1 : (*ends.back())["code"].Int();
  }

  testing_support::TempPrefix machine_;
  std::vector<std::string> mounts_;
  std::vector<Json> trace_;
  // The runs are repeated on the Qt backend and must do the same (see ZemfoRun).
  bool alsoQt_ = true;
};

}  // namespace foldertools_e2e
