// The headless backend: runs without a display, driven by a script of user actions
// and queued dialog answers, observed through a trace of JSON lines.
//
// Beyond the fixed actions, the script also takes: "#" comment lines; an up-down's
// arrow as "click FORM.UPDOWN up|down"; trailing "ctrl" or "shift" words after the
// item of "select" on a multi-select list box or list view; "key" and "mouse" on
// the form itself (FORM without a control); "answer msgbox abort|retry|ignore";
// "sleep MS", a pause of the script in real time while the clock stands still;
// "await FILE", a pause likewise until the host file FILE exists (at most a minute);
// "shot FORM FILE", a PNG of the window where the backend draws one (headless
// draws nothing: the "shot" record says the file was not written).
// Items of list and combo boxes count from 0, rows and nodes from 1 (or are named
// by key). Input a user could not give (a disabled or hidden control, a window
// below a modal one) is traced as "ignored"; a line that cannot be carried out,
// or an answer that does not fit the dialog that opens, ends the run with code 2.
// The trace adds "load", "hide", "action", "ignored", "popup" and "drag" records;
// the dump written when input runs out (or at the process end) has "last":true.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "platform/kernel.h"
#include "platform/ui/backend.h"
#include "platform/ui/headless/dump.h"
#include "platform/ui/headless/script.h"
#include "platform/ui/headless/trace.h"

namespace ui::headless {

namespace {

constexpr long long kLastControlIndex = 32767;
// How long "await" waits for its file before it ends the run as a script error.
constexpr int kAwaitSeconds = 60;

// One input line of the script as it is carried out: the target, then the rest.
struct Command {
  int number;
  const std::string& line;
  const Verb& verb;
  std::string spec;
  std::string rest;
};

class Headless : public Backend {
 public:
  Headless(const StartOptions& options, bool& ok) : quiet_(options.quietLastDump) {
    if (!ReadScript(options, script_)) ok = false;
    if (!options.traceFile.empty() && !trace_.Open(options.traceFile)) {
      std::cerr << "ZEMFO_UI_TRACE: cannot write " << options.traceFile << "\n";
      ok = false;
    }
  }
  const char* Name() const override { return "headless"; }
  void Note(const std::string& json) override { trace_.Note(json); }
  bool Scripted() const override { return script_.scripted; }

  // ------------------------------------------------------------ what the trace records
  void FormLoaded(Form& f) override { trace_.FormEvent("load", f); }
  void FormShown(Form& f) override { trace_.FormEvent("show", f); }
  void FormHidden(Form& f) override { trace_.FormEvent("hide", f); }
  void FormUnloaded(Form& f) override { trace_.FormEvent("unload", f); }
  void Clipboard(const Text& text) override { trace_.Clipboard(text); }
  void Launch(const Text& command, std::uint32_t showCommand) override { trace_.Launch(command, showCommand); }
  void Drag(Form& f) override { trace_.FormEvent("drag", f); }
  void Popup(Form& f, Menu& menu) override { trace_.Popup(f, menu); }

  void LastDump() override {
    dumped_ = true;
    trace_.Dump(true);
    if (!script_.scripted && !quiet_) WriteReadableDump(std::cout);
  }
  void Ended(std::uint32_t code) override {
    if (!dumped_ && !TK().loaded.empty()) {
      dumped_ = true;
      trace_.Dump(true);
      if (!script_.scripted && !quiet_) WriteReadableDump(std::cout);
    }
    trace_.End(code);
  }

  [[noreturn]] void ScriptError(int line, const std::string& text, const std::string& why) {
    trace_.ScriptError(line, text, why);
    std::cerr << "ui script, line " << line << ": " << why << ": " << text << "\n";
    std::cerr.flush();
    win::ExitProcess(2);
  }

