// The copy engine: the walk, the target naming, the copy with its verification and
// the move step that deletes a source only when its target holds the same bytes.
// Within one run no copy replaces a file whose bytes the run must keep.
#include "copy/CopyEngine.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checksums/ChecksumFileList.h"
#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "support/Checksums.h"
#include "support/Collection.h"
#include "support/FileFinder.h"
#include "support/FileIO.h"
#include "support/FileIdentity.h"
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

// What a look through an open handle tells of a file: which file it is, its length
// and its last write.
struct FileLook {
  FileIdentity id;
  std::int64_t length = 0;
  win::FILETIME lastWrite;
};

std::optional<FileLook> LookThrough(win::HANDLE file) {
  win::BY_HANDLE_FILE_INFORMATION info;
  if (!win::GetFileInformationByHandle(file, info)) return std::nullopt;
  FileLook look;
  look.id.volume = info.dwVolumeSerialNumber;
  look.id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  look.length = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  look.lastWrite = info.ftLastWriteTime;
  return look;
}

// A look that needs no read rights.
std::optional<FileLook> LookAt(const Text& path) {
  OpenFile file(path, 0);
  return file.Valid() ? LookThrough(file.Handle()) : std::nullopt;
}

// The same file, not written to since the first look.
bool Unchanged(const FileLook& before, const FileLook& now) {
  return before.id == now.id && before.length == now.length &&
         before.lastWrite.dwLowDateTime == now.lastWrite.dwLowDateTime &&
         before.lastWrite.dwHighDateTime == now.lastWrite.dwHighDateTime;
}

// The equality test of the copy tool (equal lengths and 512-byte fingerprints) for a
// target that exists, with one opening of each file for its look and its
// fingerprint; a file that cannot be opened is left to FilesAreEqual's own rules.
// A missing target is never equal here: the callers copy onto it, or count it.
// The target is always looked at; the source where asked, and always where the
// files differ (the callers then ask whether the target is the source itself).
struct FastComparison {
  bool targetExists = false;
  bool equal = false;
  std::optional<FileLook> source, target;
};

FastComparison CompareByFastTest(const Text& source, const Text& target, bool lookAtSource) {
  FastComparison result;
  OpenFile b(target, win::GENERIC_READ);
  win::DWORD openError = b.Valid() ? win::ERROR_SUCCESS : win::GetLastError();
  // Not found needs no second look; a target that exists but does not open (a
  // folder, one held by another program) is asked about by name.
  bool notFound = openError == win::ERROR_FILE_NOT_FOUND || openError == win::ERROR_PATH_NOT_FOUND;
  result.targetExists = b.Valid() || (!notFound && win::PathFileExistsA(target));
  if (!result.targetExists) return result;
  // A target that cannot be read is still known by what it is.
  result.target = b.Valid() ? LookThrough(b.Handle()) : LookAt(target);
  OpenFile a(source, win::GENERIC_READ);
  std::int64_t sourceLength = 0;
  bool lengthKnown = false;
  if (a.Valid()) {
    if (lookAtSource || !b.Valid()) {
      result.source = LookThrough(a.Handle());
      lengthKnown = result.source.has_value();
      if (lengthKnown) sourceLength = result.source->length;
    } else {
      // The length the open learned: equal files need no look of their own.
      lengthKnown = win::GetFileSizeAsOpened(a.Handle(), &sourceLength);
    }
  }
  if (!lengthKnown || !b.Valid() || !result.target) {
    if (a.Valid() && !result.source) result.source = LookThrough(a.Handle());
    result.equal = FilesAreEqual(source, target);
    return result;
  }
  result.equal = sourceLength == result.target->length &&
                 FastCRCOfFileOfLength(a.Handle(), kBlock, sourceLength) ==
                     FastCRCOfFileOfLength(b.Handle(), kBlock, result.target->length);
  if (!result.equal && !result.source) result.source = LookThrough(a.Handle());
  return result;
}

// How the source as the verification saw it stands to the file the copy was made
// from: its last write must be the one the copy call gave the target, and where the
// target existed before the copy, the source must be the same file as then, of the
// same length and last write.
// A volume that keeps times to the second or two (FAT) rounds the stamp: within two
// seconds of a whole-second stamp the source counts as unchanged, but where no look
// before the copy confirms it, only by that rounded stamp (Rounded).
enum class CopiedFrom { Same, Rounded, Changed };

