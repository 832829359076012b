// REGEDIT4 text: a key tree written out for inspection and read back for seeding
// a prefix, through the registry calls themselves.
#include <cstdio>
#include <vector>

#include "platform/registry/admin.h"
#include "platform/registry.h"

namespace {

using win::DWORD;
using win::HKEY;

constexpr DWORD kLongName = 16384;

struct Value {
  Text name;
  DWORD type = 0;
  std::string data;
};

// The key's values in order, each whole.
std::vector<Value> ValuesOf(HKEY key) {
  std::vector<Value> out;
  std::vector<char16_t> name(kLongName);
  for (DWORD index = 0;; ++index) {
    DWORD nameSize = kLongName, type = 0, dataSize = 0;
    if (win::RegEnumValueA(key, index, name.data(), &nameSize, nullptr, &type, nullptr, &dataSize) !=
        win::ERROR_SUCCESS)
      break;
    Value v;
    v.name.assign(name.data(), nameSize);
    v.type = type;
    v.data.assign(dataSize, '\0');
    nameSize = kLongName;
    if (win::RegEnumValueA(key, index, name.data(), &nameSize, nullptr, &type,
                           reinterpret_cast<unsigned char*>(v.data.data()), &dataSize) != win::ERROR_SUCCESS)
      break;
    v.data.resize(dataSize);
    out.push_back(std::move(v));
  }
  return out;
}

std::vector<Text> SubkeysOf(HKEY key) {
  std::vector<Text> out;
  char16_t name[256];
  for (DWORD index = 0; win::RegEnumKeyA(key, index, name, 256) == win::ERROR_SUCCESS; ++index) out.push_back(name);
  return out;
}

class Writer {
 public:
  explicit Writer(bool utf8) : utf8_(utf8) {}
  void Line(const Text& text) {
    out += utf8_ ? cp::ToUtf8(text) : cp::ToAnsi(text);
    out += "\r\n";
  }
  // Bytes that stand for ANSI characters (string data).
  Text FromBytes(std::string_view bytes) const { return cp::FromAnsi(bytes); }
  std::string out;

 private:
  bool utf8_;
};

Text Quoted(const Text& text) {
  Text q = u"\"";
  for (char16_t ch : text) {
    if (ch == u'\\' || ch == u'"') q.push_back(u'\\');
    q.push_back(ch);
  }
  q.push_back(u'"');
  return q;
}

bool StringForm(const Value& v) {
  if (v.type != win::REG_SZ || v.data.empty() || v.data.back() != '\0') return false;
  for (std::size_t i = 0; i + 1 < v.data.size(); ++i)
    if (v.data[i] == '\0' || v.data[i] == '\r' || v.data[i] == '\n') return false;
  return true;
}

// name=hex(type):.. wrapped as regedit wraps it, continuation lines indented.
void HexLines(Writer& w, const Text& head, const std::string& bytes) {
  Text line = head;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
    line += cp::Ascii(buf);
    if (i + 1 < bytes.size()) {
      line += u",";
      if (line.size() > 76) {
        w.Line(line + u"\\");
        line = u"  ";
      }
    }
  }
  w.Line(line);
}

void ExportKey(Writer& w, HKEY key, const Text& fullName) {
  w.Line(u"[" + fullName + u"]");
  for (const Value& v : ValuesOf(key)) {
    Text head = (v.name.empty() ? Text(u"@") : Quoted(v.name)) + u"=";
    if (StringForm(v)) {
      w.Line(head + Quoted(w.FromBytes(std::string_view(v.data).substr(0, v.data.size() - 1))));
    } else if (v.type == win::REG_DWORD && v.data.size() == 4) {
      std::uint32_t n = 0;
      for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
      char buf[16];
      std::snprintf(buf, sizeof buf, "dword:%08x", n);
      w.Line(head + cp::Ascii(buf));
    } else if (v.type == win::REG_BINARY) {
      HexLines(w, head + u"hex:", v.data);
    } else {
      char buf[24];
      std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
      HexLines(w, head + cp::Ascii(buf), v.data);
    }
  }
  w.Line(Text());
  for (const Text& sub : SubkeysOf(key)) {
    HKEY child = 0;
    if (win::RegOpenKeyA(key, sub, &child) != win::ERROR_SUCCESS) continue;
    ExportKey(w, child, fullName + u"\\" + sub);
    win::RegCloseKey(child);
  }
}

