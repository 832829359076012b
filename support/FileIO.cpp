// Whole-file text I/O and the file operations of the support library.
#include "support/FileIO.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kernel.h"

namespace {

constexpr win::DWORD kChunk = 1u << 20;
// Another program that merely has the file open does not keep us out; one that
// holds it without sharing does.
constexpr win::DWORD kShare = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE;

bool EndsWithBackslash(const Text& path) { return !path.empty() && path.back() == u'\\'; }

enum class ReadOutcome { Whole, Short, Failed };

// The file opened for the readers (for writing too where it may be: another
// program's lock that forbids writing then keeps us out), and its length before.
win::HANDLE OpenForReading(const Text& path, std::int64_t& length) {
  length = win::GetFileLength(path).value_or(0);
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ | win::GENERIC_WRITE, kShare, win::OPEN_ALWAYS);
  if (file == win::INVALID_HANDLE_VALUE)
    file = win::CreateFileA(path, win::GENERIC_READ, kShare, win::OPEN_ALWAYS);
  return file;
}

// Reads the length's bytes in chunks, each handed to take. Short: the file became
// shorter during the read.
template <typename Take>
ReadOutcome ReadChunks(win::HANDLE file, std::int64_t length, Take take) {
  std::string buffer;
  std::int64_t offset = 0;
  while (offset < length) {
    win::DWORD want = static_cast<win::DWORD>(std::min<std::int64_t>(length - offset, kChunk));
    buffer.resize(want);
    win::DWORD got = 0;
    if (!win::ReadFileAt(file, offset, buffer.data(), want, &got)) return ReadOutcome::Failed;
    if (got == 0) return ReadOutcome::Short;  // the file became shorter since its length was taken
    take(std::string_view(buffer.data(), got));
    offset += got;
  }
  return ReadOutcome::Whole;
}

// Reads the file's bytes as text into text. Short: the file became shorter during
// the read and text holds what was there. Failed: text is empty.
ReadOutcome ReadIntoText(const Text& path, Text& text) {
  text.clear();
  std::int64_t length = 0;
  win::HANDLE file = OpenForReading(path, length);
  if (file == win::INVALID_HANDLE_VALUE) return ReadOutcome::Failed;
  ReadOutcome outcome = ReadOutcome::Whole;
  try {
    // One character per byte: a file whose text cannot be held fails here, not
    // half-way through.
    text.reserve(static_cast<std::size_t>(length));
    outcome = ReadChunks(file, length, [&](std::string_view bytes) { text += cp::FromAnsi(bytes); });
    if (outcome == ReadOutcome::Failed) text.clear();
  } catch (const std::bad_alloc&) {
    text = Text();
    outcome = ReadOutcome::Failed;
  } catch (const std::length_error&) {
    text = Text();
    outcome = ReadOutcome::Failed;
  }
  win::CloseHandle(file);
  return outcome;
}

}  // namespace

bool ReadFileInPieces(const Text& path, const std::function<void(TextView piece)>& take) {
  std::int64_t length = 0;
  win::HANDLE file = OpenForReading(path, length);
  if (file == win::INVALID_HANDLE_VALUE) return false;
  Text piece;
  ReadOutcome outcome = ReadChunks(file, length, [&](std::string_view bytes) {
    cp::FromAnsi(bytes, piece);
    take(piece);
  });
  win::CloseHandle(file);
  return outcome != ReadOutcome::Failed;
}

Text ReadFileToString(const Text& path) {
  Text text;
  ReadIntoText(path, text);
  return text;
}

std::optional<Text> ReadWholeFile(const Text& path) {
  Text text;
  if (ReadIntoText(path, text) != ReadOutcome::Whole) return std::nullopt;
  return text;
}

namespace {

// Writes the text from offset on; false unless every byte was written.
bool WriteText(win::HANDLE file, std::int64_t offset, const Text& text) {
  for (std::size_t start = 0; start < text.size(); start += kChunk) {
    std::string bytes = cp::ToAnsi(TextView(text).substr(start, kChunk));
    win::DWORD written = 0;
    if (!win::WriteFileAt(file, offset, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written) ||
        written != bytes.size())
      return false;
    offset += written;
  }
  return true;
}

// Everything up to the last separator: the folder the file lies in, as given.
Text FolderPart(const Text& path) {
  std::size_t sep = path.find_last_of(u"\\/");
  if (sep != Text::npos) return path.substr(0, sep + 1);
  if (path.size() >= 2 && path[1] == u':') return path.substr(0, 2);
  return Text();
}

// A fresh hidden file in the target's folder, holding the whole text and flushed
// to the disk; empty when it could not be written whole (nothing is left behind).
Text WriteTempBeside(const Text& text, const Text& path) {
  static std::mt19937 rng{std::random_device{}()};
  const Text folder = FolderPart(path);
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, ".~zf%08x", static_cast<unsigned>(rng()));
    Text temp = folder + cp::FromAnsi(name);
    win::HANDLE file = win::CreateFileA(temp, win::GENERIC_WRITE, 0, win::CREATE_NEW);
    if (file == win::INVALID_HANDLE_VALUE) {
      if (win::GetLastError() == win::ERROR_FILE_EXISTS) continue;
      return Text();
    }
    bool ok = WriteText(file, 0, text) && win::FlushFileBuffers(file);
    win::CloseHandle(file);
    if (ok) return temp;
    win::DeleteFileA(temp);
    return Text();
  }
  return Text();
}

