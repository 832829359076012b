// The shell's file operation: deletion to the Recycle Bin or for good.
#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/tree.h"
#include "platform/kernel/machine.h"
#include "platform/shell.h"

namespace {

// A file another program of the layer holds without sharing deletion stops the
// operation, as it does on Windows; the open is only a probe.
bool HeldAgainstDeletion(const std::string& hostPath, const struct stat& st) {
  if (S_ISREG(st.st_mode)) {
    win::HANDLE h = win::CreateFileA(host::FromHostPath(hostPath), win::DELETE_ACCESS,
                                     win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                     win::OPEN_EXISTING);
    if (h == win::INVALID_HANDLE_VALUE) return win::GetLastError() == win::ERROR_SHARING_VIOLATION;
    win::CloseHandle(h);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) return false;
  int err = 0;
  host::FolderHandle folder = host::OpenFolder(hostPath, err);
  std::vector<std::string> names;
  if (!folder.IsOpen() || !host::ListNames(folder, names, err)) return false;
  for (const std::string& name : names) {
    std::string child = hostPath + "/" + name;
    struct stat cs;
    if (host::LinkStatus(child, cs) == 0 && HeldAgainstDeletion(child, cs)) return true;
  }
  return false;
}

win::DWORD DeleteOne(const Text& path, bool toTrash) {
  std::optional<std::string> hostPath = host::ToHostPath(path);
  if (!hostPath) return win::ERROR_INVALID_NAME;
  struct stat st;
  if (const int err = host::LinkStatus(*hostPath, st); err != 0)
    return err == ENOTDIR ? win::ERROR_PATH_NOT_FOUND : win::ERROR_FILE_NOT_FOUND;
  // A drive's root is never removed.
  if (path.size() <= 3 && path.size() >= 2 && path[1] == u':') return win::ERROR_ACCESS_DENIED;
  if (HeldAgainstDeletion(*hostPath, st)) return win::ERROR_SHARING_VIOLATION;
  if (toTrash) return shell::MoveToTrash(*hostPath);
  const int err = host::RemoveTree(*hostPath);
  if (err == 0) return win::ERROR_SUCCESS;
  return err == EACCES || err == EPERM || err == EROFS ? win::ERROR_ACCESS_DENIED : win::ERROR_GEN_FAILURE;
}

}  // namespace

namespace win {

int SHFileOperationA(SHFILEOPSTRUCT& operation) {
  operation.fAnyOperationsAborted = false;
  if (operation.wFunc != FO_DELETE) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return static_cast<int>(ERROR_INVALID_FUNCTION);
  }
  DWORD first = ERROR_SUCCESS;
  bool any = false;
  std::size_t start = 0;
  while (start < operation.pFrom.size()) {
    std::size_t end = operation.pFrom.find(u'\0', start);
    if (end == Text::npos) end = operation.pFrom.size();
    Text item = operation.pFrom.substr(start, end - start);
    start = end + 1;
    if (item.empty()) break;  // a double NUL ends the list
    any = true;
    DWORD result = DeleteOne(cp::ThroughAnsi(item), (operation.fFlags & FOF_ALLOWUNDO) != 0);
    if (result != ERROR_SUCCESS && first == ERROR_SUCCESS) first = result;
  }
  if (!any) first = ERROR_FILE_NOT_FOUND;
  if (first != ERROR_SUCCESS) operation.fAnyOperationsAborted = false;
  SetLastError(first);
  return static_cast<int>(first);
}

}  // namespace win
