// Ends the processes whose image name ends with a given file name.
#include "support/mdlKillProcess.h"

#include "platform/kernel.h"

namespace {
constexpr win::DWORD PROCESS_ALL_ACCESS = 0x1F0FFF;
}

bool ImageNameMatches(TextView image, TextView name) {
  image = image.substr(0, image.find(u'\0'));
  if (name.empty() || image.size() < name.size()) return false;
  return vb::LCase(image.substr(image.size() - name.size())) == vb::LCase(name);
}

bool KillProcess(const Text& name) {
  bool result = false;
  win::HANDLE snapshot = win::CreateToolhelp32Snapshot();
  if (snapshot == win::INVALID_HANDLE_VALUE) return false;
  win::PROCESSENTRY32 entry;
  bool read = win::Process32First(snapshot, entry);
  while (read) {
    if (ImageNameMatches(entry.szExeFile, name)) {
      result = true;
      win::HANDLE process = win::OpenProcess(PROCESS_ALL_ACCESS, false, entry.th32ProcessID);
      if (process) {
        win::TerminateProcess(process, 1);
        win::CloseHandle(process);
      }
    }
    read = win::Process32Next(snapshot, entry);
  }
  win::CloseHandle(snapshot);
  return result;
}