  // ------------------------------------------------------------ dialogs
  std::optional<Answer> NextAnswer() {
    if (script_.answers.empty()) return std::nullopt;
    Answer a = script_.answers.front();
    script_.answers.pop_front();
    return a;
  }
  // An answer as a script error shows it: the text meant for an input box is left out.
  static std::string Shown(const Answer& a) {
    return a.kind == "input" ? "answer input" : "answer " + a.kind + (a.value.empty() ? "" : " " + a.value);
  }

  int MessageBox(const Text& prompt, int style, const Text& title) override {
    static const std::vector<std::vector<int>> buttons = {
        {vbOK}, {vbOK, vbCancel}, {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel}, {vbYes, vbNo}, {vbRetry, vbCancel}};
    int set = style & 7;
    const auto& offered = set < 6 ? buttons[static_cast<std::size_t>(set)] : buttons[0];
    std::size_t def = static_cast<std::size_t>((style >> 8) & 3);
    int answer = offered[def < offered.size() ? def : 0];
    bool answered = false;
    if (auto a = NextAnswer()) {
      answered = true;
      std::string text = Shown(*a);
      if (a->kind == "cancel") {
        bool has = std::find(offered.begin(), offered.end(), vbCancel) != offered.end();
        if (has) answer = vbCancel;
        else if (set == vbOKOnly) answer = vbOK;
        else ScriptError(a->line, text, "this message box has no Cancel");
      } else if (a->kind == "msgbox") {
        static const std::vector<std::pair<std::string, int>> names = {
            {"ok", vbOK}, {"cancel", vbCancel}, {"abort", vbAbort}, {"retry", vbRetry},
            {"ignore", vbIgnore}, {"yes", vbYes}, {"no", vbNo}};
        int want = 0;
        for (const auto& [n, v] : names)
          if (n == a->value) want = v;
        if (std::find(offered.begin(), offered.end(), want) == offered.end())
          ScriptError(a->line, text, "the message box offers no such button");
        answer = want;
      } else {
        ScriptError(a->line, text, "a message box opened, not this dialog");
      }
    }
    trace_.MessageBox(title, prompt, style, answer, answered);
    return answer;
  }

  std::optional<Text> InputBox(const Text& prompt, const Text& title, const Text&) override {
    std::optional<Text> result;
    if (auto a = NextAnswer()) {
      if (a->kind == "input") {
        if (!a->empty) result = cp::FromUtf8(a->value);
      } else if (a->kind != "cancel") {
        ScriptError(a->line, Shown(*a), "an input box opened, not this dialog");
      }
    }
    trace_.Input(prompt, title, result.has_value());
    return result;
  }

  std::optional<Text> Chosen(const char* kind, const Text& filter, const Text& title) {
    std::optional<Text> result;
    if (auto a = NextAnswer()) {
      if (a->kind == kind) {
        result = cp::FromUtf8(a->value);
      } else if (a->kind != "cancel") {
        ScriptError(a->line, Shown(*a), std::string("a ") + kind + " dialog opened, not this one");
      }
    }
    trace_.Dialog(kind, title, filter, result.value_or(Text()));
    return result;
  }
  std::optional<Text> FileDialog(const char* kind, const Text& filter, const Text&, const Text& title) override {
    return Chosen(kind, filter, title);
  }
  std::optional<Text> FolderDialog(const Text& title) override { return Chosen("folder", Text(), title); }

