// Fuzz target for the path normaliser and resolver: any path text, through the
// ANSI page or as UTF-16, is refused with an error or made a full path that holds
// to Windows' form and resolves to a host path on its drive. The first byte
// chooses how the rest is read and whether wildcards may stand in the last name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/kernel/internal.h"
#include "tests/fuzz/FuzzMachine.h"

using fuzzing::Require;

namespace {

// A small tree to resolve in, with names in other case and an 8.3 name.
void MakeTree(const std::string& data) {
  namespace fs = std::filesystem;
  fs::create_directories(data + "/Mixed Case/Inner");
  fs::create_directories(data + "/Папка");
  for (const char* file : {"/Mixed Case/File.TXT", "/Папка/Файл.txt", "/long file name.text"})
    if (FILE* f = std::fopen((data + file).c_str(), "w")) std::fclose(f);
  fs::create_symlink(data + "/Mixed Case", data + "/link");
}

bool IsDrive(char16_t c) { return c >= u'A' && c <= u'Z'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (MakeTree(fuzzing::Machine::Get().Data()), true);
  (void)ready;
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  Text path;
  if (mode & 1) {
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2)
      path.push_back(static_cast<char16_t>(static_cast<unsigned char>(rest[i]) |
                                           (static_cast<unsigned char>(rest[i + 1]) << 8)));
  } else {
    path = cp::FromAnsi(rest);
  }
  const bool wild = mode & 2;

  Text full;
  win::DWORD error = 0;
  if (!kernel::FullProgramPath(path, full, error, wild)) {
    Require(error != 0);
    return 0;
  }
  // Drive, colon, backslash; no empty, "." or ".." component; within the limit.
  Require(full.size() >= 3 && IsDrive(full[0]) && full[1] == u':' && full[2] == u'\\');
  Require(full.size() < win::MAX_PATH);
  Require(full.find(u'/') == Text::npos);
  Require(full.size() == 3 || full.back() != u'\\');
  Require(full.find(u"\\\\") == Text::npos);
  Require(full.find(u"\\.\\") == Text::npos && full.find(u"\\..\\") == Text::npos);
  // A full path is its own full path.
  Text twice;
  Require(kernel::FullProgramPath(full, twice, error, wild) && twice == full);

  kernel::HostPath hp;
  if (!kernel::Resolve(path, hp, error, wild)) {
    Require(error != 0);
    return 0;
  }
  const host::DriveMapping* drive = host::FindDrive(static_cast<char>(full[0]));
  Require(drive != nullptr && hp.drive == drive->letter);
  Require(hp.host.rfind(drive->hostRoot, 0) == 0);
  // The host path names the same place when given back as a program path. A short
  // name can reach a place whose long form passes MAX_PATH: that form is refused.
  if (!wild) {
    const Text again = host::FromHostPath(hp.host);
    kernel::HostPath back;
    if (kernel::Resolve(again, back, error)) Require(back.host == hp.host);
    else Require(again.size() >= win::MAX_PATH && error == win::ERROR_FILENAME_EXCED_RANGE);
  }
  return 0;
}
