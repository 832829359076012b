// The one thread's message loop: the queue, timers on the real or virtual clock,
// DoEvents, waiting for input, modal loops, the end of input, and start-up.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>

#include "platform/host/fs.h"
#include "platform/host/process.h"
#include "platform/kernel.h"
#include "platform/ui/backend.h"
#include "platform/ui/window.h"

namespace ui {

struct FormAccess {
  static void Drop(Form& form) { form.FinishUnload(); }
  static bool Modal(const Form& form) { return form.modal_; }
};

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

Toolkit& TK() {
  static Toolkit toolkit;
  return toolkit;
}

std::uint32_t Now() {
  Toolkit& t = TK();
  return t.virtualClock ? t.ticks : win::GetTickCount();
}

void Post(std::function<void()> action) { TK().queue.push_back(std::move(action)); }

void RecountTimers() {
  int n = 0;
  for (Timer* timer : TK().timers)
    if (timer->Running()) ++n;
  TK().runningTimers = n;
}

namespace {
// Signed distance from now to a tick count, modulo 2^32.
std::int32_t Until(std::uint32_t tick, std::uint32_t now) { return static_cast<std::int32_t>(tick - now); }
}  // namespace

struct TimerAccess {
  static std::uint32_t Due(const Timer& t) { return t.due_; }
  static bool Firing(const Timer& t) { return t.firing_; }
  static void Fire(Timer& t, std::uint32_t now) {
    t.due_ = now + static_cast<std::uint32_t>(t.interval_);
    t.firing_ = true;
    if (t.OnTimer) t.OnTimer();
    t.firing_ = false;
  }
};

std::optional<std::uint32_t> NextTimerDue() {
  Toolkit& t = TK();
  if (t.runningTimers == 0) return std::nullopt;
  std::uint32_t now = Now();
  std::optional<std::uint32_t> best;
  for (Timer* timer : t.timers) {
    if (!timer->Running() || TimerAccess::Firing(*timer)) continue;
    std::uint32_t due = TimerAccess::Due(*timer);
    if (!best || Until(due, now) < Until(*best, now)) best = due;
  }
  return best;
}

void FireDueTimers() {
  Toolkit& t = TK();
  if (t.runningTimers == 0) return;
  // Most calls find nothing due: look before copying the list.
  std::uint32_t now = Now();
  auto due = [now](const Timer* timer) {
    return timer->Running() && !TimerAccess::Firing(*timer) && Until(TimerAccess::Due(*timer), now) <= 0;
  };
  if (std::none_of(t.timers.begin(), t.timers.end(), due)) return;
  std::vector<Timer*> snapshot = t.timers;
  for (Timer* timer : snapshot) {
    // A handler may have destroyed or stopped a later timer.
    if (std::find(t.timers.begin(), t.timers.end(), timer) == t.timers.end()) continue;
    if (!timer->Running() || TimerAccess::Firing(*timer)) continue;
    std::uint32_t at = Now();  // an earlier handler may have moved the clock
    if (Until(TimerAccess::Due(*timer), at) <= 0) TimerAccess::Fire(*timer, at);
  }
}

void DispatchPending() {
  Toolkit& t = TK();
  if (t.backendWork && t.backend) t.backend->Pump();
  while (!t.queue.empty()) {
    auto action = std::move(t.queue.front());
    t.queue.pop_front();
    action();
  }
  FireDueTimers();
}

void DoEvents() {
  Toolkit& t = TK();
  if (t.queue.empty() && t.runningTimers == 0 && !t.backendWork) return;
  DispatchPending();
}

namespace {

// No input will ever come: write the last dump once, then close the innermost
// modal form, or every form, as the user would; a form that refuses is dropped.
bool EndForLackOfInput() {
  Toolkit& t = TK();
  if (t.loaded.empty()) return false;
  if (t.endAttempts++ == 0 && t.backend) t.backend->LastDump();
  std::vector<Form*> targets;
  for (auto it = t.loaded.rbegin(); it != t.loaded.rend(); ++it)
    if (FormAccess::Modal(**it)) {
      targets.push_back(*it);
      break;
    }
  if (targets.empty()) targets.assign(t.loaded.rbegin(), t.loaded.rend());
  Post([targets] {
    for (Form* f : targets) {
      if (std::find(TK().loaded.begin(), TK().loaded.end(), f) == TK().loaded.end()) continue;
      if (!f->UserClose() && f->Loaded()) FormAccess::Drop(*f);
    }
  });
  return true;
}

std::uint32_t WaitInternal(std::int64_t timeoutMs) {
  Toolkit& t = TK();
  if (!t.queue.empty()) return 0;
  if (timeoutMs == 0) {
    auto due = NextTimerDue();
    return (due && Until(*due, Now()) <= 0) ? 0 : win::WAIT_TIMEOUT;
  }
  if (!t.backend) return win::WAIT_FAILED;
  switch (t.backend->WaitIdle(timeoutMs)) {
    case WaitResult::Input: return 0;
    case WaitResult::Timeout: return win::WAIT_TIMEOUT;
    case WaitResult::Failed: return win::WAIT_FAILED;
    case WaitResult::Exhausted: return EndForLackOfInput() ? 0 : win::WAIT_FAILED;
  }
  return win::WAIT_FAILED;
}

}  // namespace

void RunLoopWhile(const std::function<bool()>& condition) {
  Toolkit& t = TK();
  ++t.loopDepth;
  while (condition()) {
    DispatchPending();
    if (!condition()) break;
    if (WaitInternal(-1) == win::WAIT_FAILED) break;
  }
  --t.loopDepth;
}

namespace {

// Forms replaced by a fresh default instance, freed where none of their handlers
// can still be running.
void FreeRetiredForms() {
  std::vector<Form*> old;
  old.swap(TK().retired);
  for (Form* f : old)
    if (!f->Loaded()) delete f;
}

}  // namespace

void RunMessageLoop() {
  Toolkit& t = TK();
  while (!t.loaded.empty()) {
    if (t.loopDepth == 0 && !t.retired.empty()) FreeRetiredForms();
    DispatchPending();
    if (t.loaded.empty()) break;
    if (WaitInternal(-1) == win::WAIT_FAILED) break;
  }
}

void AdvanceClock(std::uint32_t ms) { TK().ticks += ms; }
void SetTwipsPerPixel(int x, int y) {
  TK().tppX = x;
  TK().tppY = y;
}

bool InputBlockedByModal(const Form& form) {
  const auto& loaded = TK().loaded;
  for (std::size_t i = loaded.size(); i-- > 0;) {
    if (loaded[i] == &form) return false;
    if (loaded[i]->IsModal()) return true;
  }
  return false;
}

bool Reachable(const Form& form, const Control* control) {
  bool usable = form.Enabled() && form.Visible();
  for (const Control* c = control; c && usable; c = c->Container()) usable = c->Enabled() && c->Visible();
  return usable;
}

namespace {
std::map<std::string, BackendFactory>& Backends() {
  static std::map<std::string, BackendFactory> backends;
  return backends;
}
}  // namespace

BackendRegistration::BackendRegistration(const char* name, BackendFactory factory) { Backends()[name] = factory; }

BackendFactory FindBackend(const std::string& name) {
  auto it = Backends().find(name);
  return it == Backends().end() ? nullptr : it->second;
}

namespace {
// A backend built as a module of its own (zemfo-NAME.so), so that a program that runs
// headless never loads its libraries: beside the running program, else where the
// build put it (a copy of the program elsewhere, its self-installation). Opening it
// registers its factory. Empty: none is found; the reason is in why.
std::string BackendModule(const std::string& name) {
  std::vector<std::string> folders;
  if (std::string own = host::OwnExecutable(); !own.empty()) folders.push_back(own.substr(0, own.find_last_of('/')));
  if (*ZEMFO_UI_MODULE_DIR) folders.push_back(ZEMFO_UI_MODULE_DIR);
  for (const std::string& folder : folders) {
    std::string path = folder + "/zemfo-" + name + ".so";
    if (host::Exists(path)) return path;
  }
  return std::string();
}

BackendFactory LoadBackend(const std::string& name) {
  if (BackendFactory make = FindBackend(name)) return make;
  static std::map<std::string, bool> tried;
  if (tried[name]) return nullptr;
  tried[name] = true;
  std::string path = BackendModule(name);
  if (path.empty()) {
    std::cerr << "ZEMFO_UI: the " << name << " backend is not part of this build, using headless\n";
    return nullptr;
  }
  // Every symbol now, so that a module that does not fit this program fails here.
  // The module stays loaded for the life of the process.
  if (std::string why; !host::LoadModule(path, why)) {
    std::cerr << "ZEMFO_UI: the " << name << " backend (" << path << ") cannot be opened"
              << (why.empty() ? std::string() : std::string(": ") + why) << ", using headless\n";
    return nullptr;
  }
  BackendFactory make = FindBackend(name);
  if (make == nullptr) std::cerr << "ZEMFO_UI: " << path << " has no " << name << " backend, using headless\n";
  return make;
}
}  // namespace

bool Start(const StartOptions& options) {
  static bool hookInstalled = false;
  Toolkit& t = TK();
  for (Form* f : std::vector<Form*>(t.loaded)) FormAccess::Drop(*f);
  // A run that never entered the message loop leaves its retired forms to the next
  // start (tests start the toolkit anew for every case).
  FreeRetiredForms();
  t.queue.clear();
  t.endAttempts = 0;
  t.clipboard.clear();
  t.tppX = t.tppY = 15;
  t.screenWidth = 1024;
  t.screenHeight = 768;
  t.backendWork = false;

  std::string backend = options.backend;
  if (backend.empty())
    if (const char* env = std::getenv("ZEMFO_UI")) backend = env;
  BackendFactory make = nullptr;
  if (backend == "qt")
    make = LoadBackend(backend);
  else if (!backend.empty() && (make = FindBackend(backend)) == nullptr)
    std::cerr << "ZEMFO_UI: unknown backend " << backend << ", using headless\n";
  // Without a choice, a display takes the qt backend where the program has one.
  if (make == nullptr && backend.empty() && (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr))
    make = LoadBackend("qt");
  if (make == nullptr) make = FindBackend("headless");
  if (make == nullptr) {
    std::cerr << "ZEMFO_UI: this program has no window backend\n";
    return false;
  }

  std::string script = options.scriptFile;
  if (script.empty() && !options.scriptLines)
    if (const char* env = std::getenv("ZEMFO_UI_SCRIPT")) script = env;
  t.virtualClock = options.virtualClock || !script.empty() || options.scriptLines.has_value();
  t.ticks = options.startTicks;
  if (t.virtualClock)
    win::SetTickSource([] { return TK().ticks; });
  else
    win::SetTickSource(nullptr);

  StartOptions resolved = options;
  resolved.scriptFile = script;
  if (resolved.traceFile.empty())
    if (const char* env = std::getenv("ZEMFO_UI_TRACE")) resolved.traceFile = env;
  bool ok = true;
  t.backend = make(resolved, ok);
  if (!hookInstalled) {
    hookInstalled = true;
    win::AddExitHook([](win::DWORD code) {
      if (TK().backend) TK().backend->Ended(code);
    });
  }
  RecountTimers();
  return ok;
}

// ---------------------------------------------------------------- dialogs and services
namespace {
// A message or input box's own loop while it is up: drawing and the due timers go on,
// input to the windows waits until it is answered.
void DialogLoop() {
  Toolkit& t = TK();
  if (t.backendWork && t.backend) t.backend->Pump();
  FireDueTimers();
}

// Marks a dialog as up for its whole life, its own loop included.
class OpenDialog {
 public:
  OpenDialog() { ++TK().dialogsOpen; }
  ~OpenDialog() { --TK().dialogsOpen; }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;
};
}  // namespace

bool DialogIsOpen() { return TK().dialogsOpen > 0; }

int MsgBox(const Text& prompt, int buttons, const Text& title) {
  if (TK().backend) {
    OpenDialog open;
    DialogLoop();
    return TK().backend->MessageBox(prompt, buttons, title);
  }
  // Before the toolkit starts nobody can answer: the default button.
  static const int answers[6][3] = {{vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel}, {vbAbort, vbRetry, vbIgnore},
                                    {vbYes, vbNo, vbCancel},     {vbYes, vbNo, vbNo},        {vbRetry, vbCancel, vbCancel}};
  int set = buttons & 7;
  return answers[set < 6 ? set : 0][std::min((buttons >> 8) & 3, 2)];
}

Text InputBox(const Text& prompt, const Text& title, const Text& defaultText) {
  if (!TK().backend) return Text();
  OpenDialog open;
  DialogLoop();
  return TK().backend->InputBox(prompt, title, defaultText).value_or(Text());
}

Text BrowseFolderDialog(const Text& title, Form*) {
  if (!TK().backend) return Text();
  OpenDialog open;
  DialogLoop();
  return TK().backend->FolderDialog(title).value_or(Text());
}

bool CommonDialog::Run(const char* kind) {
  std::optional<Text> result;
  if (TK().backend) {
    OpenDialog open;
    DialogLoop();
    result = TK().backend->FileDialog(kind, filter_, fileName_, title_);
  }
  fileName_ = result.value_or(Text());
  return result.has_value();
}
CommonDialog::CommonDialog(Form& form, std::string name, int index) : Control(form, std::move(name), index) {
  SetVisible(false);
}
bool CommonDialog::ShowOpen() { return Run("open"); }
bool CommonDialog::ShowSave() { return Run("save"); }
void CommonDialog::WriteState(StateWriter& out) const {
  out.Field("kind", Text(u"commondialog"));
  out.Field("text", fileName_);
  out.Flag("visible", false);  // seen only while it is open
  out.Flag("enabled", Enabled());
  out.Field("filter", filter_);
}

void ClipboardClear() {
  TK().clipboard.clear();
  if (TK().backend) TK().backend->ClipboardCleared();
}
void ClipboardSetText(const Text& text) {
  TK().clipboard = text;
  if (TK().backend) TK().backend->Clipboard(text);
}
Text ClipboardGetText() {
  if (TK().backend)
    if (auto desktop = TK().backend->ReadClipboard()) return *desktop;
  return TK().clipboard;
}

void NoteLaunch(const Text& commandLine, std::uint32_t showCommand) {
  if (TK().backend) TK().backend->Launch(commandLine, showCommand);
}

namespace Screen {
int TwipsPerPixelX() { return TK().tppX; }
int TwipsPerPixelY() { return TK().tppY; }
int Width() { return TK().screenWidth * std::max(TK().tppX, 1); }
int Height() { return TK().screenHeight * std::max(TK().tppY, 1); }
}  // namespace Screen

}  // namespace ui

namespace win {

std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const std::intptr_t*, bool, std::uint32_t milliseconds,
                                        std::uint32_t) {
  if (count != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::int64_t timeout = milliseconds == INFINITE ? -1 : static_cast<std::int64_t>(milliseconds);
  return ui::WaitInternal(timeout);
}

}  // namespace win
