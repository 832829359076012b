// Fuzz target for the checksum file list reader: any bytes of a list file, read
// from the disk as the windows read it, give entries that hold to the list's rules
// and come back the same when written out again.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "checksums/ChecksumFileList.h"
#include "tests/fuzz/FuzzMachine.h"

using fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = fuzzing::Machine::Get().Data() + "/list.zfl";
  static const Text path = host::FromHostPath(file);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  const auto read = ReadChecksumFileList(path);
  Require(read.has_value() == (size > 0));
  const std::vector<ChecksumFileListEntry> parsed = ParseChecksumFileList(cp::FromAnsi(bytes));
  if (!read) return 0;
  Require(read->size() == parsed.size());
  Text written;
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const ChecksumFileListEntry& e = parsed[i];
    Require((*read)[i].path == e.path && (*read)[i].checksum == e.checksum);
    Require(!e.checksum.empty());
    Require(e.path.find(u';') == Text::npos && e.checksum.find(u';') == Text::npos);
    Require(e.path.find(u"\r\n") == Text::npos && e.checksum.find(u"\r\n") == Text::npos);
    written += e.path + u";" + e.checksum + u"\r\n";
  }
  // Written out as lines of their own, the entries read back unchanged.
  const std::vector<ChecksumFileListEntry> again = ParseChecksumFileList(written);
  Require(again.size() == parsed.size());
  for (std::size_t i = 0; i < again.size(); ++i)
    Require(again[i].path == parsed[i].path && again[i].checksum == parsed[i].checksum);
  return 0;
}
