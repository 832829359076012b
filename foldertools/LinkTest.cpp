// Links and mount points report the reparse-point attribute.
#include "foldertools/LinkTest.h"

#include "platform/kernel.h"

bool IsLinkOrMountPoint(const Text& path) {
  const win::DWORD attributes = win::GetFileAttributesA(path);
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool ReachedThroughLink(const Text& root, const Text& path) {
  Text base = root;
  if (!base.empty() && base.back() == u'\\') base.pop_back();
  if (base.empty() || path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 ||
      path[base.size()] != u'\\')
    return false;
  // The root, then each folder down to the path's own parent.
  for (std::size_t end = base.size(); end != Text::npos; end = path.find(u'\\', end + 1))
    if (IsLinkOrMountPoint(path.substr(0, end))) return true;
  return false;
}
