// Helpers of the checksum windows' end-to-end runs: a throw-away machine with a data
// folder, and a reader for the headless run's trace (one JSON object a line).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testing/RunProgram.h"

namespace checksums_e2e {

// A parsed JSON value, just enough for trace records.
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

inline std::vector<Json> ReadTrace(const std::string& path) {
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

}  // namespace checksums_e2e

namespace checksums_e2e {

// The program's form of a host path: drive Z: is the host root.
inline std::string WinPath(const std::filesystem::path& hostPath) {
  std::string path = "Z:" + hostPath.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One run of Zemfo.exe on a throw-away machine: its script, trace and results.
class ChecksumRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemfo-e2e-checksums-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "data";
    std::filesystem::create_directories(data_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Runs the program with the one argument text and the script lines; the trace's
  // records are in trace_ afterwards.
  zemfo_test::RunResult Run(const std::string& arguments, const std::vector<std::string>& script) {
    std::filesystem::path scriptPath = root_ / "script.txt";
    std::filesystem::path tracePath = root_ / "trace.jsonl";
    std::string lines;
    for (const std::string& line : script) lines += line + "\n";
    WriteBytes(scriptPath, lines);
    std::filesystem::remove(tracePath);
    zemfo_test::ZemfoRun run;
    run.root = root_.string();
    run.arguments = {arguments};
    run.script = scriptPath.string();
    run.trace = tracePath.string();
    run.workingDirectory = root_.string();
    run.timeoutSeconds = 60;
    zemfo_test::RunResult result = zemfo_test::RunZemfo(run);
    trace_ = ReadTrace(tracePath.string());
    return result;
  }

  std::vector<const Json*> Events(const std::string& kind) const {
    std::vector<const Json*> found;
    for (const Json& record : trace_)
      if (record["event"].text == kind) found.push_back(&record);
    return found;
  }
  // Dumps the script asked for; the toolkit's own dump at the end is left out.
  std::vector<const Json*> ScriptDumps() const {
    std::vector<const Json*> dumps;
    for (const Json* dump : Events("dump"))
      if (!(*dump)["last"].boolean) dumps.push_back(dump);
    return dumps;
  }
  // The form of that name in the n-th dump of the script (counted from 0), or in
  // the very last dump of the run for -1.
  const Json* DumpedForm(const std::string& name, int n = -1) const {
    std::vector<const Json*> dumps = n < 0 ? Events("dump") : ScriptDumps();
    if (dumps.empty()) return nullptr;
    std::size_t index = n < 0 ? dumps.size() - 1 : static_cast<std::size_t>(n);
    if (index >= dumps.size()) return nullptr;
    for (const Json& form : (*dumps[index])["forms"].items)
      if (form["name"].text == name) return &form;
    return nullptr;
  }
  // The exit code of the "end" record, -1 when there is none.
  long long EndCode() const {
    std::vector<const Json*> ends = Events("end");
    return ends.empty() ? -1 : ends.back()->operator[]("code").Int();
  }

  std::filesystem::path root_;
  std::filesystem::path data_;
  std::vector<Json> trace_;
};

}  // namespace checksums_e2e

#include "support/Checksums.h"

namespace checksums_e2e {

// Checksums by their definition, over file bytes that are plain ASCII: the whole
// text, and the fingerprint of head, the block before the last byte and the length.
inline std::int32_t AsciiTextCrc(const std::string& bytes) {
  InitCRCTable();
  return TextCRC(Text(bytes.begin(), bytes.end()));
}
inline std::int32_t AsciiFastCrc(const std::string& bytes) {
  if (bytes.size() <= 512) return AsciiTextCrc(bytes);
  std::string fingerprint = bytes.substr(0, 512) + bytes.substr(bytes.size() - 513, 512) + " " +
                            std::to_string(bytes.size());
  return AsciiTextCrc(fingerprint);
}
// A short ASCII content whose checksum has the wanted sign.
inline std::string ContentWithSign(bool negative, const std::string& seed) {
  for (int i = 0;; ++i) {
    std::string content = seed + std::to_string(i);
    std::int32_t crc = AsciiTextCrc(content);
    if (crc != 0 && (crc < 0) == negative) return content;
  }
}
// A run of ASCII bytes of the given length that differs from position to position.
inline std::string AsciiBytes(std::size_t length, int seed) {
  std::string bytes(length, 'a');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
  return bytes;
}

inline const std::string kAppTitle = "Grelk's Zemfo  v 0.9.8.3 JQ";

}  // namespace checksums_e2e
