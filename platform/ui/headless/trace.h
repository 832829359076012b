// The headless backend's trace: one JSON object a line of what happened (windows
// shown and unloaded, boxes and dialogs with their answers, script actions, dumps
// of every window and control, the end of the process).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/backend.h"
#include "platform/ui/forms.h"

namespace ui::headless {

using ui::JsonString;

// A control's or form's state as JSON, written into out.
class JsonWriter : public StateWriter {
 public:
  std::string out;
  void Open(char c);
  void Close(char c);
  void Key(const std::string& name);
  void Raw(const std::string& value);
  void Field(const char* name, const Text& value) override;
  void Field(const char* name, std::int64_t value) override;
  void Flag(const char* name, bool value) override;
  void Texts(const char* name, const std::vector<Text>& values) override;
  void Numbers(const char* name, const std::vector<std::int64_t>& values) override;
  void BeginList(const char* name) override;
  void BeginObject() override;
  void EndObject() override;
  void EndList() override;

 private:
  void Sep();
  std::vector<bool> first_;
  bool pendingValue_ = false;
};

// The trace file; every record is written and flushed at once, so the trace
// survives a process that ends abruptly. Without a file nothing is written.
class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  // False when the file cannot be written.
  bool Open(const std::string& path);

  void FormEvent(const char* event, const Form& form);  // load, show, hide, unload, drag
  void Clipboard(const Text& text);
  void Launch(const Text& command, std::uint32_t showCommand);
  void Popup(const Form& form, const Menu& menu);
  // Every loaded form with its controls; last: the dump at the end of input.
  void Dump(bool last);
  void MessageBox(const Text& title, const Text& prompt, int style, int answer, bool answered);
  // The typed text never goes into the trace.
  void Input(const Text& prompt, const Text& title, bool answered);
  void Dialog(const char* kind, const Text& title, const Text& filter, const Text& result);
  void Action(int line, const std::string& verb, const std::string& target);
  void Ignored(int line, const std::string& text, const std::string& why);
  void ScriptError(int line, const std::string& text, const std::string& why);
  void End(std::uint32_t code);
  void Shot(const Form& form, const std::string& file, bool written);
  // A record another backend gives (a JSON object).
  void Note(const std::string& json) { Record(json); }

 private:
  void Record(const std::string& json);
  std::FILE* file_ = nullptr;
};

}  // namespace ui::headless
