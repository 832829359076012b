// Helpers of the copy tool's end-to-end runs: one throw-away machine per test whose
// prefix (and so its remembered lists) lasts across the runs of that test.
#pragma once

#include "tests/e2e/checksums_e2e.h"

namespace copy_e2e {

using checksums_e2e::Json;
using checksums_e2e::ReadBytes;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;
namespace fs = std::filesystem;

class CopyRun : public checksums_e2e::ChecksumRun {
 protected:
  // The registry lets the settings key be written, as for an administrator.
  zemfo_test::RunResult RunCopy(const std::string& arguments, const std::vector<std::string>& script) {
    return Run(arguments, script, {{"ZEMFO_REGISTRY_WRITE", "HKCU, HKLM"}});
  }
  // The copy window on a source folder of the data folder.
  zemfo_test::RunResult RunWindow(const std::string& source, const std::vector<std::string>& script) {
    return RunCopy("/SCH " + Win(source), script);
  }
  // A job file of the data folder run by "/SYF ".
  zemfo_test::RunResult RunJob(const std::string& jobBytes, const std::vector<std::string>& script = {}) {
    WriteBytes(data_ / "job.txt", jobBytes);
    return RunCopy("/SYF " + Win("job.txt"), script);
  }

  std::string Win(const std::string& relative) const { return WinPath(relative.empty() ? data_ : data_ / relative); }
  void Make(const std::string& relative, const std::string& content) const { WriteBytes(data_ / relative, content); }
  std::string Read(const std::string& relative) const { return ReadBytes(data_ / relative); }
  bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(data_ / relative)); }
  std::vector<std::string> Names(const std::string& relative) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data_ / relative, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The copy window of the last dump of the run.
  const Json& Window(int n = -1) const {
    static const Json none;
    const Json* form = DumpedForm("frmMain", n);
    return form ? *form : none;
  }
  const Json& Control(const std::string& name, int n = -1) const { return Window(n)["controls"][name]; }
  std::vector<std::string> Texts(const Json& list) const {
    std::vector<std::string> texts;
    for (const Json& item : list.items) texts.push_back(item.text);
    return texts;
  }
};

inline std::string Caption(int copied, int errors) {
  return "Завершено. Скопировано " + std::to_string(copied) + " файлов, ошибок " + std::to_string(errors);
}

}  // namespace copy_e2e
