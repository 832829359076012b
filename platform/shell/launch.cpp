// Starting programs from a Windows command line: the program found as
// CreateProcess finds it, mapped to the host and started with posix_spawn (never
// through a shell), not waited for unless asked.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/fs.h"
#include "platform/host/process.h"
#include "platform/kernel/machine.h"
#include "platform/shell.h"
#include "platform/ui/toolkit.h"

namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

bool HasFolder(const Text& name) { return name.find_first_of(u"\\/:") != Text::npos; }

bool HasExtension(const Text& name) {
  std::size_t slash = name.find_last_of(u"\\/:");
  std::size_t dot = name.find_last_of(u'.');
  return dot != Text::npos && (slash == Text::npos || dot > slash);
}

bool EndsWithIgnoringCase(const Text& text, TextView tail) {
  return text.size() >= tail.size() && vb::EqualsText(TextView(text).substr(text.size() - tail.size()), tail);
}

Text Join(const Text& folder, const Text& name) {
  if (folder.empty()) return name;
  if (folder.back() == u'\\' || folder.back() == u'/') return folder + name;
  return folder + u"\\" + name;
}

bool IsFile(const Text& path) {
  win::DWORD a = win::GetFileAttributesA(path);
  return a != win::INVALID_FILE_ATTRIBUTES && !(a & win::FILE_ATTRIBUTE_DIRECTORY);
}

// The program path a name stands for, or empty: ".exe" added to a name without
// extension; a name without folder looked for in the current folder, the system
// folder, the Windows folder and the folders of PATH.
Text FindProgram(const Text& name, const Text& currentDir) {
  if (name.empty()) return Text();
  Text file = HasExtension(name) ? name : name + u".exe";
  if (HasFolder(file)) {
    bool relative = !(file.size() >= 2 && file[1] == u':') && file[0] != u'\\' && file[0] != u'/';
    Text path = relative && !currentDir.empty() ? Join(currentDir, file) : file;
    return IsFile(path) ? path : Text();
  }
  std::vector<Text> folders;
  folders.push_back(currentDir.empty() ? win::GetCurrentDirectoryA() : currentDir);
  Text system, windows;
  if (win::GetSystemDirectoryA(system)) folders.push_back(system);
  if (win::GetWindowsDirectoryA(windows)) folders.push_back(windows);
  if (auto path = win::GetEnvironmentVariableA(u"PATH")) {
    std::size_t start = 0;
    while (start <= path->size()) {
      std::size_t end = path->find(u';', start);
      if (end == Text::npos) end = path->size();
      if (end > start) folders.push_back(path->substr(start, end - start));
      start = end + 1;
    }
  }
  for (const Text& folder : folders) {
    Text candidate = Join(folder, file);
    if (IsFile(candidate)) return candidate;
  }
  return Text();
}

// CreateProcess's reading of the program: up to the closing quote of a quoted
// name; an unquoted one is tried at each blank, the shortest name that exists
// winning, the first word otherwise.
Text ProgramOf(const Text& commandLine, const Text& currentDir, std::size_t& end) {
  std::size_t i = 0;
  while (i < commandLine.size() && Blank(commandLine[i])) ++i;
  if (i < commandLine.size() && commandLine[i] == u'"') {
    std::size_t close = commandLine.find(u'"', i + 1);
    end = close == Text::npos ? commandLine.size() : close + 1;
    return commandLine.substr(i + 1, (close == Text::npos ? commandLine.size() : close) - i - 1);
  }
  std::size_t firstEnd = Text::npos;
  for (std::size_t k = i; k <= commandLine.size(); ++k) {
    if (k < commandLine.size() && !Blank(commandLine[k])) continue;
    if (firstEnd == Text::npos) firstEnd = k;
    Text candidate = commandLine.substr(i, k - i);
    if (!candidate.empty() && !FindProgram(candidate, currentDir).empty()) {
      end = k;
      return candidate;
    }
  }
  end = firstEnd == Text::npos ? commandLine.size() : firstEnd;
  return commandLine.substr(i, end - i);
}

bool Dropped(const std::string& entry) {
  for (const char* name : {"ZEMFO_UI_SCRIPT=", "ZEMFO_UI_TRACE=", "ZEMFO_COMMAND_LINE=", "ZEMFO_SHOW_COMMAND=",
                           "ZEMFO_PREFIX="})
    if (entry.compare(0, std::strlen(name), name) == 0) return true;
  return false;
}

}  // namespace