// "ROOT\path" split into its root and path.
bool SplitKeyName(const Text& full, HKEY& root, Text& path) {
  std::size_t slash = full.find(u'\\');
  auto r = host::RegistryRootFromName(full.substr(0, slash));
  if (!r) return false;
  root = *r;
  path = slash == Text::npos ? Text() : full.substr(slash + 1);
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  return true;
}

// UTF-16 with its byte-order mark, UTF-8 with its mark or when the caller says so,
// else the Windows code page, as regedit reads REGEDIT4.
Text Decode(std::string_view bytes, bool utf8) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    Text t;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      t.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return t;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return cp::FromUtf8(bytes.substr(3));
  if (utf8) return cp::FromUtf8(bytes);
  return cp::FromAnsi(bytes);
}

Text TrimBlanks(const Text& t) {
  std::size_t a = t.find_first_not_of(u" \t\r");
  if (a == Text::npos) return Text();
  std::size_t b = t.find_last_not_of(u" \t\r");
  return t.substr(a, b - a + 1);
}

// A quoted text at pos (pos on the opening quote); pos ends after the closing one.
bool ParseQuoted(const Text& line, std::size_t& pos, Text& out) {
  if (pos >= line.size() || line[pos] != u'"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    char16_t ch = line[pos];
    if (ch == u'\\' && pos + 1 < line.size()) {
      out.push_back(line[++pos]);
    } else if (ch == u'"') {
      ++pos;
      return true;
    } else {
      out.push_back(ch);
    }
  }
  return false;
}

bool ParseHex(TextView list, std::string& bytes) {
  bytes.clear();
  std::string digits;
  auto flush = [&]() -> bool {
    if (digits.empty()) return true;
    if (digits.size() > 2) return false;
    bytes.push_back(static_cast<char>(std::stoul(digits, nullptr, 16)));
    digits.clear();
    return true;
  };
  for (char16_t ch : list) {
    if (ch == u',') {
      if (digits.empty() || !flush()) return false;
    } else if ((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F')) {
      digits.push_back(static_cast<char>(ch));
    } else if (ch != u' ' && ch != u'\t' && ch != u'\\') {
      return false;
    }
  }
  return flush();
}

void DeleteTree(HKEY parent, const Text& sub) {
  HKEY key = 0;
  if (win::RegOpenKeyA(parent, sub, &key) != win::ERROR_SUCCESS) return;
  char16_t name[256];
  Text last;
  while (win::RegEnumKeyA(key, 0, name, 256) == win::ERROR_SUCCESS) {
    if (last == name) break;  // could not be deleted
    last = name;
    DeleteTree(key, name);
  }
  win::RegCloseKey(key);
  win::RegDeleteKeyA(parent, sub);
}

std::string LineError(std::size_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// The text's lines, each trimmed, a hex value's "\" continuation lines joined to
// it; numbers holds each line's number in the text.
void SplitLines(const Text& all, std::vector<Text>& lines, std::vector<std::size_t>& numbers) {
  std::size_t start = 0, number = 0;
  bool joining = false;
  while (start <= all.size()) {
    std::size_t end = all.find(u'\n', start);
    if (end == Text::npos) end = all.size();
    Text line = TrimBlanks(all.substr(start, end - start));
    start = end + 1;
    ++number;
    if (joining) {
      lines.back() += line;
    } else {
      lines.push_back(line);
      numbers.push_back(number);
    }
    joining = !lines.back().empty() && lines.back().back() == u'\\' && lines.back().find(u"=hex") != Text::npos;
    if (joining) lines.back().pop_back();
  }
}

// One change the text asks for, with the line that asks it.
struct RegStep {
  enum class Kind { OpenKey, DeleteKey, DeleteValue, SetValue };
  Kind kind = Kind::OpenKey;
  std::size_t line = 0;
  HKEY root = 0;  // the key steps: the key, and its name as written
  Text path;
  Text keyName;
  Text name;  // the value steps
  DWORD type = win::REG_SZ;
  std::string data;
};

// The text read into its steps. A fault ends the reading: steps holds what came
// before it and error says what is wrong (empty when the whole text was read).
struct RegText {
  bool header = false;  // begins with REGEDIT4 (or the version 5 line)
  std::vector<RegStep> steps;
  std::string error;
};

// A key line ("[ROOT\path]" or "[-ROOT\path]") into its step.
bool ParseKeyLine(const Text& line, std::size_t n, RegStep& step, std::string& error) {
  if (line.back() != u']') {
    error = LineError(n, "a key line must end with ]");
    return false;
  }
  bool remove = line.size() > 1 && line[1] == u'-';
  step.kind = remove ? RegStep::Kind::DeleteKey : RegStep::Kind::OpenKey;
  step.keyName = line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2));
  if (!SplitKeyName(step.keyName, step.root, step.path)) {
    error = LineError(n, "unknown root in " + cp::ToUtf8(step.keyName));
    return false;
  }
  return true;
}

