// cmd.exe of the prefix: runs a batch file ("cmd.exe /c FILE"), carrying out only
// taskkill /F /IM, drive changes, cd and chdir, and start; every other line is
// skipped. platform.conf's "cmd = PROGRAM" under [programs] hands the file's host
// path to another program instead.
#include <unistd.h>

#include <map>
#include <string>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "programs/batch/batch.h"
#include "programs/helper/helper.h"

namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

bool EndsWithIgnoringCase(const Text& text, TextView tail) {
  return text.size() >= tail.size() && vb::EqualsText(TextView(text).substr(text.size() - tail.size()), tail);
}

bool IsFolder(const Text& path) {
  win::DWORD a = win::GetFileAttributesA(path);
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY);
}

class Interpreter {
 public:
  Interpreter() {
    Text cwd = win::GetCurrentDirectoryA();
    drive_ = cwd.size() >= 2 && cwd[1] == u':' ? vb::UCaseChar(cwd[0]) : u'C';
    folders_[drive_] = cwd;
  }

  void Run(const batch::Command& c) {
    switch (c.kind) {
      case batch::Command::Kind::TaskKill: TaskKill(c.image); break;
      case batch::Command::Kind::Drive:
        if (host::FindDrive(static_cast<char>(c.drive))) drive_ = c.drive;
        break;
      case batch::Command::Kind::ChangeDir: ChangeDir(c.path, c.changeDrive); break;
      case batch::Command::Kind::Start: Start(c); break;
      case batch::Command::Kind::Skip: break;
    }
  }

 private:
  Text FolderOf(char16_t drive) {
    auto it = folders_.find(drive);
    return it != folders_.end() ? it->second : Text(1, drive) + u":\\";
  }

  void TaskKill(const Text& image) {
    win::HANDLE snapshot = win::CreateToolhelp32Snapshot();
    if (snapshot == win::INVALID_HANDLE_VALUE) return;
    win::PROCESSENTRY32 entry;
    for (bool more = win::Process32First(snapshot, entry); more; more = win::Process32Next(snapshot, entry)) {
      if (entry.th32ProcessID == static_cast<win::DWORD>(::getpid())) continue;
      Text name = entry.szExeFile.substr(entry.szExeFile.find_last_of(u"\\/") == Text::npos
                                             ? 0
                                             : entry.szExeFile.find_last_of(u"\\/") + 1);
      // The snapshot holds this machine's processes only: another prefix's and the
      // host's programs of the same name are out of reach.
      if (!vb::EqualsText(name, image)) continue;
      win::HANDLE process = win::OpenProcess(win::PROCESS_TERMINATE, false, entry.th32ProcessID);
      if (process == win::INVALID_HANDLE_VALUE || process == 0) continue;
      win::TerminateProcess(process, 1);
      win::CloseHandle(process);
    }
    win::CloseHandle(snapshot);
  }

  void ChangeDir(Text path, bool changeDrive) {
    while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
    char16_t drive = drive_;
    Text full;
    if (path.size() >= 2 && path[1] == u':') {
      drive = vb::UCaseChar(path[0]);
      Text rest = path.substr(2);
      full = rest.empty() ? FolderOf(drive)
             : rest[0] == u'\\' || rest[0] == u'/' ? Text(1, drive) + u":" + rest
                                                   : FolderOf(drive) + u"\\" + rest;
    } else if (!path.empty() && (path[0] == u'\\' || path[0] == u'/')) {
      full = Text(1, drive) + u":" + path;
    } else {
      full = FolderOf(drive) + u"\\" + path;
    }
    if (!IsFolder(full)) return;  // the interpreter says it cannot find the path; nothing changes
    // The folder as the file system spells it (".." folded, case as stored).
    Text previous = win::GetCurrentDirectoryA();
    if (win::SetCurrentDirectoryA(full)) {
      full = win::GetCurrentDirectoryA();
      win::SetCurrentDirectoryA(previous);
    }
    folders_[drive] = full;
    if (changeDrive) drive_ = drive;
  }

  void Start(const batch::Command& c) {
    if (c.program.empty()) return;  // a new interpreter window: none here
    shell::StartOptions options;
    options.wait = c.wait;
    options.showCommand = c.showCommand;
    options.noteInTrace = false;
    options.currentDirectory = c.startFolder.empty() ? FolderOf(drive_) : c.startFolder;
    Text line = u"\"" + c.program + u"\"";
    if (!c.arguments.empty()) line += u" " + c.arguments;
    shell::StartProgram(line, options);
  }

  char16_t drive_;
  std::map<char16_t, Text> folders_;
};

std::string ReadFile(const Text& path) {
  std::string bytes;
  win::HANDLE h = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                   win::OPEN_EXISTING);
  if (h == win::INVALID_HANDLE_VALUE) return bytes;
  char buf[65536];
  win::DWORD got = 0;
  while (win::ReadFile(h, buf, sizeof buf, &got) && got > 0 && bytes.size() < (64u << 20)) bytes.append(buf, got);
  win::CloseHandle(h);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  helper::Start(argc, argv);
  Text rest = helper::Arguments();
  // The interpreter's own switches; /c and /k run what follows.
  std::size_t i = 0;
  for (;;) {
    while (i < rest.size() && Blank(rest[i])) ++i;
    if (i + 1 < rest.size() && rest[i] == u'/' && (i + 2 == rest.size() || Blank(rest[i + 2]))) {
      i += 2;
      continue;
    }
    break;
  }
  rest = rest.substr(i);
  Text file;
  std::size_t end = 0;
  if (!rest.empty() && rest[0] == u'"') {
    std::size_t close = rest.find(u'"', 1);
    file = rest.substr(1, (close == Text::npos ? rest.size() : close) - 1);
    end = close == Text::npos ? rest.size() : close + 1;
  } else {
    while (end < rest.size() && !Blank(rest[end])) ++end;
    file = rest.substr(0, end);
  }
  Interpreter interpreter;
  if ((EndsWithIgnoringCase(file, u".bat") || EndsWithIgnoringCase(file, u".cmd")) &&
      win::GetFileAttributesA(file) != win::INVALID_FILE_ATTRIBUTES) {
    if (host::ConfigValue("programs", "cmd")) {
      if (std::optional<std::string> hostPath = host::ToHostPath(file)) return helper::OpenWith("cmd", *hostPath);
      return 1;
    }
    for (const Text& line : batch::SplitLines(ReadFile(file))) interpreter.Run(batch::ParseLine(line));
    return 0;
  }
  // A command given on the line itself.
  if (!rest.empty()) interpreter.Run(batch::ParseLine(rest));
  return 0;
}
