// The headless backend: runs without a display, driven by a script of user actions
// and queued dialog answers, observed through a trace of JSON lines.
//
// Beyond the fixed actions, the script also takes: "#" comment lines; an up-down's
// arrow as "click FORM.UPDOWN up|down"; trailing "ctrl" or "shift" words after the
// item of "select" on a multi-select list box or list view; "key" and "mouse" on
// the form itself (FORM without a control); "answer msgbox abort|retry|ignore";
// "sleep MS", a pause of the script in real time while the clock stands still.
// Items of list and combo boxes count from 0, rows and nodes from 1 (or are named
// by key). Input a user could not give (a disabled or hidden control, a window
// below a modal one) is traced as "ignored"; a line that cannot be carried out,
// or an answer that does not fit the dialog that opens, ends the run with code 2.
// The trace adds "load", "hide", "action", "ignored", "popup" and "drag" records;
// the dump written when input runs out (or at the process end) has "last":true.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/kernel.h"
#include "platform/ui/backend.h"
#include "platform/ui/window.h"

namespace ui {

// ---------------------------------------------------------------- JSON
namespace {

// JSON text of a string (quoted, escaped, UTF-8).
std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}
std::string JsonString(const Text& text) { return JsonString(cp::ToUtf8(text)); }

class JsonWriter : public StateWriter {
 public:
  std::string out;
  void Open(char c) {
    Sep();
    out += c;
    first_.push_back(true);
  }
  void Close(char c) {
    out += c;
    first_.pop_back();
  }
  void Key(const std::string& name) {
    Sep();
    out += JsonString(name);
    out += ':';
    pendingValue_ = true;
  }
  void Raw(const std::string& value) {
    Sep();
    out += value;
  }
  void Field(const char* name, const Text& value) override {
    Key(name);
    Raw(JsonString(value));
  }
  void Field(const char* name, std::int64_t value) override {
    Key(name);
    Raw(std::to_string(value));
  }
  void Flag(const char* name, bool value) override {
    Key(name);
    Raw(value ? "true" : "false");
  }
  void Texts(const char* name, const std::vector<Text>& values) override {
    Key(name);
    Open('[');
    for (const auto& v : values) Raw(JsonString(v));
    Close(']');
  }
  void Numbers(const char* name, const std::vector<std::int64_t>& values) override {
    Key(name);
    Open('[');
    for (auto v : values) Raw(std::to_string(v));
    Close(']');
  }
  void BeginList(const char* name) override {
    Key(name);
    Open('[');
  }
  void BeginObject() override { Open('{'); }
  void EndObject() override { Close('}'); }
  void EndList() override { Close(']'); }

 private:
  void Sep() {
    if (pendingValue_) {
      pendingValue_ = false;
      return;
    }
    if (!first_.empty()) {
      if (!first_.back()) out += ',';
      first_.back() = false;
    }
  }
  std::vector<bool> first_;
  bool pendingValue_ = false;
};

// The same state, indented for a reader.
class TextWriter : public StateWriter {
 public:
  std::string out;
  int depth = 0;
  void Line(const std::string& s) { out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + s + "\n"; }
  void Field(const char* name, const Text& value) override { Line(std::string(name) + ": " + cp::ToUtf8(value)); }
  void Field(const char* name, std::int64_t value) override { Line(std::string(name) + ": " + std::to_string(value)); }
  void Flag(const char* name, bool value) override { Line(std::string(name) + ": " + (value ? "yes" : "no")); }
  void Texts(const char* name, const std::vector<Text>& values) override {
    std::string s = std::string(name) + ":";
    for (std::size_t i = 0; i < values.size(); ++i) s += (i ? " | " : " ") + cp::ToUtf8(values[i]);
    Line(s);
  }
  void Numbers(const char* name, const std::vector<std::int64_t>& values) override {
    std::string s = std::string(name) + ":";
    for (auto v : values) s += " " + std::to_string(v);
    Line(s);
  }
  void BeginList(const char* name) override {
    Line(std::string(name) + ":");
    ++depth;
    index_.push_back(0);
  }
  void BeginObject() override {
    Line("- " + std::to_string(++index_.back()));
    ++depth;
  }
  void EndObject() override { --depth; }
  void EndList() override {
    --depth;
    index_.pop_back();
  }

