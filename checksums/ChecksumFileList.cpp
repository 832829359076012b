// The checksum file list: line building and the one reader of the format.
#include "checksums/ChecksumFileList.h"

#include <charconv>
#include <string>

#include "support/FileIO.h"

namespace {

// The decimal form of a checksum appended to a text.
void AppendChecksum(Text& text, std::int32_t checksum) {
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, checksum).ptr;
  for (const char* d = digits; d != end; ++d) text += static_cast<char16_t>(*d);
}

}  // namespace

Text ChecksumText(std::int32_t checksum) {
  Text text;
  AppendChecksum(text, checksum);
  return text;
}

Text ChecksumFileListLine(const Text& path, std::int32_t checksum) {
  Text line;
  line.reserve(path.size() + 14);
  line += path;
  line += u';';
  AppendChecksum(line, checksum);
  line += u"\r\n";
  return line;
}

std::vector<ChecksumFileListEntry> ParseChecksumFileList(TextView text) {
  std::vector<ChecksumFileListEntry> entries;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u"\r\n", start);
    if (end == TextView::npos) end = text.size();
    TextView line = text.substr(start, end - start);
    std::size_t first = line.find(u';');
    if (first != TextView::npos) {
      TextView rest = line.substr(first + 1);
      TextView checksum = rest.substr(0, rest.find(u';'));
      if (!checksum.empty()) entries.push_back({Text(line.substr(0, first)), Text(checksum)});
    }
    start = end + 2;
  }
  return entries;
}

std::optional<std::vector<ChecksumFileListEntry>> ReadChecksumFileList(const Text& path) {
  Text text = ReadFileToString(path);
  if (text.empty()) return std::nullopt;
  return ParseChecksumFileList(text);
}