// The data of a value line after its "=": a string, dword:, hex: or hex(type):, or
// "-" to delete the value.
bool ParseValueData(const Text& rest, std::size_t n, RegStep& step, std::string& error) {
  if (rest == u"-") {
    step.kind = RegStep::Kind::DeleteValue;
    return true;
  }
  step.kind = RegStep::Kind::SetValue;
  std::string& data = step.data;
  if (!rest.empty() && rest[0] == u'"') {
    std::size_t p = 0;
    Text value;
    if (!ParseQuoted(rest, p, value) || p != rest.size()) {
      error = LineError(n, "unterminated string");
      return false;
    }
    data = cp::ToAnsi(value);
    data.push_back('\0');
    return true;
  }
  if (rest.rfind(u"dword:", 0) == 0) {
    std::string digits = cp::ToUtf8(rest.substr(6));
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      error = LineError(n, "bad dword");
      return false;
    }
    std::uint32_t v = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    step.type = win::REG_DWORD;
    for (int k = 0; k < 4; ++k) data.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    return true;
  }
  if (rest.rfind(u"hex", 0) == 0) {
    std::size_t colon = rest.find(u':');
    if (colon == Text::npos) {
      error = LineError(n, "bad hex value");
      return false;
    }
    Text kind = rest.substr(3, colon - 3);
    step.type = win::REG_BINARY;
    if (!kind.empty()) {
      std::string t = cp::ToUtf8(kind);
      if (t.size() < 3 || t.front() != '(' || t.back() != ')' ||
          t.substr(1, t.size() - 2).find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || t.size() > 10) {
        error = LineError(n, "bad hex type");
        return false;
      }
      step.type = static_cast<DWORD>(std::stoul(t.substr(1, t.size() - 2), nullptr, 16));
    }
    if (!ParseHex(TextView(rest).substr(colon + 1), data)) {
      error = LineError(n, "bad hex bytes");
      return false;
    }
    return true;
  }
  error = LineError(n, "unknown value form");
  return false;
}

// A value line ("name"=... or @=...) into its step.
bool ParseValueLine(const Text& line, std::size_t n, RegStep& step, std::string& error) {
  std::size_t pos = 0;
  if (line[0] == u'@') {
    pos = 1;
  } else if (!ParseQuoted(line, pos, step.name)) {
    error = LineError(n, "a value name must be quoted");
    return false;
  }
  while (pos < line.size() && line[pos] == u' ') ++pos;
  if (pos >= line.size() || line[pos] != u'=') {
    error = LineError(n, "= expected after the value name");
    return false;
  }
  return ParseValueData(TrimBlanks(line.substr(pos + 1)), n, step, error);
}

// The parse stage: the text into its steps, without a look at the registry.
RegText ParseRegText(const Text& all) {
  RegText text;
  std::vector<Text> lines;
  std::vector<std::size_t> numbers;
  SplitLines(all, lines, numbers);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].empty()) ++i;
  if (i == lines.size() || (lines[i] != u"REGEDIT4" && lines[i] != u"Windows Registry Editor Version 5.00")) {
    text.error = "the text does not begin with REGEDIT4";
    return text;
  }
  text.header = true;
  bool inKey = false;  // values may follow: the last key line opens a key
  for (++i; i < lines.size(); ++i) {
    const Text& line = lines[i];
    const std::size_t n = numbers[i];
    if (line.empty() || line[0] == u';') continue;
    RegStep step;
    step.line = n;
    if (line[0] == u'[') {
      inKey = false;
      if (!ParseKeyLine(line, n, step, text.error)) return text;
      inKey = step.kind == RegStep::Kind::OpenKey;
    } else if (!inKey) {
      text.error = LineError(n, "a value outside any key");
      return text;
    } else if (!ParseValueLine(line, n, step, text.error)) {
      return text;
    }
    text.steps.push_back(std::move(step));
  }
  return text;
}

