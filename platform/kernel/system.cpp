// The operating-system family, the memory figures and the local time of the
// emulated machine.
#include <cstdint>
#include <map>
#include <string>

#include "platform/host/clock.h"
#include "platform/host/memory.h"
#include "platform/kernel/machine.h"
#include "platform/kernel.h"

namespace {

// platform.conf "[system] family = 9x" selects the Windows 98 family. Exactly the
// values the machine's environment block takes for 9x, so that the version and
// the OS variable never tell two families apart.
bool ConfiguredAs9x() {
  auto family = host::ConfigValue("system", "family");
  if (!family) return false;
  std::string value;
  for (char ch : *family) value.push_back(static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch));
  return value == "9x";
}

}  // namespace

namespace win {

bool GetVersionExA(OSVERSIONINFO& info) {
  if (ConfiguredAs9x()) {
    info.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    info.dwMajorVersion = 4;
    info.dwMinorVersion = 10;
    info.dwBuildNumber = 2222;
    info.szCSDVersion = u" A ";
  } else {
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    info.dwMajorVersion = 5;
    info.dwMinorVersion = 1;
    info.dwBuildNumber = 2600;
    info.szCSDVersion = u"Service Pack 3";
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

void GlobalMemoryStatus(MEMORYSTATUS& status) {
  status = MEMORYSTATUS{};
  auto figures = host::MemoryFigures();
  const std::uint64_t total = figures["MemTotal"];
  std::uint64_t available = figures.count("MemAvailable") ? figures["MemAvailable"] : figures["MemFree"];
  if (available > total) available = total;
  status.dwTotalPhys = total;
  status.dwAvailPhys = available;
  status.dwTotalPageFile = total + figures["SwapTotal"];
  status.dwAvailPageFile = available + figures["SwapFree"];
  status.dwMemoryLoad = total ? static_cast<DWORD>((total - available) * 100 / total) : 0;
  // A 32-bit process's user address space.
  status.dwTotalVirtual = std::uint64_t{2} << 30;
  const std::uint64_t used = host::OwnResidentBytes();
  status.dwAvailVirtual = used < status.dwTotalVirtual ? status.dwTotalVirtual - used : 0;
}

void GetLocalTime(SYSTEMTIME& time) {
  const host::LocalTime local = host::LocalTimeNow();
  time.wYear = static_cast<std::uint16_t>(local.year);
  time.wMonth = static_cast<std::uint16_t>(local.month);
  time.wDayOfWeek = static_cast<std::uint16_t>(local.dayOfWeek);
  time.wDay = static_cast<std::uint16_t>(local.day);
  time.wHour = static_cast<std::uint16_t>(local.hour);
  time.wMinute = static_cast<std::uint16_t>(local.minute);
  time.wSecond = static_cast<std::uint16_t>(local.second);
  time.wMilliseconds = static_cast<std::uint16_t>(local.millisecond);
}

}  // namespace win
