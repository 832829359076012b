// The Windows shell as the program uses it: the Recycle Bin (the freedesktop
// trash), starting programs from a Windows command line, shortcut (.lnk) files.
// Calls return results and error codes and never throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/text.h"

namespace win {

// ---------------------------------------------------------------- file operations
inline constexpr std::uint32_t FO_MOVE = 1;
inline constexpr std::uint32_t FO_COPY = 2;
inline constexpr std::uint32_t FO_DELETE = 3;
inline constexpr std::uint32_t FO_RENAME = 4;
inline constexpr std::uint16_t FOF_SILENT = 0x4;
inline constexpr std::uint16_t FOF_NOCONFIRMATION = 0x10;
inline constexpr std::uint16_t FOF_ALLOWUNDO = 0x40;
inline constexpr std::uint16_t FOF_NOERRORUI = 0x400;

struct SHFILEOPSTRUCT {
  std::intptr_t hwnd = 0;
  std::uint32_t wFunc = 0;
  // One path, or several separated by NUL characters.
  Text pFrom;
  Text pTo;
  std::uint16_t fFlags = 0;
  bool fAnyOperationsAborted = false;
  Text lpszProgressTitle;
};
// FO_DELETE only: with FOF_ALLOWUNDO every item (a folder whole, a link itself,
// never what it points to) goes to the trash of its volume, else it is deleted
// for good. 0 when every item was handled, else the first failure's error code
// (ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ...); items
// after a failure are still handled. Other operations: ERROR_INVALID_FUNCTION.
int SHFileOperationA(SHFILEOPSTRUCT& operation);

// ---------------------------------------------------------------- starting programs
inline constexpr std::uint32_t SW_HIDE = 0;
inline constexpr std::uint32_t SW_SHOWNORMAL = 1;
inline constexpr std::uint32_t SW_SHOWMINIMIZED = 2;
inline constexpr std::uint32_t SW_SHOWMAXIMIZED = 3;
inline constexpr std::uint32_t SW_SHOWNOACTIVATE = 4;
inline constexpr std::uint32_t SW_SHOWMINNOACTIVE = 7;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

// WinExec: starts the command line's program and does not wait for it. Above 31
// when it started; else ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or
// ERROR_BAD_FORMAT (also in GetLastError).
std::uint32_t WinExec(const Text& commandLine, std::uint32_t showCommand);

}  // namespace win

namespace vb {

// Window styles of the runtime's Shell.
inline constexpr int vbHide = 0;
inline constexpr int vbNormalFocus = 1;
inline constexpr int vbMinimizedFocus = 2;
inline constexpr int vbMaximizedFocus = 3;
inline constexpr int vbNormalNoFocus = 4;
inline constexpr int vbMinimizedNoFocus = 6;

// Shell: starts the program of the command line, not waiting for it; the task id
// (the process id), 0 when it could not be started (where the runtime raises an
// error: the caller skips its statement). The error code tells why.
std::uint32_t Shell(const Text& pathName, int windowStyle = vbMinimizedFocus);

}  // namespace vb