  // ------------------------------------------------------------ waiting and the script
  WaitResult WaitIdle(std::int64_t timeoutMs) override {
    Toolkit& t = TK();
    std::optional<std::uint32_t> deadline;
    if (timeoutMs >= 0) deadline = Now() + static_cast<std::uint32_t>(timeoutMs);
    auto until = [](std::uint32_t tick) -> std::int64_t {
      std::int32_t d = static_cast<std::int32_t>(tick - Now());
      return d < 0 ? 0 : d;
    };
    if (!t.virtualClock) {
      // A run without a script: nothing will come but time.
      if (!deadline) return WaitResult::Exhausted;
      std::int64_t step = until(*deadline);
      auto due = NextTimerDue();
      bool timer = due && until(*due) <= step;
      if (timer) step = until(*due);
      std::this_thread::sleep_for(std::chrono::milliseconds(step));
      return timer ? WaitResult::Input : WaitResult::Timeout;
    }
    const std::vector<std::string>& lines = script_.lines;
    for (;;) {
      auto due = NextTimerDue();
      if (waiting_ && until(waitEnd_) == 0) waiting_ = false;
      if (waiting_ || (pos_ >= lines.size() && deadline)) {
        // Time passes: the rest of a script wait, or a timed wait after the script.
        // Handlers may move the clock on meanwhile, so the wait ends at a tick count.
        std::int64_t step = waiting_ ? until(waitEnd_) : until(*deadline);
        if (deadline) step = std::min(step, until(*deadline));
        bool timer = due && until(*due) <= step;
        if (timer) step = until(*due);
        t.ticks += static_cast<std::uint32_t>(step);
        if (timer) return WaitResult::Input;
        if (deadline && until(*deadline) == 0) return WaitResult::Timeout;
        continue;
      }
      if (deadline && until(*deadline) == 0) return WaitResult::Timeout;
      if (pos_ >= lines.size()) return WaitResult::Exhausted;
      int number = static_cast<int>(pos_) + 1;
      const std::string& line = lines[pos_++];
      std::string rest = line;
      std::string word = Word(rest);
      if (word.empty() || word[0] == '#') continue;
      const Verb* verb = FindVerb(word);
      if (verb != nullptr && verb->time == VerbTime::Start) continue;
      if (verb != nullptr && verb->time == VerbTime::Idle) {
        RunAtOnce(*verb, number, line, Trim(rest));
        continue;
      }
      // An unknown verb ends the run where its input would have been handled.
      Post([this, verb, number, &line] { Execute(verb, number, line); });
      return WaitResult::Input;
    }
  }

