#include "platform/ui/headless/trace.h"

#include "platform/ui/backend.h"

namespace ui::headless {

// ---------------------------------------------------------------- JsonWriter
void JsonWriter::Open(char c) {
  Sep();
  out += c;
  first_.push_back(true);
}
void JsonWriter::Close(char c) {
  out += c;
  first_.pop_back();
}
void JsonWriter::Key(const std::string& name) {
  Sep();
  out += JsonString(name);
  out += ':';
  pendingValue_ = true;
}
void JsonWriter::Raw(const std::string& value) {
  Sep();
  out += value;
}
void JsonWriter::Field(const char* name, const Text& value) {
  Key(name);
  Raw(JsonString(value));
}
void JsonWriter::Field(const char* name, std::int64_t value) {
  Key(name);
  Raw(std::to_string(value));
}
void JsonWriter::Flag(const char* name, bool value) {
  Key(name);
  Raw(value ? "true" : "false");
}
void JsonWriter::Texts(const char* name, const std::vector<Text>& values) {
  Key(name);
  Open('[');
  for (const auto& v : values) Raw(JsonString(v));
  Close(']');
}
void JsonWriter::Numbers(const char* name, const std::vector<std::int64_t>& values) {
  Key(name);
  Open('[');
  for (auto v : values) Raw(std::to_string(v));
  Close(']');
}
void JsonWriter::BeginList(const char* name) {
  Key(name);
  Open('[');
}
void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::EndList() { Close(']'); }
void JsonWriter::Sep() {
  if (pendingValue_) {
    pendingValue_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out += ',';
    first_.back() = false;
  }
}

// ---------------------------------------------------------------- Trace
namespace {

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

}  // namespace

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

bool Trace::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void Trace::Record(const std::string& json) {
  if (!file_) return;
  std::fputs(json.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void Trace::FormEvent(const char* event, const Form& form) {
  Record(std::string("{\"event\":\"") + event + "\",\"form\":" + JsonString(form.Name()) + "}");
}

void Trace::Clipboard(const Text& text) { Record("{\"event\":\"clipboard\",\"text\":" + JsonString(text) + "}"); }

void Trace::Launch(const Text& command, std::uint32_t showCommand) {
  Record("{\"event\":\"launch\",\"command\":" + JsonString(command) + ",\"show\":" + std::to_string(showCommand) + "}");
}

void Trace::Popup(const Form& form, const Menu& menu) {
  JsonWriter w;
  w.Open('{');
  w.Key("event");
  w.Raw("\"popup\"");
  w.Key("form");
  w.Raw(JsonString(form.Name()));
  w.Key("menu");
  w.Raw(JsonString(menu.FullName()));
  std::vector<Text> items;
  for (Menu* m : menu.Items()) items.push_back(m->Caption());
  w.Texts("items", items);
  w.Close('}');
  Record(w.out);
}

void Trace::Dump(bool last) {
  if (!file_) return;  // no trace: the dump of a large list is not built for nothing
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

void Trace::MessageBox(const Text& title, const Text& prompt, int style, int answer, bool answered) {
  Record("{\"event\":\"msgbox\",\"title\":" + JsonString(title) + ",\"text\":" + JsonString(prompt) +
         ",\"style\":" + std::to_string(style) + ",\"answer\":" + std::to_string(answer) +
         ",\"answered\":" + (answered ? "true" : "false") + "}");
}

void Trace::Input(const Text& prompt, const Text& title, bool answered) {
  Record("{\"event\":\"input\",\"prompt\":" + JsonString(prompt) + ",\"title\":" + JsonString(title) +
         ",\"answered\":" + (answered ? "true" : "false") + "}");
}

void Trace::Dialog(const char* kind, const Text& title, const Text& filter, const Text& result) {
  Record(std::string("{\"event\":\"dialog\",\"kind\":\"") + kind + "\",\"title\":" + JsonString(title) +
         ",\"filter\":" + JsonString(filter) + ",\"result\":" + JsonString(result) + "}");
}

void Trace::Action(int line, const std::string& verb, const std::string& target) {
  Record("{\"event\":\"action\",\"line\":" + std::to_string(line) + ",\"action\":" + JsonString(verb) +
         ",\"target\":" + JsonString(target) + "}");
}

void Trace::Ignored(int line, const std::string& text, const std::string& why) {
  Record("{\"event\":\"ignored\",\"line\":" + std::to_string(line) + ",\"text\":" + JsonString(text) +
         ",\"reason\":" + JsonString(why) + "}");
}

void Trace::ScriptError(int line, const std::string& text, const std::string& why) {
  Record("{\"event\":\"script-error\",\"line\":" + std::to_string(line) + ",\"text\":" + JsonString(text) +
         ",\"reason\":" + JsonString(why) + "}");
}

void Trace::End(std::uint32_t code) { Record("{\"event\":\"end\",\"code\":" + std::to_string(code) + "}"); }

void Trace::Shot(const Form& form, const std::string& file, bool written) {
  Record("{\"event\":\"shot\",\"form\":" + JsonString(form.Name()) + ",\"file\":" + JsonString(file) +
         ",\"written\":" + (written ? "true" : "false") + "}");
}

}  // namespace ui::headless
