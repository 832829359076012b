#include "platform/ui/headless/script.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>

#include "platform/ui/forms.h"

namespace ui::headless {

namespace {

constexpr Verb kVerbs[] = {
    {"answer", VerbId::Answer, VerbTime::Start, VerbWords::Any},
    {"wait", VerbId::Wait, VerbTime::Idle, VerbWords::Any},
    {"sleep", VerbId::Sleep, VerbTime::Idle, VerbWords::Any},
    {"await", VerbId::Await, VerbTime::Idle, VerbWords::Any},
    {"dump", VerbId::Dump, VerbTime::Idle, VerbWords::Any},
    {"click", VerbId::Click, VerbTime::Input, VerbWords::AfterControl},
    {"dblclick", VerbId::DblClick, VerbTime::Input, VerbWords::None},
    {"set", VerbId::Set, VerbTime::Input, VerbWords::Any},
    {"check", VerbId::Check, VerbTime::Input, VerbWords::Any},
    {"tick", VerbId::Tick, VerbTime::Input, VerbWords::Any},
    {"select", VerbId::Select, VerbTime::Input, VerbWords::Any},
    {"key", VerbId::Key, VerbTime::Input, VerbWords::Any},
    {"mouse", VerbId::Mouse, VerbTime::Input, VerbWords::Any},
    {"menu", VerbId::Menu, VerbTime::Input, VerbWords::None},
    {"close", VerbId::Close, VerbTime::Input, VerbWords::None},
    {"shot", VerbId::Shot, VerbTime::Input, VerbWords::Any},
};

}  // namespace

const Verb* FindVerb(const std::string& name) {
  for (const Verb& verb : kVerbs)
    if (name == verb.name) return &verb;
  return nullptr;
}

bool ReadScript(const StartOptions& options, Script& script) {
  bool ok = true;
  if (options.scriptLines) {
    script.lines = *options.scriptLines;
    script.scripted = true;
  } else if (!options.scriptFile.empty()) {
    script.scripted = true;
    std::ifstream in(options.scriptFile, std::ios::binary);
    // A folder opens like a file but reads as nothing: it is no script either.
    std::error_code ec;
    if (!in || std::filesystem::is_directory(options.scriptFile, ec)) {
      std::cerr << "ZEMFO_UI_SCRIPT: cannot read " << options.scriptFile << "\n";
      ok = false;
    }
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      script.lines.push_back(line);
    }
  }
  for (std::size_t i = 0; i < script.lines.size(); ++i) {
    std::string rest = script.lines[i];
    const Verb* verb = FindVerb(Word(rest));
    if (verb == nullptr || verb->time != VerbTime::Start) continue;
    Answer a;
    a.line = static_cast<int>(i) + 1;
    a.kind = Word(rest);
    a.value = rest;
    a.empty = Trim(rest).empty();
    if (a.kind == "msgbox" || a.kind == "open" || a.kind == "save" || a.kind == "folder") a.value = Trim(rest);
    script.answers.push_back(a);
  }
  return ok;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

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
  errno = 0;
  value = std::strtoll(s.c_str(), &end, 10);
  return end && *end == '\0' && errno != ERANGE && value >= std::numeric_limits<int>::min() &&
         value <= std::numeric_limits<int>::max();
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

}  // namespace ui::headless
