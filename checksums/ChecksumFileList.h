// The checksum file list (.zfl): every file below a folder with its fast checksum,
// one "path;checksum" line each, CR LF after every line. One reader serves every caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/text.h"

// The plain checksum text the lists store: signed decimal, no blank, no "x".
Text ChecksumText(std::int32_t checksum);
// One line of a list: path, ";", plain checksum, CR LF.
Text ChecksumFileListLine(const Text& path, std::int32_t checksum);

struct ChecksumFileListEntry {
  Text path;      // the path field as stored (cut at the first ";")
  Text checksum;  // the checksum field, compared as text
};

// Lines are split at each CR LF pair and fields at every ";". A line without ";"
// or with an empty second field carries no entry; fields after the second are ignored.
std::vector<ChecksumFileListEntry> ParseChecksumFileList(TextView text);
// The same entries one by one, as views into text.
using ChecksumFileListVisitor = std::function<void(TextView path, TextView checksum)>;
void ForEachChecksumFileListEntry(TextView text, const ChecksumFileListVisitor& visit);

// The list file read as text and parsed. nullopt when the file yields no text at
// all (0 bytes, or missing), which readers report as an empty list.
std::optional<std::vector<ChecksumFileListEntry>> ReadChecksumFileList(const Text& path);
// The same without a copy of any entry: the entries handed over in batches of up to
// kChecksumFileListBatch, as views into the list's text valid while take runs (the
// file is read piece by piece and never held whole). False when the file yields no
// text; a read failing half-way may have handed batches over before.
struct ChecksumFileListView {
  TextView path;
  TextView checksum;
};
inline constexpr std::size_t kChecksumFileListBatch = 64;
using ChecksumFileListBatch = std::function<void(const ChecksumFileListView* entries, std::size_t count)>;
bool ReadChecksumFileList(const Text& path, const ChecksumFileListBatch& take);
