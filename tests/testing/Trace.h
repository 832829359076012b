// The headless backend's trace, read as what it is: one JSON object a line, parsed,
// so a test compares fields and values, never fragments of the text.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A parsed JSON value, just enough for trace records. Strings are UTF-8.
struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  const Json& operator[](const std::string& name) const {
    static const Json none;
    auto it = fields.find(name);
    return it == fields.end() ? none : it->second;
  }
  const Json& operator[](std::size_t index) const {
    static const Json none;
    return index < items.size() ? items[index] : none;
  }
  bool Has(const std::string& name) const { return fields.count(name) != 0; }
  std::size_t size() const { return kind == Array ? items.size() : fields.size(); }
  long long Int() const { return static_cast<long long>(number); }
};

// Parses one JSON text; false when it is not one whole value.
bool ParseJson(const std::string& text, Json& out);

// The records of a trace file, in order; a line that does not parse is a test
// failure and left out.
std::vector<Json> ReadTrace(const std::string& path);

// A field of a record and the value it must have: a text, a number or a flag.
struct FieldIs {
  FieldIs(std::string field, const char* value) : name(std::move(field)), kind(Json::String), text(value) {}
  FieldIs(std::string field, std::string value) : name(std::move(field)), kind(Json::String), text(std::move(value)) {}
  FieldIs(std::string field, int value) : name(std::move(field)), kind(Json::Number), number(value) {}
  FieldIs(std::string field, bool value) : name(std::move(field)), kind(Json::Bool), flag(value) {}
  bool Matches(const Json& record) const;
  std::string name;
  Json::Kind kind;
  std::string text;
  double number = 0;
  bool flag = false;
};
// The records whose fields all have the given values.
std::vector<const Json*> Select(const std::vector<Json>& records, std::initializer_list<FieldIs> fields);

}  // namespace testing_support