namespace shell {

StartResult StartProgram(const Text& commandLine, const StartOptions& options) {
  StartResult result;
  Text line = cp::ThroughAnsi(commandLine);
  std::size_t end = 0;
  Text name = ProgramOf(line, options.currentDirectory, end);
  Text program = FindProgram(name, options.currentDirectory);
  if (program.empty()) {
    result.error = HasFolder(name) && name.find_last_of(u"\\/") != Text::npos &&
                           win::GetFileAttributesA(name.substr(0, name.find_last_of(u"\\/"))) ==
                               win::INVALID_FILE_ATTRIBUTES
                       ? win::ERROR_PATH_NOT_FOUND
                       : win::ERROR_FILE_NOT_FOUND;
    win::SetLastError(result.error);
    return result;
  }
  std::optional<std::string> hostProgram = host::ToHostPath(program);
  Text childLine = line;
  if (EndsWithIgnoringCase(program, u".bat") || EndsWithIgnoringCase(program, u".cmd")) {
    // A batch file runs in the command interpreter: "cmd.exe /c BATCH ARGUMENTS".
    Text interpreter = win::GetEnvironmentVariableA(u"ComSpec").value_or(u"C:\\WINDOWS\\system32\\cmd.exe");
    std::optional<std::string> hostInterpreter = host::ToHostPath(interpreter);
    if (!hostInterpreter || !host::MayExecute(*hostInterpreter)) {
      result.error = win::ERROR_FILE_NOT_FOUND;
      win::SetLastError(result.error);
      return result;
    }
    childLine = u"\"" + interpreter + u"\" /c \"" + program + u"\"" + line.substr(end);
    hostProgram = hostInterpreter;
  }
  if (!hostProgram || !host::IsRunnableFile(*hostProgram)) {
    // A file the host cannot run (a Windows program image, a document).
    result.error = win::ERROR_BAD_EXE_FORMAT;
    win::SetLastError(result.error);
    return result;
  }
  std::vector<Text> args = CommandLineToArgv(childLine);
  host::SpawnRequest request;
  request.arguments.push_back(*hostProgram);
  for (std::size_t i = 1; i < args.size(); ++i) request.arguments.push_back(cp::ToUtf8(args[i]));

  for (std::string& entry : host::OwnEnvironment())
    if (!Dropped(entry)) request.environment.push_back(std::move(entry));
  request.environment.push_back("ZEMFO_PREFIX=" + host::PrefixDir());
  request.environment.push_back("ZEMFO_COMMAND_LINE=" + cp::ToUtf8(childLine));
  request.environment.push_back("ZEMFO_SHOW_COMMAND=" + std::to_string(options.showCommand));

  Text dir = options.currentDirectory.empty() ? win::GetCurrentDirectoryA() : options.currentDirectory;
  if (auto hostDir = host::ToHostPath(dir)) request.folder = *hostDir;
  // A program started from a window has no console of ours (no input, and its
  // output does not mix with the program's own); one not waited for lives on after
  // the program ends.
  request.ownSession = !options.wait;

  int pid = 0;
  int rc = host::Spawn(request, pid);
  if (rc != 0) {
    result.error = rc == ENOENT ? win::ERROR_FILE_NOT_FOUND
                   : rc == EACCES ? win::ERROR_ACCESS_DENIED
                                  : win::ERROR_BAD_EXE_FORMAT;
    win::SetLastError(result.error);
    return result;
  }
  result.processId = static_cast<std::uint32_t>(pid);
  if (options.noteInTrace) ui::NoteLaunch(line, options.showCommand);
  if (options.wait) result.exitCode = host::WaitForExit(pid);
  else host::ReapWhenDone(pid);
  win::SetLastError(win::ERROR_SUCCESS);
  return result;
}

}  // namespace shell

namespace win {

std::uint32_t WinExec(const Text& commandLine, std::uint32_t showCommand) {
  shell::StartOptions options;
  options.showCommand = showCommand;
  shell::StartResult r = shell::StartProgram(commandLine, options);
  if (r.error == ERROR_SUCCESS) return 33;
  return r.error == ERROR_BAD_EXE_FORMAT ? ERROR_BAD_FORMAT : r.error;
}

}  // namespace win

namespace vb {

std::uint32_t Shell(const Text& pathName, int windowStyle) {
  shell::StartOptions options;
  switch (windowStyle) {
    case vbHide: options.showCommand = win::SW_HIDE; break;
    case vbMinimizedFocus: options.showCommand = win::SW_SHOWMINIMIZED; break;
    case vbMaximizedFocus: options.showCommand = win::SW_SHOWMAXIMIZED; break;
    case vbNormalNoFocus: options.showCommand = win::SW_SHOWNOACTIVATE; break;
    case vbMinimizedNoFocus: options.showCommand = win::SW_SHOWMINNOACTIVE; break;
    default: options.showCommand = win::SW_SHOWNORMAL; break;
  }
  return shell::StartProgram(pathName, options).processId;
}

}  // namespace vb
