// The operating-system family test.
#include "support/OsFamily.h"

#include "platform/kernel.h"

bool IsWinNT() {
  win::OSVERSIONINFO info;
  if (!win::GetVersionExA(info)) return false;
  return info.dwPlatformId == win::VER_PLATFORM_WIN32_NT;
}