CopiedFrom CompareWithCopied(const FastComparison& before, const FastComparison& after) {
  auto ticks = [](const win::FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  constexpr std::uint64_t kSecond = 10000000;  // FILETIME counts 100 ns
  std::uint64_t now = ticks(after.source->lastWrite), stamped = ticks(after.target->lastWrite);
  bool coarse = stamped % kSecond == 0 && (now > stamped ? now - stamped : stamped - now) < 2 * kSecond;
  if (now != stamped && !coarse) return CopiedFrom::Changed;
  if (before.source) return Unchanged(*before.source, *after.source) ? CopiedFrom::Same : CopiedFrom::Changed;
  return now == stamped ? CopiedFrom::Same : CopiedFrom::Rounded;
}

// True when the target of the comparison is the source file itself.
bool TargetIsSource(const FastComparison& c, const Text& source, const Text& target) {
  if (c.source && c.target) return c.source->id == c.target->id;
  return IsSameFile(source, target);
}

// After a deletion: the path still reaches the file that was to go. A path that now
// names another file (a name in another letter case) counts the source as gone.
bool StillThere(const Text& path, const std::optional<FileLook>& deleted) {
  OpenFile file(path, 0);
  if (!file.Valid()) {
    win::DWORD error = win::GetLastError();
    if (error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND) return false;
    return win::PathFileExistsA(path);
  }
  std::optional<FileLook> now = LookThrough(file.Handle());
  return !deleted || !now || now->id == deleted->id;
}

// The permanent deletion of a moved source: from the source folder down, through
// no link, and only while the name still holds the file as it was read (the same
// file, length and last write). A name it removed is gone; one that held another
// file, or none, keeps the source an error; after any other failure the name is
// looked for again.
bool DeleteSourceAsRead(const Text& within, const Text& file, const FileLook& asRead) {
  win::BY_HANDLE_FILE_INFORMATION expected;
  expected.dwVolumeSerialNumber = asRead.id.volume;
  expected.nFileIndexHigh = static_cast<win::DWORD>(asRead.id.index >> 32);
  expected.nFileIndexLow = static_cast<win::DWORD>(asRead.id.index & 0xFFFFFFFFu);
  const auto length = static_cast<std::uint64_t>(asRead.length);
  expected.nFileSizeHigh = static_cast<win::DWORD>(length >> 32);
  expected.nFileSizeLow = static_cast<win::DWORD>(length & 0xFFFFFFFFu);
  expected.ftLastWriteTime = asRead.lastWrite;
  if (win::DeleteFileWithin(within, file, expected)) return true;
  if (win::GetLastError() == win::ERROR_FILE_NOT_FOUND) return false;
  return !StillThere(file, asRead);
}

// The files one run must not copy over: every target that received a source's
// bytes in this run (or already held them), and every listed source not yet
// brought over. The sources are looked at once, when a copy onto an existing
// file first asks; a run into a fresh destination never looks.
class RunGuard {
 public:
  explicit RunGuard(const std::vector<Text>& files) : files_(files), broughtOver_(files.size(), false) {
    placed_.reserve(files.size());
  }

  // The target (not the current source itself) is such a file.
  bool MustKeep(const FileIdentity& target, std::size_t current) {
    if (placed_.count(target) != 0) return true;
    LookAtSources(current);
    auto it = pending_.find(target);
    return it != pending_.end() && it->second > 0;
  }
  // The current source's bytes are now in the target.
  void Placed(std::size_t current, const std::optional<FileLook>& target) {
    if (target) placed_.insert(target->id);
    broughtOver_[current] = true;
    if (!looked_ || !ids_[current]) return;
    auto it = pending_.find(*ids_[current]);
    if (it != pending_.end() && it->second > 0) --it->second;
  }

 private:
  void LookAtSources(std::size_t current) {
    if (looked_) return;
    looked_ = true;
    ids_.resize(files_.size());
    for (std::size_t j = 0; j < files_.size(); ++j) {
      if (j < current && broughtOver_[j]) continue;
      ids_[j] = GetFileIdentity(files_[j]);
      if (ids_[j]) ++pending_[*ids_[j]];
    }
  }

  const std::vector<Text>& files_;
  std::vector<bool> broughtOver_;
  bool looked_ = false;
  std::vector<std::optional<FileIdentity>> ids_;
  std::unordered_map<FileIdentity, int, FileIdentityHash> pending_;
  std::unordered_set<FileIdentity, FileIdentityHash> placed_;
};

}  // namespace

std::int32_t CopyReportEntries(const std::vector<Text>& entries, const std::vector<bool>& ticked, const Text& dest,
                               const Text& base) {
  std::int32_t errors = 0;
  // The entries not yet copied, by identity, and each target written with the
  // source it came from.
  std::vector<std::optional<FileIdentity>> ids(entries.size());
  std::unordered_map<FileIdentity, int, FileIdentityHash> pending;
  std::unordered_map<FileIdentity, std::optional<FileIdentity>, FileIdentityHash> written;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ids[i] = GetFileIdentity(entries[i]);
    if (ids[i]) ++pending[*ids[i]];
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i >= ticked.size() || !ticked[i]) continue;
    const Text& entry = entries[i];
    Text target = dest + entry.substr(std::min(base.size(), entry.size()));
    if (std::optional<FileLook> there = LookAt(target)) {
      auto w = written.find(there->id);
      // Written from this same source (an entry listed twice) holds its bytes already.
      bool keep = w != written.end() ? !(ids[i] && w->second == ids[i]) : pending.count(there->id) != 0;
      if (keep) {
        ++errors;
        continue;
      }
    }
    if (!win::CopyFileA(entry, target, false)) {
      ++errors;
      continue;
    }
    if (ids[i]) {
      auto it = pending.find(*ids[i]);
      if (it != pending.end() && --it->second == 0) pending.erase(it);
    }
    if (std::optional<FileLook> copy = LookAt(target)) written[copy->id] = ids[i];
  }
  return errors;
}