  void RunAtOnce(const Verb& verb, int number, const std::string& line, const std::string& rest) {
    if (verb.id == VerbId::Wait) {
      long long ms = 0;
      if (!ParseInt(rest, ms) || ms < 0) ScriptError(number, line, "wait needs a number of milliseconds");
      waiting_ = ms > 0;
      waitEnd_ = Now() + static_cast<std::uint32_t>(ms);
      trace_.Action(number, verb.name, rest);
    } else if (verb.id == VerbId::Sleep) {
      // Real time, not the clock: another program of a test can act meanwhile.
      long long ms = 0;
      if (!ParseInt(rest, ms) || ms < 0) ScriptError(number, line, "sleep needs a number of milliseconds");
      trace_.Action(number, verb.name, rest);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else if (verb.id == VerbId::Await) {
      // Until a host file exists, the clock standing still: the test running the
      // program changes the machine meanwhile and says so with that file.
      if (rest.empty()) ScriptError(number, line, "await needs a file");
      trace_.Action(number, verb.name, rest);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAwaitSeconds);
      std::error_code ec;
      while (!std::filesystem::exists(rest, ec)) {
        if (std::chrono::steady_clock::now() >= deadline)
          ScriptError(number, line, "no such file after " + std::to_string(kAwaitSeconds) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    } else {
      if (!rest.empty()) ScriptError(number, line, std::string(verb.name) + " takes nothing after it");
      trace_.Action(number, verb.name, std::string());
      trace_.Dump(false);
    }
  }

  // ------------------------------------------------------------ input lines
  struct Target {
    Form* form = nullptr;
    Control* control = nullptr;
  };
  Target Resolve(const Command& cmd, bool controlRequired) {
    Target t;
    const std::string& spec = cmd.spec;
    std::size_t dot = spec.find('.');
    std::string formName = spec.substr(0, dot);
    t.form = FindLoadedForm(formName);
    if (!t.form) ScriptError(cmd.number, cmd.line, "no loaded form " + formName);
    if (dot == std::string::npos) {
      if (controlRequired) ScriptError(cmd.number, cmd.line, "a control is needed");
      return t;
    }
    std::string name = spec.substr(dot + 1);
    int index = -1;
    std::size_t paren = name.find('(');
    if (paren != std::string::npos) {
      long long v = 0;
      // Control arrays are indexed 0 to 32767; -1 would name the array itself.
      if (name.back() != ')' || !ParseInt(name.substr(paren + 1, name.size() - paren - 2), v) || v < 0 ||
          v > kLastControlIndex)
        ScriptError(cmd.number, cmd.line, "bad control index");
      index = static_cast<int>(v);
      name = name.substr(0, paren);
    }
    t.control = t.form->FindControl(name, index);
    if (!t.control) ScriptError(cmd.number, cmd.line, "no control " + spec);
    return t;
  }

  void Ignored(const Command& cmd, const std::string& why) { trace_.Ignored(cmd.number, cmd.line, why); }

  // Input a user could not give is traced as ignored.
  bool Usable(const Command& cmd, const Target& t) {
    if (InputBlockedByModal(*t.form)) {
      Ignored(cmd, "a modal window is open");
      return false;
    }
    if (!Reachable(*t.form, t.control)) {
      Ignored(cmd, "disabled or hidden");
      return false;
    }
    return true;
  }

  void Execute(const Verb* verb, int number, const std::string& line) {
    std::string rest = line;
    Word(rest);
    std::string spec = Word(rest);
    if (verb == nullptr) ScriptError(number, line, "unknown action");
    trace_.Action(number, verb->name, spec);
    // A word the action does not take would be dropped unseen: a click meant for a row
    // would click the list.
    bool takesMore = verb->words == VerbWords::Any ||
                     (verb->words == VerbWords::AfterControl && spec.find('.') != std::string::npos);
    if (!takesMore && !Trim(rest).empty())
      ScriptError(number, line, std::string(verb->name) + " takes nothing after its target");
    Command cmd{number, line, *verb, spec, rest};
    switch (verb->id) {
      case VerbId::Close: return Close(cmd);
      case VerbId::Key:
      case VerbId::Mouse: return KeyOrMouse(cmd);
      case VerbId::Menu: return MenuClick(cmd);
      case VerbId::Click: return Click(cmd);
      case VerbId::DblClick: return DblClick(cmd);
      case VerbId::Set: return Set(cmd);
      case VerbId::Check: return Check(cmd);
      case VerbId::Tick: return Tick(cmd);
      case VerbId::Select: return Select(cmd);
      case VerbId::Shot: return Shot(cmd);
      case VerbId::Answer:
      case VerbId::Wait:
      case VerbId::Sleep:
      case VerbId::Await:
      case VerbId::Dump: break;
    }
    ScriptError(number, line, "unknown action");
  }

  void Close(const Command& cmd) {
    Target t = Resolve(cmd, false);
    if (InputBlockedByModal(*t.form)) return Ignored(cmd, "a modal window is open");
    if (!t.form->Visible()) return Ignored(cmd, "the window is not shown");
    Input().Close(*t.form);
  }

  // A picture of the window; a backend that draws nothing writes no file.
  void Shot(const Command& cmd) {
    Target t = Resolve(cmd, false);
    std::string file = Trim(cmd.rest);
    if (file.empty()) ScriptError(cmd.number, cmd.line, "shot needs a file name");
    trace_.Shot(*t.form, file, Input().Shot(*t.form, file));
  }

  void KeyOrMouse(const Command& cmd) {
    const bool mouse = cmd.verb.id == VerbId::Mouse;
    Target t = Resolve(cmd, false);
    std::string rest = cmd.rest;
    std::string how = Word(rest);
    std::string codeText = Word(rest);
    long long code = 0;
    if (mouse) {
      if (codeText == "left") code = vbLeftButton;
      else if (codeText == "right") code = vbRightButton;
      else if (codeText == "middle") code = vbMiddleButton;
      else if (!ParseInt(codeText, code)) ScriptError(cmd.number, cmd.line, "bad mouse button");
    } else if (!ParseInt(codeText, code)) {
      ScriptError(cmd.number, cmd.line, "bad key code");
    }
    int shift = Modifiers(rest);
    if (shift < 0) ScriptError(cmd.number, cmd.line, "bad shift state");
    if (!Usable(cmd, t)) return;
    if (!mouse) {
      int action = how == "down" ? 0 : how == "up" ? 1 : how == "press" ? 2 : -1;
      if (action < 0) ScriptError(cmd.number, cmd.line, "key needs down, up or press");
      Input().Key(*t.form, t.control, action, static_cast<int>(code), shift);
    } else {
      if (how != "down" && how != "up") ScriptError(cmd.number, cmd.line, "mouse needs down or up");
      Input().Mouse(*t.form, t.control, how == "down", static_cast<int>(code), shift);
    }
  }

  void MenuClick(const Command& cmd) {
    Target t = Resolve(cmd, true);
    auto* m = dynamic_cast<Menu*>(t.control);
    if (!m) ScriptError(cmd.number, cmd.line, "not a menu");
    if (!m->Enabled()) return Ignored(cmd, "disabled");
    if (InputBlockedByModal(*t.form)) return Ignored(cmd, "a modal window is open");
    Input().Choose(*m);
  }

  // The control of an input verb that needs one, when the user can reach it.
  Control* Reach(const Command& cmd) {
    Target t = Resolve(cmd, true);
    return Usable(cmd, t) ? t.control : nullptr;
  }

  void Click(const Command& cmd) {
    Control* c = Reach(cmd);
    if (!c) return;
    if (auto* ud = dynamic_cast<UpDown*>(c)) {
      std::string arrow = Trim(cmd.rest);
      if (arrow != "up" && arrow != "down") ScriptError(cmd.number, cmd.line, "an up-down is clicked up or down");
      Input().Arrow(*ud, arrow == "up");
    } else if (!Trim(cmd.rest).empty()) {
      ScriptError(cmd.number, cmd.line, "click takes nothing after its target");
    } else if (auto* m = dynamic_cast<Menu*>(c)) {
      Input().Choose(*m);
    } else {
      Input().Click(*c);
    }
  }

  void DblClick(const Command& cmd) {
    if (Control* c = Reach(cmd)) Input().DblClick(*c);
  }

  void Set(const Command& cmd) {
    Control* c = Reach(cmd);
    if (!c) return;
    Text text = cp::FromUtf8(cmd.rest);
    if (auto* tx = dynamic_cast<TextBox*>(c)) {
      if (!Input().Type(*tx, text)) Ignored(cmd, "locked");
    } else if (auto* cb = dynamic_cast<ComboBox*>(c)) {
      if (!Input().Type(*cb, text)) Ignored(cmd, "not editable");
    } else {
      ScriptError(cmd.number, cmd.line, "set needs a text box or a combo box");
    }
  }

  void Check(const Command& cmd) {
    Control* c = Reach(cmd);
    if (!c) return;
    auto* cx = dynamic_cast<CheckBox*>(c);
    std::string v = Trim(cmd.rest);
    if (!cx || (v != "0" && v != "1")) ScriptError(cmd.number, cmd.line, "check needs a check box and 0 or 1");
    Input().Check(*cx, v == "1");
  }

  void Tick(const Command& cmd) {
    Control* c = Reach(cmd);
    if (!c) return;
    // The item (a node key may hold blanks), then the tick.
    std::string all = Trim(cmd.rest);
    std::size_t cut = all.rfind(' ');
    std::string item = cut == std::string::npos ? all : Trim(all.substr(0, cut));
    std::string v = cut == std::string::npos ? std::string() : all.substr(cut + 1);
    if (v != "0" && v != "1") ScriptError(cmd.number, cmd.line, "tick needs 0 or 1");
    if (auto* lb = dynamic_cast<ListBox*>(c)) {
      long long i = 0;
      if (!ParseInt(item, i) || i < 0 || i >= lb->ListCount()) ScriptError(cmd.number, cmd.line, "no such item");
      if (!Input().Tick(*lb, static_cast<int>(i), v == "1"))
        ScriptError(cmd.number, cmd.line, "the list box has no check boxes");
    } else if (auto* tv = dynamic_cast<TreeView*>(c)) {
      Node* n = FindNode(*tv, item);
      if (!n) ScriptError(cmd.number, cmd.line, "no such node");
      Input().Tick(*tv, *n, v == "1");
    } else {
      ScriptError(cmd.number, cmd.line, "tick needs a list box or a tree view");
    }
  }

  void Select(const Command& cmd) {
    Control* c = Reach(cmd);
    if (!c) return;
    std::string item = Trim(cmd.rest);
    // Trailing shift or ctrl words hold keys down while the item is clicked.
    int shift = 0;
    if (dynamic_cast<ListBox*>(c) || dynamic_cast<ListView*>(c)) {
      for (;;) {
        std::size_t cut = item.rfind(' ');
        if (cut == std::string::npos) break;
        std::string last = item.substr(cut + 1);
        if (last == "ctrl") shift |= vbCtrlMask;
        else if (last == "shift") shift |= vbShiftMask;
        else break;
        item = Trim(item.substr(0, cut));
      }
    }
    if (auto* lb = dynamic_cast<ListBox*>(c)) {
      long long i = 0;
      if (!ParseInt(item, i) || i < 0 || i >= lb->ListCount()) ScriptError(cmd.number, cmd.line, "no such item");
      Input().Select(*lb, static_cast<int>(i), shift);
    } else if (auto* cb = dynamic_cast<ComboBox*>(c)) {
      long long i = 0;
      if (!ParseInt(item, i) || i < 0 || i >= cb->ListCount()) ScriptError(cmd.number, cmd.line, "no such item");
      Input().Select(*cb, static_cast<int>(i));
    } else if (auto* lv = dynamic_cast<ListView*>(c)) {
      long long i = 0;
      ListItem* row = ParseInt(item, i) ? lv->ListItems().Item(static_cast<int>(i)) : lv->ListItems().Item(cp::FromUtf8(item));
      if (!row) ScriptError(cmd.number, cmd.line, "no such row");
      Input().Select(*lv, *row, shift);
    } else if (auto* tv = dynamic_cast<TreeView*>(c)) {
      Node* n = FindNode(*tv, item);
      if (!n) ScriptError(cmd.number, cmd.line, "no such node");
      Input().Select(*tv, *n);
    } else {
      ScriptError(cmd.number, cmd.line, "select needs a list");
    }
  }

  static Node* FindNode(TreeView& tv, const std::string& item) {
    long long i = 0;
    if (ParseInt(item, i)) return tv.Nodes().Item(static_cast<int>(i));
    return tv.Nodes().Item(cp::FromUtf8(item));
  }

 private:
  // The script's input goes through the backend that draws the windows, if any.
  ScriptInput& Input() { return TK().scriptInput ? *TK().scriptInput : direct_; }
  ScriptInput direct_;
  Script script_;
  Trace trace_;
  std::size_t pos_ = 0;
  bool waiting_ = false;
  std::uint32_t waitEnd_ = 0;
  bool quiet_ = false;
  bool dumped_ = false;
};

std::unique_ptr<Backend> MakeHeadless(const StartOptions& options, bool& ok) {
  return std::make_unique<Headless>(options, ok);
}
const BackendRegistration registered("headless", MakeHeadless);

}  // namespace

}  // namespace ui::headless
