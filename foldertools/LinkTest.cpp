// Links and mount points report the reparse-point attribute; their find records
// tell the two apart by the reparse tag.
#include "foldertools/LinkTest.h"

#include "platform/kernel.h"

bool IsLinkOrMountPoint(const Text& path) {
  const win::DWORD attributes = win::GetFileAttributesA(path);
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsLink(const Text& path) {
  Text named = path;
  if (!named.empty() && named.back() == u'\\') named.pop_back();
  // A drive and a pattern name no single entry.
  if (named.size() <= 2 || named.find_first_of(u"*?") != Text::npos) return false;
  if (!IsLinkOrMountPoint(named)) return false;
  win::WIN32_FIND_DATA data;
  win::HANDLE find = win::FindFirstFileA(named, data);
  if (find == win::INVALID_HANDLE_VALUE) return false;
  win::FindClose(find);
  return (data.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT) && data.dwReserved0 == win::IO_REPARSE_TAG_SYMLINK;
}

bool ReachedThroughLink(const Text& root, const Text& path) {
  Text base = root;
  if (!base.empty() && base.back() == u'\\') base.pop_back();
  if (base.empty() || path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 ||
      path[base.size()] != u'\\')
    return false;
  // The root (a mount point there is walked, a link not), then each folder down to
  // the path's own parent.
  if (IsLink(base)) return true;
  for (std::size_t end = path.find(u'\\', base.size() + 1); end != Text::npos; end = path.find(u'\\', end + 1))
    if (IsLinkOrMountPoint(path.substr(0, end))) return true;
  return false;
}
