#include "platform/ui/headless/dump.h"

#include <string>
#include <vector>

#include "platform/ui/backend.h"

namespace ui::headless {

namespace {

// A state as indented "name: value" lines.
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

}  // namespace

void WriteReadableDump(std::ostream& out) {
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
  out << w.out;
  out.flush();
}

}  // namespace ui::headless
