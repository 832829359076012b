// File identity through a handle that asks about the file without reading it.
#include "support/FileIdentity.h"

#include "platform/kernel.h"

std::optional<FileIdentity> GetFileIdentity(const Text& path) {
  constexpr win::DWORD kShareAll = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE;
  win::HANDLE file = win::CreateFileA(path, 0, kShareAll, win::OPEN_EXISTING);
  if (file == win::INVALID_HANDLE_VALUE) return std::nullopt;
  win::BY_HANDLE_FILE_INFORMATION info;
  bool ok = win::GetFileInformationByHandle(file, info);
  win::CloseHandle(file);
  if (!ok) return std::nullopt;
  FileIdentity id;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return id;
}
