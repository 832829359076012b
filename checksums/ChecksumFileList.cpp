// The checksum file list: line building and the one reader of the format.
#include "checksums/ChecksumFileList.h"

#include <charconv>
#include <cstring>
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

namespace {

// Whether any of four code units is ";" or CR.
bool HasFieldOrLineEnd(const char16_t* at) {
  constexpr std::uint64_t kLanes = 0x0001000100010001ull, kTops = 0x8000800080008000ull;
  std::uint64_t word = 0;
  std::memcpy(&word, at, 8);
  auto hasZero = [](std::uint64_t v) { return (v - kLanes) & ~v & kTops; };
  return hasZero(word ^ (u';' * kLanes)) | hasZero(word ^ (u'\r' * kLanes));
}

}  // namespace

void ForEachChecksumFileListEntry(TextView text, const ChecksumFileListVisitor& visit) {
  // One pass per line: the first two ";" and the CR LF that ends it; four code
  // units at a time where none of them is either.
  const std::size_t size = text.size();
  std::size_t start = 0;
  while (start <= size) {
    std::size_t first = TextView::npos, second = TextView::npos, end = start;
    for (; end < size; ++end) {
      while (end + 4 <= size && !HasFieldOrLineEnd(text.data() + end)) end += 4;
      if (end == size) break;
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
  auto keep = [&](const ChecksumFileListView* batch, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) entries.push_back({Text(batch[i].path), Text(batch[i].checksum)});
  };
  if (!ReadChecksumFileList(path, keep)) return std::nullopt;
  return entries;
}

bool ReadChecksumFileList(const Text& path, const ChecksumFileListBatch& take) {
  std::vector<ChecksumFileListView> batch;
  batch.reserve(kChecksumFileListBatch);
  // Every entry of a text that is about to change, in batches.
  auto entriesOf = [&](TextView text) {
    ForEachChecksumFileListEntry(text, [&](TextView file, TextView checksum) {
      batch.push_back({file, checksum});
      if (batch.size() < kChecksumFileListBatch) return;
      take(batch.data(), batch.size());
      batch.clear();
    });
    if (!batch.empty()) take(batch.data(), batch.size());
    batch.clear();
  };
  // Piece by piece: the lines a piece completes are read in place, and only an
  // unfinished last line is kept, to be completed by the next piece.
  Text unfinished;
  bool anyText = false;
  bool read = ReadFileInPieces(path, [&](TextView piece) {
    anyText = anyText || !piece.empty();
    std::size_t from = 0;
    if (!unfinished.empty()) {
      if (unfinished.back() == u'\r' && !piece.empty() && piece.front() == u'\n') {
        unfinished.pop_back();
        from = 1;
      } else {
        std::size_t lineBreak = piece.find(u"\r\n");
        if (lineBreak == TextView::npos) {
          unfinished.append(piece);
          return;
        }
        unfinished.append(piece.substr(0, lineBreak));
        from = lineBreak + 2;
      }
      entriesOf(unfinished);
      unfinished.clear();
    }
    std::size_t lastBreak = piece.rfind(u"\r\n");
    if (lastBreak == TextView::npos || lastBreak < from) {
      unfinished.assign(piece.substr(from));
      return;
    }
    entriesOf(piece.substr(from, lastBreak - from));
    unfinished.assign(piece.substr(lastBreak + 2));
  });
  if (!read || !anyText) return false;
  entriesOf(unfinished);
  return true;
}
