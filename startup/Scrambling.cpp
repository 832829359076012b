// The scrambling commands over the whole-file reader and an in-place write-back.
#include "startup/Scrambling.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/kernel.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "support/Checksums.h"
#include "support/FileFinder.h"
#include "support/FileIO.h"
#include "support/FileIdentity.h"
#include "support/ProgramState.h"

namespace {

constexpr win::DWORD kChunk = 1u << 20;

// The scrambled text has the length of the file it was read from, so it is written
// over the file where it stands: its mode, owner, DOS attributes and hard links stay
// as they are. The open is refused for a read-only file (as on Windows), for one
// that another program holds without write sharing and for one the file system will
// not let us change. False unless every byte was written and reached the disk.
bool WriteBackInPlace(const Text& path, const Text& text) {
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_WRITE, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                      win::OPEN_EXISTING);
  if (file == win::INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::int64_t offset = 0;
  for (std::size_t start = 0; ok && start < text.size(); start += kChunk) {
    const std::string bytes = cp::ToAnsi(TextView(text).substr(start, kChunk));
    win::DWORD written = 0;
    ok = win::WriteFileAt(file, offset, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written) &&
         written == bytes.size();
    offset += written;
  }
  // Bytes the file gained after the read go, as a whole rewrite would drop them.
  ok = ok && win::SetFilePointerEx(file, offset, nullptr, win::FILE_BEGIN) && win::SetEndOfFile(file) &&
       win::FlushFileBuffers(file);
  return win::CloseHandle(file) && ok;
}

// Written back only what was read whole: a partial or empty read written over the
// file would destroy its content. Scrambled in place, so no second copy of a
// large file's text is needed.
bool ScrambleText(const Text& path, std::optional<Text>& content, const Text& key) {
  if (!content) return false;
  XorWithKey(*content, key);
  return WriteBackInPlace(path, *content);
}

}  // namespace

bool ScrambleFileWithKey(const Text& path, const Text& key) {
  std::optional<Text> content = ReadWholeFile(path);
  return ScrambleText(path, content, key);
}

void ScrambleStartFile() {
  std::optional<Text> content = ReadWholeFile(StartPath);
  // Nothing was read, so nothing is scrambled: no key is asked and no success shown.
  if (!content) return;
  Text key = ui::InputBox(u"Key please", AppTitle, Text());
  if (ScrambleText(StartPath, content, key)) ui::MsgBox(u"Complete", ui::vbOKOnly | ui::vbInformation, AppTitle);
  else ui::MsgBox(u"Файл не записан", ui::vbOKOnly | ui::vbCritical, AppTitle);
}

void XorFolderFiles(const Text& folder, const Text& key) {
  std::vector<Text> files;
  Text walked = folder;
  FindFiles(walked, u"*.*", files, false);
  std::size_t notWritten = 0;
  // Two names of one file (hard links) are one file: scrambled twice it would be
  // back as it was, and refused twice it is still one file not written.
  std::unordered_set<FileIdentity, FileIdentityHash> done;
  for (const Text& path : files) {
    const win::DWORD attributes = win::GetFileAttributesA(path);
    // Gone since the listing: nothing to write back, and reading would create it.
    if (attributes == win::INVALID_FILE_ATTRIBUTES) continue;
    // A file link is left alone, as a folder link is: its target may lie anywhere.
    if (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) continue;
    const std::optional<FileIdentity> identity = GetFileIdentity(path);
    if (identity && !done.insert(*identity).second) continue;
    if (!ScrambleFileWithKey(path, key)) ++notWritten;
  }
  if (notWritten == 0) ui::MsgBox(u"Work Complete!", ui::vbOKOnly, AppTitle);
  else ui::MsgBox(u"Не записано файлов:" + vb::Str(notWritten), ui::vbOKOnly | ui::vbCritical, AppTitle);
  QuitProgram();
}

void ScrambleStartFolder() {
  Text key = ui::InputBox(u"PassKey", AppTitle, Text());
  XorFolderFiles(StartPath, key);
}
