// Test windows and helpers for the toolkit's tests: a toolkit started headless on a
// virtual clock, driven by script lines, with its trace in a temporary file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "tests/testing/Trace.h"

namespace ui_testing {

class frmProbe : public ui::Form {
 public:
  frmProbe() : Form("frmProbe", u"Probe") {
    SetClientSize(6000, 3000);
    btGo.SetCaption(u"Go");
    btGo.SetTabIndex(0);
    btGo.OnClick = [this] { if (onGo) onGo(); };
    txName.SetTabIndex(1);
    clTick.SetInterval(100);
    clTick.SetEnabled(false);
    clTick.OnTimer = [this] {
      ++ticks;
      if (onTick) onTick();
    };
    lbItems.OnItemCheck = [this](int i) { checkedEvents.push_back(i); };
  }
  ui::CommandButton btGo{*this, "btGo"};
  ui::TextBox txName{*this, "txName"};
  ui::Timer clTick{*this, "clTick"};
  ui::ListBox lbItems{*this, "lbItems"};
  ui::ControlArray<ui::Label> frInfo{*this, "frInfo", {0, 1, 2}};
  std::function<void()> onGo, onTick, onLoad, onClose;
  std::function<void(int&)> onQuery;
  int ticks = 0;
  int resizes = 0;
  int loads = 0;
  std::vector<int> checkedEvents;
  void Form_Load() override {
    ++loads;
    if (onLoad) onLoad();
  }
  void Form_Resize() override { ++resizes; }
  void Form_QueryUnload(int& cancel, int) override {
    if (onQuery) onQuery(cancel);
  }
};

class frmDialog : public ui::Form {
 public:
  frmDialog() : Form("frmDialog", u"Dialog") {
    btClose.SetCaption(u"Close");
    btClose.OnClick = [this] { Unload(); };
  }
  ui::CommandButton btClose{*this, "btClose"};
};

// A trace file in a temporary folder; the toolkit started on it with the lines.
class Harness {
 public:
  explicit Harness(std::vector<std::string> lines = {}, std::uint32_t startTicks = 1000) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemfo-ui-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    dir_ = pattern;
    trace_ = (dir_ / "trace.jsonl").string();
    ui::StartOptions options;
    options.backend = "headless";
    options.scriptLines = std::move(lines);
    options.traceFile = trace_;
    options.virtualClock = true;
    options.startTicks = startTicks;
    options.quietLastDump = true;
    ok = ui::Start(options);
  }
  ~Harness() {
    ui::StartOptions options;  // drops the forms and closes the trace
    options.backend = "headless";
    options.scriptLines = std::vector<std::string>{};
    options.quietLastDump = true;
    // Never the ZEMFO_UI_TRACE of the environment the tests run in.
    options.traceFile = (dir_ / "after.jsonl").string();
    ui::Start(options);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::vector<std::string> Trace() const {
    std::ifstream in(trace_);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The trace's records, parsed.
  std::vector<testing_support::Json> Records() const { return testing_support::ReadTrace(trace_); }
  // The lines of the records whose fields have all the given values, e.g.
  // Find({{"event", "ignored"}, {"line", 1}}).
  std::vector<std::string> Find(std::initializer_list<testing_support::FieldIs> fields) const {
    std::vector<std::string> out;
    for (const auto& line : Trace()) {
      testing_support::Json record;
      if (!testing_support::ParseJson(line, record)) {
        ADD_FAILURE() << "unreadable trace line: " << line;
        continue;
      }
      bool all = true;
      for (const auto& field : fields) all = all && field.Matches(record);
      if (all) out.push_back(line);
    }
    return out;
  }
  const std::string& TracePath() const { return trace_; }
  const std::filesystem::path& Dir() const { return dir_; }
  bool ok = false;

 private:
  std::filesystem::path dir_;
  std::string trace_;
};

}  // namespace ui_testing