// Writes the text over the old file where it stands (another program holds it
// open, so it cannot be replaced).
void OverwriteInPlace(const Text& text, const Text& path) {
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_WRITE, kShare, win::OPEN_ALWAYS);
  if (file == win::INVALID_HANDLE_VALUE) return;
  // A file that cannot be cut short keeps its old content: writing over its start
  // would leave a mix of old and new.
  if (win::SetFilePointerEx(file, 0, nullptr, win::FILE_BEGIN) && win::SetEndOfFile(file)) WriteText(file, 0, text);
  win::CloseHandle(file);
}

// The new text goes to a file of its own first and replaces the old one only once
// it is whole on the disk, so a full disk or a failed write leaves the old file as
// it was.
void ReplaceFile(const Text& text, const Text& path) {
  const win::DWORD attributes = win::GetFileAttributesA(path);
  const bool existed = attributes != win::INVALID_FILE_ATTRIBUTES;
  if (existed && (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) return;
  const Text temp = WriteTempBeside(text, path);
  if (temp.empty()) return;
  const bool readOnly = existed && (attributes & win::FILE_ATTRIBUTE_READONLY);
  if (readOnly) win::SetFileAttributesA(path, attributes & ~win::FILE_ATTRIBUTE_READONLY);
  if (win::MoveFileExA(temp, path, win::MOVEFILE_REPLACE_EXISTING)) return;
  if (win::GetLastError() == win::ERROR_SHARING_VIOLATION) {
    // Held open elsewhere: deleted where sharing allows, else written where it is.
    ForceDeleteFile(path);
    if (!win::PathFileExistsA(path) && win::MoveFileExA(temp, path, 0)) return;
    win::DeleteFileA(temp);
    OverwriteInPlace(text, path);
    return;
  }
  win::DeleteFileA(temp);
  if (readOnly) win::SetFileAttributesA(path, attributes);
}

}  // namespace

void WriteStringToFile(const Text& text, const Text& path, bool append) {
  if (!append) {
    ReplaceFile(text, path);
    return;
  }
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_WRITE, kShare, win::OPEN_ALWAYS);
  if (file == win::INVALID_HANDLE_VALUE) return;
  std::int64_t offset = 0;
  if (win::GetFileSizeEx(file, &offset)) WriteText(file, offset, text);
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

bool DeleteFolderTree(const Text& folder) { return DeleteFolderTree(folder, folder); }

bool DeleteFolderTree(const Text& folder, const Text& within) {
  Text base = folder;
  if (EndsWithBackslash(base)) base.pop_back();
  // A drive given as "C:" or "C:\" (any folder text of two characters) is emptied
  // but stays.
  if (base.size() <= 2) return win::DeleteWithin(within, base, win::DELETE_WITHIN_CONTENTS);
  return win::DeleteWithin(within, base, win::DELETE_WITHIN_TREE);
}

void ForceDeleteFile(const Text& path) {
  const win::DWORD attributes = win::GetFileAttributesA(path);
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return;
  // A folder is not deleted; only its attributes are cleared, as by the attribute call.
  if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) && !(attributes & win::FILE_ATTRIBUTE_REPARSE_POINT)) {
    win::SetFileAttributesA(path, 0);
    return;
  }
  win::DeleteWithin(path, path, win::DELETE_WITHIN_FILE);
}

void ForceDeleteFile(const Text& path, const Text& within) {
  // A missing path fails the deletion itself; no look of its own first.
  win::DeleteWithin(within, path, win::DELETE_WITHIN_FILE);
}

void CopySingleFile(const Text& source, const Text& target, bool overwrite) {
  win::CopyFileA(source, target, !overwrite);
}

void MoveSingleFile(const Text& source, const Text& target, bool replace) {
  win::MoveFileExA(source, target, replace ? win::MOVEFILE_REPLACE_EXISTING : 0);
}
