// The copy engine: the walk, the target naming, the copy with its verification and
// the move step that deletes a source only when its target holds the same bytes.
#include "copy/CopyEngine.h"

#include <vector>

#include "checksums/ChecksumFileList.h"
#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "support/Checksums.h"
#include "support/Collection.h"
#include "support/FileFinder.h"
#include "support/FileIO.h"
#include "support/PathText.h"
#include "support/ShellServices.h"

std::int32_t CopyErrorCount = 0;

namespace {

constexpr std::int32_t kBlock = 512;
constexpr win::DWORD kShareAll = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE;

// An open handle that closes itself.
class OpenFile {
 public:
  OpenFile(const Text& path, win::DWORD access) : handle_(win::CreateFileA(path, access, kShareAll, win::OPEN_EXISTING)) {}
  ~OpenFile() {
    if (Valid()) win::CloseHandle(handle_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool Valid() const { return handle_ != win::INVALID_HANDLE_VALUE; }
  win::HANDLE Handle() const { return handle_; }

 private:
  win::HANDLE handle_;
};

// The checksum target map of a list file: "k" & checksum text -> target path, the
// first line of a checksum winning. nullopt when no such file exists.
std::optional<Collection> ReadTargetMap(const Text& listPath) {
  if (listPath.empty() || !win::PathFileExistsA(listPath)) return std::nullopt;
  Collection map;
  for (const ChecksumFileListEntry& entry : ParseChecksumFileList(ReadFileToString(listPath)))
    map.Add(entry.path, u"k" + entry.checksum);
  return map;
}

// The equality test of the copy tool (equal lengths and 512-byte fingerprints) for a
// target that exists, with one opening of each file for its length and its
// fingerprint; a file that cannot be opened is left to FilesAreEqual's own rules.
// A missing target is never equal here: the callers copy onto it, or count it.
bool EqualByFastTest(const Text& source, const Text& target, bool& targetExists) {
  OpenFile b(target, win::GENERIC_READ);
  win::DWORD openError = b.Valid() ? win::ERROR_SUCCESS : win::GetLastError();
  // Not found needs no second look; a target that exists but does not open (a
  // folder, one held by another program) is asked about by name.
  bool notFound = openError == win::ERROR_FILE_NOT_FOUND || openError == win::ERROR_PATH_NOT_FOUND;
  targetExists = b.Valid() || (!notFound && win::PathFileExistsA(target));
  if (!targetExists) return false;
  OpenFile a(source, win::GENERIC_READ);
  if (!a.Valid() || !b.Valid()) return FilesAreEqual(source, target);
  std::int64_t sizeA = 0, sizeB = 0;
  if (!win::GetFileSizeEx(a.Handle(), &sizeA) || !win::GetFileSizeEx(b.Handle(), &sizeB))
    return FilesAreEqual(source, target);
  return sizeA == sizeB && FastCRCOfFile(a.Handle(), kBlock) == FastCRCOfFile(b.Handle(), kBlock);
}

// A copy is made only when the copy call succeeded and its target exists and
// equals the source (a missing target would count as an empty file in
// FilesAreEqual, so an empty source would pass for copied).
bool CopyIsMade(bool copyCalled, const Text& source, const Text& target) {
  bool targetExists = false;
  return copyCalled && EqualByFastTest(source, target, targetExists);
}

}  // namespace

bool IsSameFile(const Text& path1, const Text& path2) {
  OpenFile a(path1, 0), b(path2, 0);
  if (!a.Valid() || !b.Valid()) return false;
  win::BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!win::GetFileInformationByHandle(a.Handle(), ia) || !win::GetFileInformationByHandle(b.Handle(), ib))
    return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

bool FilesHoldSameBytes(const Text& path1, const Text& path2) {
  OpenFile a(path1, win::GENERIC_READ), b(path2, win::GENERIC_READ);
  if (!a.Valid() || !b.Valid()) return false;
  std::int64_t sizeA = 0, sizeB = 0;
  if (!win::GetFileSizeEx(a.Handle(), &sizeA) || !win::GetFileSizeEx(b.Handle(), &sizeB) || sizeA != sizeB)
    return false;
  constexpr win::DWORD kChunk = 1 << 20;
  std::vector<unsigned char> bufA(kChunk), bufB(kChunk);
  std::int64_t offset = 0;
  while (true) {
    win::DWORD readA = 0, readB = 0;
    if (!win::ReadFileAt(a.Handle(), offset, bufA.data(), kChunk, &readA)) return false;
    if (!win::ReadFileAt(b.Handle(), offset, bufB.data(), kChunk, &readB)) return false;
    if (readA != readB) return false;
    if (readA == 0) return offset == sizeA;
    if (!std::equal(bufA.begin(), bufA.begin() + readA, bufB.begin())) return false;
    offset += readA;
  }
}

std::int32_t CopyFolderTree(Text source, Text dest, Text masks, bool flatten, bool moveFiles, bool toRecycleBin,
                            Text dest2, Text checksumListPath, CopyView& view) {
  std::int32_t copied = 0, errors = 0;
  Text lastFolder;
  AddBackslashInPlace(source);
  AddBackslashInPlace(dest);
  std::optional<Collection> targetMap = ReadTargetMap(checksumListPath);
  std::size_t sourceLength = source.size();
  bool secondDest = !dest2.empty();
  if (secondDest) AddBackslashInPlace(dest2);
  bool reportOnly = view.ReportOnly();
  bool onlyMissing = view.OnlyMissing();

  view.ShowStatus(u"Обзор файлов папки ...", false);
  std::vector<Text> files;
  FindFiles(source, masks, files, false);
  std::int32_t last = ArrayUpperBound(files);
  if (last >= 0) view.SetProgressMax(last);
  for (std::int32_t i = 0; i <= last; ++i) {
    const Text& file = files[static_cast<std::size_t>(i)];
    view.ShowStatus(u"Обзор ..." + file, false);
    view.SetProgress(i);
    ui::DoEvents();

    Text target;
    if (targetMap) {
      if (std::optional<Text> listed = targetMap->ItemByKey(u"k" + ChecksumText(FastCRC(file, kBlock))))
        target = *listed;
    }
    if (target.empty()) {
      if (flatten) {
        target = dest + FileNameOf(file);
        if (win::PathFileExistsA(target)) target = dest + ChecksumText(FastCRC(file, kBlock)) + FileNameOf(file);
      } else {
        target = dest + file.substr(file.size() >= sourceLength ? sourceLength : file.size());
      }
    }

    bool targetExists = false;
    bool needsCopy;
    if (onlyMissing) needsCopy = !win::PathFileExistsA(target);
    else needsCopy = !EqualByFastTest(file, target, targetExists);
    bool madeNow = false;
    if (needsCopy) {
      Text folder = FolderOf(target);
      if (folder != lastFolder) {
        lastFolder = folder;
        CreateFolderPath(folder);
        if (secondDest) CreateFolderPath(dest2);
      }
      view.ShowStatus(u"Копирование " + ShortenPath(file), true);
      bool copyCalled = true;
      if (reportOnly) {
        view.AddReportEntry(file);
      } else {
        copyCalled = win::CopyFileA(file, target, false);
        if (secondDest) win::CopyFileA(file, dest2 + FileNameOf(file), false);
      }
      madeNow = CopyIsMade(copyCalled, file, target);
      if (madeNow) ++copied;
      else ++errors;
      if (copied % 10 == 0) ui::DoEvents();
    }

    if (moveFiles && !reportOnly && EqualByFastTest(file, target, targetExists) && !IsSameFile(file, target)) {
      // The fast test takes two files of one length with the same first and last
      // blocks for equal: a target this run did not just write is compared whole
      // before the source, perhaps the only copy of its bytes, goes. A source kept
      // so is not moved: an error.
      if (madeNow || FilesHoldSameBytes(file, target)) {
        if (toRecycleBin) DeleteToRecycleBin(file);
        else ForceDeleteFile(file, source);  // from the source folder down, through no link
        if (win::PathFileExistsA(file)) ++errors;
      } else {
        ++errors;
      }
    }
  }
  view.ProgressToMax();
  CopyErrorCount = errors;
  view.ShowReportPanel(reportOnly);
  return copied;
}