bool IsSameFile(const Text& path1, const Text& path2) {
  OpenFile a(path1, 0), b(path2, 0);
  if (!a.Valid() || !b.Valid()) return false;
  win::BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!win::GetFileInformationByHandle(a.Handle(), ia) || !win::GetFileInformationByHandle(b.Handle(), ib))
    return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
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
  RunGuard guard(files);
  // The sources of one folder go one after another: its folder stays open between them.
  const win::DeletionBatch deletions;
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

    const bool moving = moveFiles && !reportOnly;
    // The target as the run finds it, and (moving) the source as it was read.
    FastComparison found;
    bool needsCopy;
    if (onlyMissing) {
      needsCopy = !win::PathFileExistsA(target);
      if (!needsCopy && moving) found = CompareByFastTest(file, target, true);
    } else {
      found = CompareByFastTest(file, target, moving);
      needsCopy = !found.equal;
    }
    // Asked only where the target would be replaced, or its source deleted.
    bool keepTarget = !reportOnly && found.target && (needsCopy || (moving && found.equal)) &&
                      !TargetIsSource(found, file, target) &&
                      guard.MustKeep(found.target->id, static_cast<std::size_t>(i));

    bool madeNow = false;
    FastComparison after;
    // (moving) The source as the copy read it, where the verification confirms that.
    std::optional<FileLook> copiedSource;
    if (needsCopy && keepTarget) {
      // Copying would destroy bytes this run must keep: the source stays.
      ++errors;
    } else if (needsCopy) {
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
        if (secondDest) {
          // The second copy, too, never replaces a file the run must keep, nor the
          // source itself.
          Text second = dest2 + FileNameOf(file);
          std::optional<FileLook> there = LookAt(second);
          bool clear = !there;
          if (there) {
            std::optional<FileLook> self = found.source ? found.source : LookAt(file);
            clear = !(self && self->id == there->id) && !guard.MustKeep(there->id, static_cast<std::size_t>(i));
          }
          if (clear) win::CopyFileA(file, second, false);
        }
      }
      // A copy is made only when the copy call succeeded and its target exists and
      // equals the source (a missing target would count as an empty file in
      // FilesAreEqual, so an empty source would pass for copied).
      after = CompareByFastTest(file, target, true);
      madeNow = copyCalled && after.equal;
      // No run looks at its source a second time to learn whether the copy holds
      // its bytes: the copy carries its source's last write as the copy call read
      // it, and the target found before the copy told what the source was then. A
      // source written to or replaced meanwhile leaves a copy that may lack its
      // bytes: in a copy run an error, not a copy (a later run sees the target
      // differ); in a move the source stays, an error. A move trusts a rounded
      // stamp only once the two files hold the same bytes.
      if (madeNow && !reportOnly && after.source && after.target) {
        CopiedFrom from = CompareWithCopied(found, after);
        if (!moving && from == CopiedFrom::Changed) madeNow = false;
        if (moving && (from == CopiedFrom::Same || (from == CopiedFrom::Rounded && FilesHoldSameBytes(file, target))))
          copiedSource = after.source;
      }
      if (madeNow) {
        ++copied;
        if (!reportOnly) guard.Placed(static_cast<std::size_t>(i), after.target);
      } else {
        ++errors;
      }
      if (copied % 10 == 0) ui::DoEvents();
    } else if (!keepTarget && found.equal) {
      guard.Placed(static_cast<std::size_t>(i), found.target);
    }

    if (moving) {
      const FastComparison& now = needsCopy ? after : found;
      if (now.equal && !TargetIsSource(now, file, target)) {
        // The fast test takes two files of one length with the same first and last
        // blocks for equal: a target this run did not just write is compared whole
        // before the source, perhaps the only copy of its bytes, goes. The source
        // goes only as it was read: one written to meanwhile may hold bytes its
        // copy lacks. A source kept so is not moved: an error.
        bool mayGo = !keepTarget && (madeNow || FilesHoldSameBytes(file, target));
        const std::optional<FileLook>& asRead = madeNow ? copiedSource : found.source;
        bool gone = false;
        if (mayGo && asRead && toRecycleBin) {
          std::optional<FileLook> sourceNow = LookAt(file);
          if (sourceNow && Unchanged(*asRead, *sourceNow)) {
            DeleteToRecycleBin(file);
            gone = !StillThere(file, sourceNow);
          }
        } else if (mayGo && asRead) {
          gone = DeleteSourceAsRead(source, file, *asRead);
        }
        if (!gone) ++errors;
      }
    }
  }
  view.ProgressToMax();
  CopyErrorCount = errors;
  view.ShowReportPanel(reportOnly);
  return copied;
}