// Closes the key it holds when it goes.
struct OpenKey {
  HKEY key = 0;
  void Close() {
    if (key) win::RegCloseKey(key);
    key = 0;
  }
  ~OpenKey() { Close(); }
};

// The apply stage: the steps in order, stopping at the first the registry refuses.
bool ApplyRegSteps(const std::vector<RegStep>& steps, std::string& error) {
  OpenKey current;
  for (const RegStep& step : steps) {
    switch (step.kind) {
      case RegStep::Kind::DeleteKey: {
        current.Close();
        if (step.path.empty()) continue;
        DeleteTree(step.root, step.path);
        // A refused deletion is no success: the tree would stay behind unseen.
        HKEY left = 0;
        if (win::RegOpenKeyA(step.root, step.path, &left) == win::ERROR_SUCCESS) {
          win::RegCloseKey(left);
          error = LineError(step.line, "key " + cp::ToUtf8(step.keyName) + " cannot be deleted");
          return false;
        }
        continue;
      }
      case RegStep::Kind::OpenKey:
        current.Close();
        if (win::LONG rc = win::RegCreateKeyA(step.root, step.path, &current.key)) {
          current.key = 0;
          error = LineError(step.line, "key " + cp::ToUtf8(step.keyName) + " cannot be written (error " +
                                           std::to_string(rc) + ")");
          return false;
        }
        continue;
      case RegStep::Kind::DeleteValue: win::RegDeleteValueA(current.key, step.name); continue;
      case RegStep::Kind::SetValue:
        if (win::LONG rc = win::RegSetValueExA(current.key, step.name, 0, step.type, step.data.data(),
                                               static_cast<DWORD>(step.data.size()))) {
          error = LineError(step.line, "value cannot be written (error " + std::to_string(rc) + ")");
          return false;
        }
        continue;
    }
  }
  return true;
}

}  // namespace

namespace host {

bool ExportRegistry(const Text& keyName, std::string& text, bool utf8) {
  HKEY root = 0;
  Text path;
  if (!SplitKeyName(keyName, root, path)) return false;
  RegistryTransaction snapshot(false);
  HKEY key = 0;
  if (win::RegOpenKeyA(root, path, &key) != win::ERROR_SUCCESS) return false;
  // The section names show the keys' own spelling, whatever case was asked for.
  Text full = RegistryRootName(root);
  HKEY walk = root;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == Text::npos) end = path.size();
    Text part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    for (const Text& sub : SubkeysOf(walk))
      if (vb::EqualsText(sub, cp::ThroughAnsi(part))) part = sub;
    HKEY next = 0;
    if (win::RegOpenKeyA(walk, part, &next) != win::ERROR_SUCCESS) break;
    if (walk != root) win::RegCloseKey(walk);
    walk = next;
    full += u"\\" + part;
  }
  if (walk != root) win::RegCloseKey(walk);
  Writer w(utf8);
  w.Line(u"REGEDIT4");
  w.Line(Text());
  ExportKey(w, key, full);
  win::RegCloseKey(key);
  text = std::move(w.out);
  return true;
}

bool ImportRegistry(std::string_view bytes, std::string& error, bool utf8) {
  RegText text = ParseRegText(Decode(bytes, utf8));
  if (!text.header) {
    error = std::move(text.error);
    return false;
  }
  RegistryTransaction group(true);
  // The steps read before a fault are applied first: a change the registry refuses
  // there is the error told, as a line-by-line import meets it first.
  if (!ApplyRegSteps(text.steps, error)) return false;
  if (!text.error.empty()) {
    error = std::move(text.error);
    return false;
  }
  if (!group.Commit()) {
    error = "the registry refused the changes";
    return false;
  }
  return true;
}

}  // namespace host
