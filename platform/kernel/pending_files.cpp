// Calls of the kernel not written yet: each fails as a Windows call fails, so the
// rest of the program links and runs. An implementation replaces its entry here.
#include <cstdlib>

#include "platform/kernel.h"

namespace {
thread_local win::DWORD lastError = 0;
}

namespace win {

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

DWORD GetFileAttributesA(const Text&) { SetLastError(ERROR_FILE_NOT_FOUND); return INVALID_FILE_ATTRIBUTES; }
bool SetFileAttributesA(const Text&, DWORD) { SetLastError(ERROR_FILE_NOT_FOUND); return false; }
bool PathFileExistsA(const Text&) { return false; }
std::optional<std::int64_t> GetFileLength(const Text&) { return std::nullopt; }
bool CreateDirectoryA(const Text&) { SetLastError(ERROR_PATH_NOT_FOUND); return false; }
bool RemoveDirectoryA(const Text&) { SetLastError(ERROR_PATH_NOT_FOUND); return false; }
bool DeleteFileA(const Text&) { SetLastError(ERROR_FILE_NOT_FOUND); return false; }
bool CopyFileA(const Text&, const Text&, bool) { SetLastError(ERROR_FILE_NOT_FOUND); return false; }
bool MoveFileExA(const Text&, const Text&, DWORD) { SetLastError(ERROR_FILE_NOT_FOUND); return false; }
HANDLE CreateFileA(const Text&, DWORD, DWORD, DWORD) { SetLastError(ERROR_FILE_NOT_FOUND); return INVALID_HANDLE_VALUE; }
bool ReadFile(HANDLE, void*, DWORD, DWORD* read) { if (read) *read = 0; SetLastError(ERROR_INVALID_HANDLE); return false; }
bool WriteFile(HANDLE, const void*, DWORD, DWORD* written) { if (written) *written = 0; SetLastError(ERROR_INVALID_HANDLE); return false; }
bool ReadFileAt(HANDLE, std::int64_t, void*, DWORD, DWORD* read) { if (read) *read = 0; SetLastError(ERROR_INVALID_HANDLE); return false; }
bool WriteFileAt(HANDLE, std::int64_t, const void*, DWORD, DWORD* written) { if (written) *written = 0; SetLastError(ERROR_INVALID_HANDLE); return false; }
bool SetFilePointerEx(HANDLE, std::int64_t, std::int64_t*, DWORD) { SetLastError(ERROR_INVALID_HANDLE); return false; }
bool GetFileSizeEx(HANDLE, std::int64_t*) { SetLastError(ERROR_INVALID_HANDLE); return false; }
bool SetEndOfFile(HANDLE) { SetLastError(ERROR_INVALID_HANDLE); return false; }
bool CloseHandle(HANDLE) { SetLastError(ERROR_INVALID_HANDLE); return false; }
void CloseAllHandles() {}
HANDLE FindFirstFileA(const Text&, WIN32_FIND_DATA&) { SetLastError(ERROR_FILE_NOT_FOUND); return INVALID_HANDLE_VALUE; }
bool FindNextFileA(HANDLE, WIN32_FIND_DATA&) { SetLastError(ERROR_NO_MORE_FILES); return false; }
bool FindClose(HANDLE) { return false; }
DWORD GetTickCount() { return 0; }
void SetTickSource(std::function<DWORD()>) {}
Text GetCommandLineArgs() { return Text(); }
std::vector<Text> GetEnvironmentStrings() { return {}; }
std::optional<Text> GetEnvironmentVariableA(const Text&) { return std::nullopt; }
void ExitProcess(DWORD code) { std::_Exit(static_cast<int>(code)); }
void AddExitHook(std::function<void(DWORD)>) {}

}  // namespace win

namespace host {

bool StartPlatform(const StartOptions&) { return true; }
const std::string& PrefixDir() { static const std::string none; return none; }
std::optional<std::string> ConfigValue(const std::string&, const std::string&) { return std::nullopt; }
const std::vector<DriveMapping>& DriveTable() { static const std::vector<DriveMapping> none; return none; }
const DriveMapping* FindDrive(char) { return nullptr; }
std::optional<std::string> ToHostPath(const Text&) { return std::nullopt; }
Text FromHostPath(const std::string&) { return Text(); }

}  // namespace host
