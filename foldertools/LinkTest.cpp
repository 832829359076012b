// Links and mount points report the reparse-point attribute.
#include "foldertools/LinkTest.h"

#include "platform/kernel.h"

bool IsLinkOrMountPoint(const Text& path) {
  const win::DWORD attributes = win::GetFileAttributesA(path);
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
