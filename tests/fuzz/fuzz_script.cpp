// Fuzz target for the headless backend's script: any text as ZEMFO_UI_SCRIPT,
// carried out against a window with controls of every kind, either runs to its end
// or ends the run with exit code 2 (a script error), with nothing worse on the way.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/ui/backend.h"
#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "tests/fuzz/FuzzMachine.h"

using fuzzing::Require;

namespace {

class frmFuzz : public ui::Form {
 public:
  frmFuzz() : Form("frmFuzz", u"Fuzz") {
    btGo.SetCaption(u"Go");
    btGo.OnClick = [this] { txName.SetText(txName.GetText() + u"!"); };
    btClose.OnClick = [this] { Unload(); };
    lbItems.SetStyle(ui::vbListBoxCheckbox);
    for (const char16_t* item : {u"one", u"two", u"три"}) {
      lbItems.AddItem(item);
      cbPattern.AddItem(item);
    }
    lvMain.ColumnHeaders().Add(u"Файл");
    lvMain.ListItems().Add(u"a.txt");
    lvMain.ListItems().Add(u"b.txt");
    ui::Node* root = tvMain.Nodes().Add(u"kRoot", u"Root");
    tvMain.Nodes().Add(root, ui::tvwChild, u"kLeaf", u"Leaf");
    mnFile.AddItem(mnOpen);
    clTick.SetEnabled(false);  // timers would make long waits long
  }
  ui::CommandButton btGo{*this, "btGo"};
  ui::CommandButton btClose{*this, "btClose"};
  ui::TextBox txName{*this, "txName"};
  ui::CheckBox cxMove{*this, "cxMove"};
  ui::ListBox lbItems{*this, "lbItems"};
  ui::ComboBox cbPattern{*this, "cbPattern"};
  ui::ListView lvMain{*this, "lvMain"};
  ui::TreeView tvMain{*this, "tvMain"};
  ui::UpDown udSize{*this, "udSize"};
  ui::Menu mnFile{*this, "mnFile"};
  ui::Menu mnOpen{*this, "mnOpen"};
  ui::Timer clTick{*this, "clTick"};
  ui::ControlArray<ui::Label> frInfo{*this, "frInfo", {0, 1, 2}};
};

// A script error ends the process; here it ends the input instead.
struct RunEnded {
  win::DWORD code;
};
bool hookArmed = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string trace = fuzzing::Machine::Get().Root() + "/trace.jsonl";
  static const bool quiet = (std::cerr.rdbuf(nullptr), true);
  (void)quiet;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // "sleep" and "await" wait in real time by design (for other programs of a test).
      const std::size_t word = line.find_first_not_of(' ');
      if (word == std::string::npos || (line.compare(word, 5, "sleep") != 0 && line.compare(word, 5, "await") != 0))
        lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(data[i]));
    }
  }
  ui::StartOptions options;
  options.backend = "headless";
  options.scriptLines = lines;
  options.traceFile = trace;
  options.virtualClock = true;
  options.quietLastDump = true;
  Require(ui::Start(options));
  if (!hookArmed) {
    hookArmed = true;
    win::AddExitHook([](win::DWORD code) {
      hookArmed = false;
      throw RunEnded{code};
    });
  }
  try {
    frmFuzz form;
    form.Show();
    ui::RunMessageLoop();
  } catch (const RunEnded& ended) {
    Require(ended.code == 2);
  }
  // What a script error cut short inside a nested loop or a dialog.
  ui::TK().loopDepth = 0;
  ui::TK().dialogsOpen = 0;
  return 0;
}
