// What a backend (headless, qt) implements and may use: the interface the model
// calls, its factory and registration, and the toolkit's shared state of the one
// thread (forms, timers, the queue, the clock). Not for the program's own code.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/commoncontrols.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"

namespace ui {

enum class WaitResult { Input, Timeout, Exhausted, Failed };

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // Forms and their state, for drawing and the trace.
  virtual void FormLoaded(Form&) {}
  virtual void FormShown(Form&) {}
  virtual void FormHidden(Form&) {}
  virtual void FormUnloaded(Form&) {}
  virtual void Changed(Form&) {}
  // Called by DoEvents when the backend said it has work (HasWork).
  virtual void Pump() {}
  // The thread is idle: wait for input at most timeoutMs (-1: no limit). Exhausted:
  // nothing more will ever come (the script is used up, or no script).
  virtual WaitResult WaitIdle(std::int64_t timeoutMs) = 0;
  virtual int MessageBox(const Text& prompt, int style, const Text& title) = 0;
  virtual std::optional<Text> InputBox(const Text& prompt, const Text& title, const Text& defaultText) = 0;
  virtual std::optional<Text> FileDialog(const char* kind, const Text& filter, const Text& fileName,
                                         const Text& title) = 0;
  virtual std::optional<Text> FolderDialog(const Text& title) = 0;
  virtual void Popup(Form&, Menu&) {}
  virtual void Clipboard(const Text&) {}
  virtual void Launch(const Text&, std::uint32_t /*showCommand*/) {}
  virtual void Drag(Form&) {}
  // The windows are about to be closed because no input will come.
  virtual void LastDump() {}
  // The process ends with this code (exit hook).
  virtual void Ended(std::uint32_t) {}
  // A record for the trace, when one is written (a JSON object, one line).
  virtual void Note(const std::string&) {}
  // Whether a script drives the run (its dialogs take the script's answers).
  virtual bool Scripted() const { return false; }
  // The desktop's clipboard, where the backend has a desktop.
  virtual std::optional<Text> ReadClipboard() { return std::nullopt; }
  virtual void ClipboardCleared() {}
};

// How the script's actions reach the windows. The default gives each one to the
// model as the user's input; a backend with real windows sends its own input events
// instead (and sets itself as TK().scriptInput), so the actions take the path a
// person's input takes.
class ScriptInput {
 public:
  virtual ~ScriptInput() = default;
  virtual void Click(Control& control) { control.UserClick(); }
  virtual void DblClick(Control& control) { control.UserDblClick(); }
  virtual void Arrow(UpDown& upDown, bool up) { upDown.UserArrow(up); }
  // False, nothing typed, where the box takes no typing (locked, a drop-down list).
  virtual bool Type(TextBox& box, const Text& text) { return box.UserType(text); }
  virtual bool Type(ComboBox& box, const Text& text) { return box.UserType(text); }
  virtual void Check(CheckBox& box, bool checked) { box.UserSetChecked(checked); }
  // False where the list has no check boxes.
  virtual bool Tick(ListBox& list, int index, bool on) { return list.UserItemCheck(index, on); }
  virtual void Tick(TreeView& tree, Node& node, bool on) { tree.UserNodeCheck(node, on); }
  virtual void Select(ListBox& list, int index, int shift) { list.UserItemClick(index, shift); }
  virtual void Select(ComboBox& box, int index) { box.UserItemClick(index); }
  virtual void Select(ListView& view, ListItem& row, int shift) { view.UserItemClick(row, shift); }
  virtual void Select(TreeView& tree, Node& node) { tree.UserNodeClick(node); }
  virtual void Key(Form& form, Control* target, int action, int code, int shift) {
    form.UserKey(target, action, code, shift);
  }
  virtual void Mouse(Form& form, Control* target, bool down, int button, int shift) {
    form.UserMouse(target, down, button, shift);
  }
  virtual void Close(Form& form) { form.UserClose(); }
  // A menu item chosen by the user (a real backend opens the menu that holds it).
  virtual void Choose(Menu& item) {
    if (item.OnClick) item.OnClick();
  }
  // A picture of the window into a PNG file (a host path); false when nothing is drawn.
  virtual bool Shot(Form&, const std::string&) { return false; }
};

struct Toolkit {
  std::unique_ptr<Backend> backend;
  std::deque<std::function<void()>> queue;
  std::vector<Form*> forms;   // every form object
  std::vector<Form*> loaded;  // loaded forms, in loading order
  std::vector<Form*> retired;
  std::vector<Timer*> timers;
  int runningTimers = 0;
  bool backendWork = false;
  bool virtualClock = false;
  std::uint32_t ticks = 0;
  int tppX = 15, tppY = 15;
  int screenWidth = 1024, screenHeight = 768;  // pixels
  ScriptInput* scriptInput = nullptr;          // nullptr: the script's input goes to the model
  Text clipboard;
  WindowHandle nextHandle = 0x10010;
  WindowHandle foreground = 0;
  int loopDepth = 0;
  int dialogsOpen = 0;  // message, input, file and folder dialogs up at the moment
  int endAttempts = 0;
};

Toolkit& TK();
std::uint32_t Now();
void Post(std::function<void()> action);
void RecountTimers();
// The tick count at which the next timer fires, when one runs.
std::optional<std::uint32_t> NextTimerDue();
void FireDueTimers();
// Dispatches what is pending (queue and due timers).
void DispatchPending();
// Runs the loop while the condition holds (modal forms, the message loop).
void RunLoopWhile(const std::function<bool()>& condition);

// Whether user input reaches the form: not while a modal form opened after it is
// shown (input goes only to that one and the forms opened above it).
bool InputBlockedByModal(const Form& form);
// Whether the user can reach the control (or the form, for nullptr): the form is
// shown and enabled, and so are the control and every frame holding it.
bool Reachable(const Form& form, const Control* control);
// JSON text of a string (quoted, escaped, UTF-8), for the backends' trace records.
std::string JsonString(const std::string& utf8);
std::string JsonString(const Text& text);

// A backend's factory: ok false when it cannot run as asked (a script or trace
// that cannot be opened, no display). Each backend library adds its own at start-up
// (a static initializer), so a program has the backends it links; the qt one may
// also come as a module the program opens when it is chosen (zemfo-qt.so).
using BackendFactory = std::unique_ptr<Backend> (*)(const StartOptions& options, bool& ok);
struct BackendRegistration {
  BackendRegistration(const char* name, BackendFactory factory);
};
// The factory of that name, nullptr when the program has no such backend.
BackendFactory FindBackend(const std::string& name);

}  // namespace ui
