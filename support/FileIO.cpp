// Whole-file text I/O and the file operations of the support library.
#include "support/FileIO.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel.h"

namespace {

constexpr win::DWORD kChunk = 1u << 20;
// Another program that merely has the file open does not keep us out; one that
// holds it without sharing does.
constexpr win::DWORD kShare = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE;

bool EndsWithBackslash(const Text& path) { return !path.empty() && path.back() == u'\\'; }

}  // namespace

Text ReadFileToString(const Text& path) {
  std::int64_t length = win::GetFileLength(path).value_or(0);
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ | win::GENERIC_WRITE, kShare, win::OPEN_ALWAYS);
  if (file == win::INVALID_HANDLE_VALUE)
    file = win::CreateFileA(path, win::GENERIC_READ, kShare, win::OPEN_ALWAYS);
  if (file == win::INVALID_HANDLE_VALUE) return Text();
  Text text;
  std::string buffer;
  std::int64_t offset = 0;
  while (offset < length) {
    win::DWORD want = static_cast<win::DWORD>(std::min<std::int64_t>(length - offset, kChunk));
    buffer.resize(want);
    win::DWORD got = 0;
    if (!win::ReadFileAt(file, offset, buffer.data(), want, &got)) {
      text.clear();
      break;
    }
    if (got == 0) break;  // the file became shorter since its length was taken
    text += cp::FromAnsi(std::string_view(buffer.data(), got));
    offset += got;
  }
  win::CloseHandle(file);
  return text;
}

void WriteStringToFile(const Text& text, const Text& path, bool append) {
  if (!append) ForceDeleteFile(path);
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_WRITE, kShare, win::OPEN_ALWAYS);
  if (file == win::INVALID_HANDLE_VALUE) return;
  std::int64_t offset = 0;
  if (append) {
    if (!win::GetFileSizeEx(file, &offset)) {
      win::CloseHandle(file);
      return;
    }
  } else if (!win::SetFilePointerEx(file, 0, nullptr, win::FILE_BEGIN) || !win::SetEndOfFile(file)) {
    // The old file survived its deletion and cannot be cut short: writing over
    // its start would leave a mix of old and new, so it keeps its old content.
    win::CloseHandle(file);
    return;
  }
  for (std::size_t start = 0; start < text.size(); start += kChunk) {
    std::string bytes = cp::ToAnsi(TextView(text).substr(start, kChunk));
    win::DWORD written = 0;
    if (!win::WriteFileAt(file, offset, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written) ||
        written != bytes.size())
      break;
    offset += written;
  }
  win::CloseHandle(file);
}

void CreateFolderPath(const Text& path) {
  if (win::PathFileExistsA(path)) return;
  Text work = path;
  if (!EndsWithBackslash(work)) work += u'\\';
  // 1-based positions: the first attempt ends at the first "\" after position 3.
  std::size_t p = 3;
  while (p < work.size()) {
    std::size_t next = work.find(u'\\', p);  // 0-based search from 1-based p + 1
    if (next == Text::npos) break;
    p = next + 1;
    win::CreateDirectoryA(work.substr(0, p));
  }
}

bool DeleteFolderTree(const Text& folder) {
  Text base = folder;
  if (EndsWithBackslash(base)) base.pop_back();

  // A link handed in as the folder goes itself, like a link met inside a tree.
  const win::DWORD own = base.size() > 2 ? win::GetFileAttributesA(base) : win::INVALID_FILE_ATTRIBUTES;
  if (own != win::INVALID_FILE_ATTRIBUTES && (own & win::FILE_ATTRIBUTE_REPARSE_POINT))
    return (own & win::FILE_ATTRIBUTE_DIRECTORY) ? win::RemoveDirectoryA(base) : win::DeleteFileA(base);

  std::vector<Text> entries;
  win::WIN32_FIND_DATA data;
  win::HANDLE find = win::FindFirstFileA(base + u"\\*.*", data);
  if (find == win::INVALID_HANDLE_VALUE) {
    // Nothing matched (an empty drive root) is an empty listing; anything else
    // means the folder cannot be listed.
    if (win::GetLastError() != win::ERROR_FILE_NOT_FOUND) return false;
  } else {
    do {
      if (data.cFileName == u"." || data.cFileName == u"..") continue;
      entries.push_back(base + u"\\" + data.cFileName);
    } while (win::FindNextFileA(find, data));
    win::FindClose(find);
  }

  for (const Text& entry : entries) {
    win::DWORD attributes = win::GetFileAttributesA(entry);
    if (attributes == win::INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link is removed itself; its target, wherever it is, is left alone.
      if (attributes & win::FILE_ATTRIBUTE_DIRECTORY)
        win::RemoveDirectoryA(entry);
      else
        win::DeleteFileA(entry);
    } else if (attributes & win::FILE_ATTRIBUTE_DIRECTORY) {
      if (!DeleteFolderTree(entry)) return false;
    } else {
      win::SetFileAttributesA(entry, 0);
      win::DeleteFileA(entry);
    }
  }

  if (base.size() > 2 && !win::RemoveDirectoryA(base)) return false;
  return true;
}

void ForceDeleteFile(const Text& path) {
  if (!win::PathFileExistsA(path)) return;
  win::SetFileAttributesA(path, 0);
  win::DeleteFileA(path);
}

void CopySingleFile(const Text& source, const Text& target, bool overwrite) {
  win::CopyFileA(source, target, !overwrite);
}

void MoveSingleFile(const Text& source, const Text& target, bool replace) {
  win::MoveFileExA(source, target, replace ? win::MOVEFILE_REPLACE_EXISTING : 0);
}