 private:
  std::vector<int> index_;
};

void WriteForm(JsonWriter& w, const Form& form) {
  w.BeginObject();
  form.WriteState(w);
  w.Key("controls");
  w.Open('{');
  for (const Control* c : form.Controls()) {
    w.Key(c->FullName());
    w.Open('{');
    c->WriteState(w);
    w.Close('}');
  }
  w.Close('}');
  w.EndObject();
}

struct Answer {
  std::string kind;  // msgbox, input, open, save, folder, cancel
  std::string value;
  bool empty = false;  // "answer input" with nothing: Cancel
  int line = 0;
};

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Splits off the first blank-separated word.
std::string Word(std::string& rest) {
  std::size_t a = rest.find_first_not_of(' ');
  if (a == std::string::npos) {
    rest.clear();
    return std::string();
  }
  std::size_t b = rest.find(' ', a);
  std::string w = rest.substr(a, b == std::string::npos ? std::string::npos : b - a);
  rest = b == std::string::npos ? std::string() : rest.substr(b + 1);
  return w;
}

bool ParseInt(const std::string& s, long long& value) {
  if (s.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(s.c_str(), &end, 10);
  return end && *end == '\0';
}

int Modifiers(std::string rest) {
  int shift = 0;
  for (std::string w = Word(rest); !w.empty(); w = Word(rest)) {
    if (w == "shift") shift |= vbShiftMask;
    else if (w == "ctrl") shift |= vbCtrlMask;
    else if (w == "alt") shift |= vbAltMask;
    else return -1;
  }
  return shift;
}

class Headless : public Backend {
 public:
  Headless(const StartOptions& options, bool& ok) : quiet_(options.quietLastDump) {
    if (options.scriptLines) {
      lines_ = *options.scriptLines;
      scripted_ = true;
    } else if (!options.scriptFile.empty()) {
      scripted_ = true;
      std::ifstream in(options.scriptFile, std::ios::binary);
      if (!in) {
        std::cerr << "ZEMFO_UI_SCRIPT: cannot read " << options.scriptFile << "\n";
        ok = false;
      }
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
      }
    }
    if (!options.traceFile.empty()) {
      trace_ = std::fopen(options.traceFile.c_str(), "w");
      if (!trace_) {
        std::cerr << "ZEMFO_UI_TRACE: cannot write " << options.traceFile << "\n";
        ok = false;
      }
    }
    // Dialog answers are queued at once, whatever their place in the script.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      std::string rest = lines_[i];
      if (Word(rest) != "answer") continue;
      Answer a;
      a.line = static_cast<int>(i) + 1;
      a.kind = Word(rest);
      a.value = rest;
      a.empty = Trim(rest).empty();
      if (a.kind == "msgbox" || a.kind == "open" || a.kind == "save" || a.kind == "folder") a.value = Trim(rest);
      answers_.push_back(a);
    }
  }
  ~Headless() override {
    if (trace_) std::fclose(trace_);
  }
  const char* Name() const override { return "headless"; }

