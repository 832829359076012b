// The operating-system family, the memory figures and the local time of the
// emulated machine.
#include <time.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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

// Figures of /proc/meminfo in bytes.
std::map<std::string, std::uint64_t> MemInfo() {
  std::map<std::string, std::uint64_t> figures;
  std::ifstream file("/proc/meminfo");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    if (!(fields >> key >> value)) continue;
    fields >> unit;
    if (!key.empty() && key.back() == ':') key.pop_back();
    figures[key] = unit == "kB" ? value * 1024 : value;
  }
  return figures;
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
  auto figures = MemInfo();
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
  std::uint64_t used = 0;
  std::ifstream self("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (self >> size >> resident) used = resident * 4096;
  status.dwAvailVirtual = used < status.dwTotalVirtual ? status.dwTotalVirtual - used : 0;
}

void GetLocalTime(SYSTEMTIME& time) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  ::localtime_r(&now.tv_sec, &local);
  time.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
  time.wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
  time.wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  time.wDay = static_cast<std::uint16_t>(local.tm_mday);
  time.wHour = static_cast<std::uint16_t>(local.tm_hour);
  time.wMinute = static_cast<std::uint16_t>(local.tm_min);
  time.wSecond = static_cast<std::uint16_t>(local.tm_sec);
  time.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}

}  // namespace win
