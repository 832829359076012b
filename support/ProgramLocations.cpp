// App Paths entries and opening a file as a program or with its class's program.
#include "support/ProgramLocations.h"

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/DiskSpace.h"
#include "support/PathText.h"
#include "support/Registry.h"

namespace {

const Text kAppPaths = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

bool EndsWith(const Text& text, TextView tail) {
  return text.size() >= tail.size() && TextView(text).substr(text.size() - tail.size()) == tail;
}

bool EndsWithIgnoringCase(const Text& text, TextView tail) {
  return text.size() >= tail.size() && vb::EqualsText(TextView(text).substr(text.size() - tail.size()), tail);
}

}  // namespace

void NormalizeExeName(Text& name) {
  CutAfterLast(name, u".exe");
  CutAfterLast(name, u".com");
  if (!name.empty() && !EndsWithIgnoringCase(name, u".exe") && !EndsWithIgnoringCase(name, u".com")) name += u".exe";
}

Text GetAppPath(const Text& name) {
  Text program = name;
  NormalizeExeName(program);
  Text path = GetRegValue(win::HKEY_LOCAL_MACHINE, kAppPaths + FileNameOf(program), Text());
  return ReplaceAll(path, u"%SystemRoot%", GetEnvironmentInfo().WinDir);
}

void SetAppPath(const Text& name, const Text& path) {
  Text program = name;
  NormalizeExeName(program);
  SetRegValue(win::HKEY_LOCAL_MACHINE, kAppPaths + program, Text(), path, 0);
}

void RunFile(const Text& path) {
  if (!win::PathFileExistsA(path)) return;
  if (EndsWith(path, u".exe") || EndsWith(path, u".com")) {
    vb::Shell(QuotePath(path), vb::vbNormalFocus);
    return;
  }
  if (path.find(u'.') == Text::npos) return;
  // The extension is the last three characters, whatever the dot's place.
  Text extension = path.size() >= 3 ? path.substr(path.size() - 3) : path;
  Text fileClass = GetRegValue(win::HKEY_CLASSES_ROOT, u"." + extension, Text());
  Text command = StripQuotes(GetRegValue(win::HKEY_CLASSES_ROOT, fileClass + u"\\Shell\\Open\\Command", Text()));
  std::size_t at = vb::InStr(1, command, u".exe", true);
  Text found = u".exe";
  if (at == 0) {
    at = vb::InStr(1, command, u".com", true);
    found = u".com";
  }
  if (at == 0) return;
  command.resize(at - 1 + found.size());
  if (command.find(u"%SystemRoot%") != Text::npos) {
    // "%SystemRoot%\system32" is 21 characters.
    command = GetSystemDir() + (command.size() > 21 ? command.substr(21) : Text());
  }
  vb::Shell(QuotePath(command) + u" " + QuotePath(path), vb::vbNormalFocus);
}