  // ------------------------------------------------------------ trace
  void Record(const std::string& json) {
    if (!trace_) return;
    std::fputs(json.c_str(), trace_);
    std::fputc('\n', trace_);
    std::fflush(trace_);
  }
  static std::string FormEvent(const char* event, const Form& f) {
    return std::string("{\"event\":\"") + event + "\",\"form\":" + JsonString(f.Name()) + "}";
  }
  void FormLoaded(Form& f) override { Record(FormEvent("load", f)); }
  void FormShown(Form& f) override { Record(FormEvent("show", f)); }
  void FormHidden(Form& f) override { Record(FormEvent("hide", f)); }
  void FormUnloaded(Form& f) override { Record(FormEvent("unload", f)); }
  void Clipboard(const Text& text) override { Record("{\"event\":\"clipboard\",\"text\":" + JsonString(text) + "}"); }
  void Launch(const Text& command) override {
    Record("{\"event\":\"launch\",\"command\":" + JsonString(command) + "}");
  }
  void Drag(Form& f) override { Record(FormEvent("drag", f)); }
  void Popup(Form& f, Menu& menu) override {
    JsonWriter w;
    w.Open('{');
    w.Key("event");
    w.Raw("\"popup\"");
    w.Key("form");
    w.Raw(JsonString(f.Name()));
    w.Key("menu");
    w.Raw(JsonString(menu.FullName()));
    std::vector<Text> items;
    for (Menu* m : menu.Items()) items.push_back(m->Caption());
    w.Texts("items", items);
    w.Close('}');
    Record(w.out);
  }

  void Dump(bool last) {
    JsonWriter w;
    w.Open('{');
    w.Key("event");
    w.Raw("\"dump\"");
    if (last) w.Flag("last", true);
    w.BeginList("forms");
    for (Form* f : TK().loaded) WriteForm(w, *f);
    w.EndList();
    w.Close('}');
    Record(w.out);
  }
  void ReadableDump() {
    TextWriter w;
    for (Form* f : TK().loaded) {
      w.Line("form " + f->Name());
      ++w.depth;
      f->WriteState(w);
      for (const Control* c : f->Controls()) {
        w.Line(c->FullName());
        ++w.depth;
        c->WriteState(w);
        --w.depth;
      }
      --w.depth;
    }
    std::cout << w.out;
    std::cout.flush();
  }
  void LastDump() override {
    dumped_ = true;
    Dump(true);
    if (!scripted_ && !quiet_) ReadableDump();
  }
  void Ended(std::uint32_t code) override {
    if (!dumped_ && !TK().loaded.empty()) {
      dumped_ = true;
      Dump(true);
      if (!scripted_ && !quiet_) ReadableDump();
    }
    Record("{\"event\":\"end\",\"code\":" + std::to_string(code) + "}");
  }

  [[noreturn]] void ScriptError(int line, const std::string& text, const std::string& why) {
    Record("{\"event\":\"script-error\",\"line\":" + std::to_string(line) + ",\"text\":" + JsonString(text) +
           ",\"reason\":" + JsonString(why) + "}");
    std::cerr << "ui script, line " << line << ": " << why << ": " << text << "\n";
    std::cerr.flush();
    win::ExitProcess(2);
  }