namespace shell {

// ---------------------------------------------------------------- command lines
// A Windows command line split as Windows splits it.
struct CommandLine {
  // The program as written (quotes removed): up to the closing quote when it
  // starts with one, else up to the first blank or tab.
  Text program;
  // The arguments after the C runtime's rules (argv[1..]).
  std::vector<Text> arguments;
  // The text after the program part, leading blanks removed, as the program's own
  // command line shows it.
  Text argumentText;
};
CommandLine SplitCommandLine(const Text& commandLine);
// The C runtime's argv of a whole command line (argv[0] included).
std::vector<Text> CommandLineToArgv(const Text& commandLine);

// How a program is started.
struct StartOptions {
  std::uint32_t showCommand = win::SW_SHOWNORMAL;
  bool wait = false;           // wait for the program to end (the interpreter's start /wait)
  Text currentDirectory;       // empty: the process's current folder
  bool noteInTrace = true;     // tell the window toolkit's trace
};
struct StartResult {
  win::DWORD error = win::ERROR_SUCCESS;
  std::uint32_t processId = 0;
  int exitCode = 0;  // when waited for
};
// Finds the command line's program as CreateProcess does (quoted or not, ".exe"
// added to a name without extension, a name without folder searched in the current
// folder, the system folder, the Windows folder and PATH), maps it to the host and
// starts it with posix_spawn, never through a shell: an executable host file runs
// as it is, a ".bat" or ".cmd" file in the prefix's command interpreter. The child
// gets the host's environment, ZEMFO_PREFIX, and the Windows command line in
// ZEMFO_COMMAND_LINE; the UI script and trace variables are left out.
StartResult StartProgram(const Text& commandLine, const StartOptions& options = StartOptions());

// ---------------------------------------------------------------- the trash
// One trash folder of the freedesktop.org trash layout: files/ with the
// trashed items under unique names and info/ with one NAME.trashinfo each (the
// percent-encoded original path and the deletion date).
class TrashCan {
 public:
  // A trash folder (host path) and the folder its original paths are written
  // relative to (empty: absolute paths, as in the home trash).
  explicit TrashCan(std::string directory, std::string topDirectory = std::string());
  // The home trash: $XDG_DATA_HOME/Trash, ~/.local/share/Trash without it.
  static TrashCan Home();
  // The trash for an entry: the home trash on the home trash's volume, else
  // $topdir/.Trash/$uid (when an administrator made $topdir/.Trash sticky and not
  // a link) or $topdir/.Trash-$uid, created when needed. nullopt when the entry
  // cannot be looked at.
  static std::optional<TrashCan> For(const std::string& hostPath);

  const std::string& Directory() const { return directory_; }
  // Moves the entry (a file, a folder whole, a link itself) into this trash under
  // a unique name; an entry on another volume is copied and then removed, and a
  // copy that fails leaves the original and the trash as they were. Returns the
  // name in files/, or nullopt with an error code.
  std::optional<std::string> Put(const std::string& hostPath, win::DWORD& error) const;

 private:
  std::string directory_;
  std::string topDirectory_;
};

// Moves the entry into the trash of its volume, falling back to the home trash
// where that trash cannot be made, as the freedesktop.org trash rules allow.
win::DWORD MoveToTrash(const std::string& hostPath);

// ---------------------------------------------------------------- shortcuts
// A shortcut file in the Shell Link binary format. Every property has the text
// form the Script Host's shortcut object gives it; blocks and flags this class does
// not know are kept as they were read and written back on saving.
class ShellLink {
 public:
  ShellLink();

  // Reads a shortcut file (program path); false, leaving an empty shortcut, when
  // it is missing, unreadable or not a well-formed shortcut.
  bool Load(const Text& linkPath);
  // The same over the file's bytes; never reads outside them.
  bool Parse(const std::string& bytes);
  // The file's bytes.
  std::string Serialize() const;
  // Writes the file; only a path ending in ".lnk" is accepted.
  bool Save(const Text& linkPath) const;

  // The target's file-system path: the link information's local base path, else
  // the item list's path; empty when the target is no file-system path.
  Text TargetPath() const;
  // A new target replaces the item list and link information and drops what
  // described the old target (its tracking, known-folder and environment blocks).
  void SetTargetPath(const Text& path);
  Text Arguments() const;
  void SetArguments(const Text& text);
  Text Description() const;
  void SetDescription(const Text& text);
  Text WorkingDirectory() const;
  void SetWorkingDirectory(const Text& text);
  Text RelativePath() const;
  void SetRelativePath(const Text& text);
  // "path,index" as the Script Host shows it.
  Text IconLocation() const;
  // "path" or "path,index".
  void SetIconLocation(const Text& text);
  // 1 normal, 3 maximized, 7 minimized.
  std::uint32_t ShowCommand() const;
  void SetShowCommand(std::uint32_t command);

  // The stored parts, as read (for tests and the fuzz target).
  bool HasItemList() const { return !itemList_.empty(); }
  bool HasLinkInfo() const { return !linkInfo_.empty(); }
  std::size_t ExtraBlockCount() const { return extraBlocks_.size(); }

 private:
  std::string header_;                   // the 76-byte header
  std::string itemList_;                 // the item list with its size field, or empty
  std::string linkInfo_;                 // the link information, or empty
  std::optional<Text> strings_[5];       // name, relative path, working folder, arguments, icon
  std::vector<std::string> extraBlocks_; // each with its size and signature
  Text target_;                          // what the item list or link information names
  bool relativeStale_ = false;           // the relative path is for an old target
};

}  // namespace shell
