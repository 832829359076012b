// Drive, system and process calls not written yet: each fails as a Windows call
// fails. An implementation replaces its entry here.
#include "platform/kernel.h"

namespace win {

DWORD GetDriveTypeA(const Text&) { return DRIVE_NO_ROOT_DIR; }
bool GetDiskFreeSpaceExA(const Text&, std::uint64_t*, std::uint64_t*, std::uint64_t*) { SetLastError(ERROR_PATH_NOT_FOUND); return false; }
bool GetVolumeInformationA(const Text&, Text*) { SetLastError(ERROR_PATH_NOT_FOUND); return false; }
DWORD GetSystemDirectoryA(Text&) { return 0; }
DWORD GetWindowsDirectoryA(Text&) { return 0; }
bool GetVersionExA(OSVERSIONINFO& info) { info.dwPlatformId = VER_PLATFORM_WIN32_NT; info.dwMajorVersion = 5; info.dwMinorVersion = 1; return true; }
void GlobalMemoryStatus(MEMORYSTATUS& status) { status = MEMORYSTATUS{}; }
HANDLE CreateToolhelp32Snapshot() { SetLastError(ERROR_ACCESS_DENIED); return INVALID_HANDLE_VALUE; }
bool Process32First(HANDLE, PROCESSENTRY32&) { SetLastError(ERROR_NO_MORE_FILES); return false; }
bool Process32Next(HANDLE, PROCESSENTRY32&) { SetLastError(ERROR_NO_MORE_FILES); return false; }
HANDLE OpenProcess(DWORD, bool, DWORD) { SetLastError(ERROR_ACCESS_DENIED); return 0; }
bool TerminateProcess(HANDLE, DWORD) { SetLastError(ERROR_ACCESS_DENIED); return false; }

}  // namespace win