  // ------------------------------------------------------------ dialogs
  std::optional<Answer> NextAnswer() {
    if (answers_.empty()) return std::nullopt;
    Answer a = answers_.front();
    answers_.pop_front();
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
    Record("{\"event\":\"msgbox\",\"title\":" + JsonString(title) + ",\"text\":" + JsonString(prompt) +
           ",\"style\":" + std::to_string(style) + ",\"answer\":" + std::to_string(answer) +
           ",\"answered\":" + (answered ? "true" : "false") + "}");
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
    // The typed text never goes into the trace.
    Record("{\"event\":\"input\",\"prompt\":" + JsonString(prompt) + ",\"title\":" + JsonString(title) +
           ",\"answered\":" + (result ? "true" : "false") + "}");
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
    Record(std::string("{\"event\":\"dialog\",\"kind\":\"") + kind + "\",\"title\":" + JsonString(title) +
           ",\"filter\":" + JsonString(filter) + ",\"result\":" + JsonString(result.value_or(Text())) + "}");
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
    for (;;) {
      auto due = NextTimerDue();
      if (waiting_ && until(waitEnd_) == 0) waiting_ = false;
      if (waiting_ || (pos_ >= lines_.size() && deadline)) {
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
      if (pos_ >= lines_.size()) return WaitResult::Exhausted;
      int number = static_cast<int>(pos_) + 1;
      std::string line = lines_[pos_++];
      std::string rest = line;
      std::string verb = Word(rest);
      if (verb.empty() || verb[0] == '#' || verb == "answer") continue;
      if (verb == "wait") {
        long long ms = 0;
        if (!ParseInt(Trim(rest), ms) || ms < 0) ScriptError(number, line, "wait needs a number of milliseconds");
        waiting_ = ms > 0;
        waitEnd_ = Now() + static_cast<std::uint32_t>(ms);
        Action(number, "wait", Trim(rest));
        continue;
      }
      if (verb == "sleep") {
        // Real time, not the clock: another program of a test can act meanwhile.
        long long ms = 0;
        if (!ParseInt(Trim(rest), ms) || ms < 0) ScriptError(number, line, "sleep needs a number of milliseconds");
        Action(number, "sleep", Trim(rest));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        continue;
      }
      if (verb == "dump") {
        if (!Trim(rest).empty()) ScriptError(number, line, "dump takes nothing after it");
        Action(number, "dump", std::string());
        Dump(false);
        continue;
      }
      Post([this, number, line] { Execute(number, line); });
      return WaitResult::Input;
    }
  }

  void Action(int number, const std::string& verb, const std::string& target) {
    Record("{\"event\":\"action\",\"line\":" + std::to_string(number) + ",\"action\":" + JsonString(verb) +
           ",\"target\":" + JsonString(target) + "}");
  }
  void Ignored(int number, const std::string& line, const std::string& why) {
    Record("{\"event\":\"ignored\",\"line\":" + std::to_string(number) + ",\"text\":" + JsonString(line) +
           ",\"reason\":" + JsonString(why) + "}");
  }

  struct Target {
    Form* form = nullptr;
    Control* control = nullptr;
  };
  Target Resolve(int number, const std::string& line, const std::string& spec, bool controlRequired) {
    Target t;
    std::size_t dot = spec.find('.');
    std::string formName = spec.substr(0, dot);
    t.form = FindLoadedForm(formName);
    if (!t.form) ScriptError(number, line, "no loaded form " + formName);
    if (dot == std::string::npos) {
      if (controlRequired) ScriptError(number, line, "a control is needed");
      return t;
    }
    std::string name = spec.substr(dot + 1);
    int index = -1;
    std::size_t paren = name.find('(');
    if (paren != std::string::npos) {
      long long v = 0;
      if (name.back() != ')' || !ParseInt(name.substr(paren + 1, name.size() - paren - 2), v))
        ScriptError(number, line, "bad control index");
      index = static_cast<int>(v);
      name = name.substr(0, paren);
    }
    t.control = t.form->FindControl(name, index);
    if (!t.control) ScriptError(number, line, "no control " + spec);
    return t;
  }

  // While a modal form is shown, input reaches only it and the forms opened above it.
  static bool BlockedByModal(const Form* form) {
    const auto& loaded = TK().loaded;
    for (std::size_t i = loaded.size(); i-- > 0;) {
      if (loaded[i] == form) return false;
      if (loaded[i]->IsModal()) return true;
    }
    return false;
  }

  bool Usable(int number, const std::string& line, const Target& t) {
    if (BlockedByModal(t.form)) {
      Ignored(number, line, "a modal window is open");
      return false;
    }
    bool usable = t.form->Enabled() && t.form->Visible();
    // A control inside a hidden or disabled frame cannot be reached either.
    for (const Control* c = t.control; c && usable; c = c->Container())
      usable = c->Enabled() && c->Visible();
    if (!usable) Ignored(number, line, "disabled or hidden");
    return usable;
  }

  void Execute(int number, const std::string& line) {
    std::string rest = line;
    std::string verb = Word(rest);
    std::string spec = Word(rest);
    static const char* const verbs[] = {"click", "dblclick", "set", "check", "tick", "select", "key", "mouse", "menu", "close"};
    if (std::find(std::begin(verbs), std::end(verbs), verb) == std::end(verbs)) ScriptError(number, line, "unknown action");
    Action(number, verb, spec);
    // A word the action does not take would be dropped unseen: a click meant for a row
    // would click the list.
    bool takesMore = verb == "set" || verb == "check" || verb == "tick" || verb == "select" || verb == "key" ||
                     verb == "mouse" || (verb == "click" && spec.find('.') != std::string::npos);
    if (!takesMore && !Trim(rest).empty()) ScriptError(number, line, verb + " takes nothing after its target");
    if (verb == "close") {
      Target t = Resolve(number, line, spec, false);
      if (BlockedByModal(t.form)) return Ignored(number, line, "a modal window is open");
      if (!t.form->Visible()) return Ignored(number, line, "the window is not shown");
      t.form->UserClose();
      return;
    }
    if (verb == "key" || verb == "mouse") {
      Target t = Resolve(number, line, spec, false);
      std::string how = Word(rest);
      std::string codeText = Word(rest);
      long long code = 0;
      if (verb == "mouse") {
        if (codeText == "left") code = vbLeftButton;
        else if (codeText == "right") code = vbRightButton;
        else if (codeText == "middle") code = vbMiddleButton;
        else if (!ParseInt(codeText, code)) ScriptError(number, line, "bad mouse button");
      } else if (!ParseInt(codeText, code)) {
        ScriptError(number, line, "bad key code");
      }
      int shift = Modifiers(rest);
      if (shift < 0) ScriptError(number, line, "bad shift state");
      if (!Usable(number, line, t)) return;
      if (verb == "key") {
        int action = how == "down" ? 0 : how == "up" ? 1 : how == "press" ? 2 : -1;
        if (action < 0) ScriptError(number, line, "key needs down, up or press");
        t.form->UserKey(t.control, action, static_cast<int>(code), shift);
      } else {
        if (how != "down" && how != "up") ScriptError(number, line, "mouse needs down or up");
        t.form->UserMouse(t.control, how == "down", static_cast<int>(code), shift);
      }
      return;
    }
    Target t = Resolve(number, line, spec, true);
    Control* c = t.control;
    if (verb == "menu") {
      auto* m = dynamic_cast<Menu*>(c);
      if (!m) ScriptError(number, line, "not a menu");
      if (!m->Enabled()) return Ignored(number, line, "disabled");
      if (BlockedByModal(t.form)) return Ignored(number, line, "a modal window is open");
      if (m->OnClick) m->OnClick();
      return;
    }
    if (!Usable(number, line, t)) return;
    if (verb == "click") {
      if (auto* ud = dynamic_cast<UpDown*>(c)) {
        std::string arrow = Trim(rest);
        if (arrow != "up" && arrow != "down") ScriptError(number, line, "an up-down is clicked up or down");
        ud->UserArrow(arrow == "up");
      } else if (!Trim(rest).empty()) {
        ScriptError(number, line, "click takes nothing after its target");
      } else if (auto* m = dynamic_cast<Menu*>(c)) {
        if (m->OnClick) m->OnClick();
      } else {
        c->UserClick();
      }
    } else if (verb == "dblclick") {
      c->UserDblClick();
    } else if (verb == "set") {
      Text text = cp::FromUtf8(rest);
      if (auto* tx = dynamic_cast<TextBox*>(c)) {
        if (tx->Locked()) return Ignored(number, line, "locked");
        tx->SetFocus();
        tx->SetText(text);
      } else if (auto* cb = dynamic_cast<ComboBox*>(c)) {
        if (cb->Locked() || cb->Style() == vbComboDropdownList) return Ignored(number, line, "not editable");
        cb->SetFocus();
        cb->SetText(text);
      } else {
        ScriptError(number, line, "set needs a text box or a combo box");
      }
    } else if (verb == "check") {
      auto* cx = dynamic_cast<CheckBox*>(c);
      std::string v = Trim(rest);
      if (!cx || (v != "0" && v != "1")) ScriptError(number, line, "check needs a check box and 0 or 1");
      cx->SetFocus();
      cx->SetValue(v == "1" ? vbChecked : vbUnchecked);
    } else if (verb == "tick") {
      // The item (a node key may hold blanks), then the tick.
      std::string all = Trim(rest);
      std::size_t cut = all.rfind(' ');
      std::string item = cut == std::string::npos ? all : Trim(all.substr(0, cut));
      std::string v = cut == std::string::npos ? std::string() : all.substr(cut + 1);
      if (v != "0" && v != "1") ScriptError(number, line, "tick needs 0 or 1");
      if (auto* lb = dynamic_cast<ListBox*>(c)) {
        long long i = 0;
        if (!ParseInt(item, i) || i < 0 || i >= lb->ListCount()) ScriptError(number, line, "no such item");
        if (lb->Style() != vbListBoxCheckbox) ScriptError(number, line, "the list box has no check boxes");
        lb->SetSelected(static_cast<int>(i), v == "1");
      } else if (auto* tv = dynamic_cast<TreeView*>(c)) {
        Node* n = FindNode(*tv, item);
        if (!n) ScriptError(number, line, "no such node");
        tv->UserNodeCheck(*n, v == "1");
      } else {
        ScriptError(number, line, "tick needs a list box or a tree view");
      }
    } else if (verb == "select") {
      std::string item = Trim(rest);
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
        if (!ParseInt(item, i) || i < 0 || i >= lb->ListCount()) ScriptError(number, line, "no such item");
        lb->SetFocus();
        int index = static_cast<int>(i);
        bool multi = lb->MultiSelect() != vbMultiSelectNone;
        if (lb->Style() != vbListBoxCheckbox) {
          if (multi && (shift & vbCtrlMask)) {
            lb->SetSelected(index, !lb->Selected(index));
          } else {
            int from = multi && (shift & vbShiftMask) && lb->ListIndex() >= 0 ? lb->ListIndex() : index;
            int a = std::min(from, index), b = std::max(from, index);
            for (int k = 0; k < lb->ListCount(); ++k)
              if ((k < a || k > b) && lb->Selected(k)) lb->SetSelected(k, false);
            for (int k = a; k <= b; ++k) lb->SetSelected(k, true);
          }
        }
        lb->SetListIndex(index);
      } else if (auto* cb = dynamic_cast<ComboBox*>(c)) {
        long long i = 0;
        if (!ParseInt(item, i) || i < 0 || i >= cb->ListCount()) ScriptError(number, line, "no such item");
        cb->SetFocus();
        cb->SetListIndex(static_cast<int>(i));
      } else if (auto* lv = dynamic_cast<ListView*>(c)) {
        long long i = 0;
        ListItem* row = ParseInt(item, i) ? lv->ListItems().Item(static_cast<int>(i)) : lv->ListItems().Item(cp::FromUtf8(item));
        if (!row) ScriptError(number, line, "no such row");
        lv->UserItemClick(*row, shift);
      } else if (auto* tv = dynamic_cast<TreeView*>(c)) {
        Node* n = FindNode(*tv, item);
        if (!n) ScriptError(number, line, "no such node");
        tv->UserNodeClick(*n);
      } else {
        ScriptError(number, line, "select needs a list");
      }
    } else {
      ScriptError(number, line, "unknown action");
    }
  }

  static Node* FindNode(TreeView& tv, const std::string& item) {
    long long i = 0;
    if (ParseInt(item, i)) return tv.Nodes().Item(static_cast<int>(i));
    return tv.Nodes().Item(cp::FromUtf8(item));
  }

 private:
  std::vector<std::string> lines_;
  std::size_t pos_ = 0;
  bool waiting_ = false;
  std::uint32_t waitEnd_ = 0;
  std::deque<Answer> answers_;
  std::FILE* trace_ = nullptr;
  bool scripted_ = false;
  bool quiet_ = false;
  bool dumped_ = false;
};

}  // namespace

namespace {
std::unique_ptr<Backend> MakeHeadless(const StartOptions& options, bool& ok) {
  return std::make_unique<Headless>(options, ok);
}
const BackendRegistration registered("headless", MakeHeadless);
}  // namespace

}  // namespace ui
