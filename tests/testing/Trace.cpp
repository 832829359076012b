#include "tests/testing/Trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace testing_support {

namespace {

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}
  bool Parse(Json& out) {
    bool ok = Value(out);
    Blanks();
    return ok && p_ == s_.size();
  }

 private:
  void Blanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n')) ++p_;
  }
  bool Literal(const char* word) {
    std::string w(word);
    if (s_.compare(p_, w.size(), w) != 0) return false;
    p_ += w.size();
    return true;
  }
  static void PutUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool Hex4(unsigned& code) {
    if (p_ + 4 > s_.size()) return false;
    code = static_cast<unsigned>(std::stoul(s_.substr(p_, 4), nullptr, 16));
    p_ += 4;
    return true;
  }
  bool StringValue(std::string& out) {
    if (s_[p_] != '"') return false;
    ++p_;
    while (p_ < s_.size() && s_[p_] != '"') {
      char c = s_[p_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= s_.size()) return false;
      char e = s_[p_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00 && s_.compare(p_, 2, "\\u") == 0) {
            p_ += 2;
            unsigned low = 0;
            if (!Hex4(low)) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          PutUtf8(out, code);
          break;
        }
        default: out += e;
      }
    }
    if (p_ >= s_.size()) return false;
    ++p_;
    return true;
  }
  bool Value(Json& out) {
    Blanks();
    if (p_ >= s_.size()) return false;
    char c = s_[p_];
    if (c == '{') {
      out.kind = Json::Object;
      ++p_;
      Blanks();
      if (p_ < s_.size() && s_[p_] == '}') return ++p_, true;
      while (true) {
        Blanks();
        std::string name;
        if (p_ >= s_.size() || !StringValue(name)) return false;
        Blanks();
        if (p_ >= s_.size() || s_[p_] != ':') return false;
        ++p_;
        if (!Value(out.fields[name])) return false;
        Blanks();
        if (p_ < s_.size() && s_[p_] == ',') { ++p_; continue; }
        if (p_ < s_.size() && s_[p_] == '}') return ++p_, true;
        return false;
      }
    }
    if (c == '[') {
      out.kind = Json::Array;
      ++p_;
      Blanks();
      if (p_ < s_.size() && s_[p_] == ']') return ++p_, true;
      while (true) {
        out.items.emplace_back();
        if (!Value(out.items.back())) return false;
        Blanks();
        if (p_ < s_.size() && s_[p_] == ',') { ++p_; continue; }
        if (p_ < s_.size() && s_[p_] == ']') return ++p_, true;
        return false;
      }
    }
    if (c == '"') {
      out.kind = Json::String;
      return StringValue(out.text);
    }
    if (Literal("true")) { out.kind = Json::Bool; out.boolean = true; return true; }
    if (Literal("false")) { out.kind = Json::Bool; return true; }
    if (Literal("null")) return true;
    std::size_t used = 0;
    try {
      out.number = std::stod(s_.substr(p_), &used);
    } catch (...) {
      return false;
    }
    out.kind = Json::Number;
    p_ += used;
    return true;
  }

  const std::string& s_;
  std::size_t p_ = 0;
};

}  // namespace

bool ParseJson(const std::string& text, Json& out) {
  JsonReader reader(text);
  return reader.Parse(out);
}

std::vector<Json> ReadTrace(const std::string& path) {
  std::vector<Json> records;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    Json record;
    JsonReader reader(line);
    if (reader.Parse(record)) records.push_back(std::move(record));
    else ADD_FAILURE() << "unreadable trace line: " << line;
  }
  return records;
}

bool FieldIs::Matches(const Json& record) const {
  if (!record.Has(name)) return false;
  const Json& value = record[name];
  if (value.kind != kind) return false;
  switch (kind) {
    case Json::String: return value.text == text;
    case Json::Number: return value.number == number;
    case Json::Bool: return value.boolean == flag;
    default: return false;
  }
}

std::vector<const Json*> Select(const std::vector<Json>& records, std::initializer_list<FieldIs> fields) {
  std::vector<const Json*> found;
  for (const Json& record : records) {
    bool all = true;
    for (const FieldIs& field : fields) all = all && field.Matches(record);
    if (all) found.push_back(&record);
  }
  return found;
}

}  // namespace testing_support
