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

void ForEachChecksumFileListEntry(TextView text, const ChecksumFileListVisitor& visit) {
  // One pass per line: the first two ";" and the CR LF that ends it.
  const std::size_t size = text.size();
  std::size_t start = 0;
  while (start <= size) {
    std::size_t first = TextView::npos, second = TextView::npos, end = start;
    for (; end < size; ++end) {
      char16_t ch = text[end];
      if (ch == u';') {
        if (first == TextView::npos)
          first = end;
        else if (second == TextView::npos)
          second = end;
      } else if (ch == u'\r' && end + 1 < size && text[end + 1] == u'\n') {
        break;
      }
    }
    if (first != TextView::npos) {
      std::size_t checksumEnd = second == TextView::npos ? end : second;
      if (checksumEnd > first + 1)
        visit(text.substr(start, first - start), text.substr(first + 1, checksumEnd - first - 1));
    }
    start = end + 2;
  }
}

std::vector<ChecksumFileListEntry> ParseChecksumFileList(TextView text) {
  std::vector<ChecksumFileListEntry> entries;
  ForEachChecksumFileListEntry(text, [&](TextView path, TextView checksum) { entries.push_back({Text(path), Text(checksum)}); });
  return entries;
}

std::optional<std::vector<ChecksumFileListEntry>> ReadChecksumFileList(const Text& path) {
  std::vector<ChecksumFileListEntry> entries;
  auto keep = [&](TextView file, TextView checksum) { entries.push_back({Text(file), Text(checksum)}); };
  if (!ReadChecksumFileList(path, keep)) return std::nullopt;
  return entries;
}

bool ReadChecksumFileList(const Text& path, const ChecksumFileListVisitor& visit) {
  // Piece by piece: the lines a piece completes are read at once, the unfinished
  // last one waits for the next piece.
  Text rest;
  bool anyText = false;
  bool read = ReadFileInPieces(path, [&](TextView piece) {
    anyText = anyText || !piece.empty();
    rest.append(piece);
    std::size_t lastBreak = rest.rfind(u"\r\n");
    if (lastBreak == Text::npos) return;
    ForEachChecksumFileListEntry(TextView(rest).substr(0, lastBreak), visit);
    rest.erase(0, lastBreak + 2);
  });
  if (!read || !anyText) return false;
  ForEachChecksumFileListEntry(rest, visit);
  return true;
}
