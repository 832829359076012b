// The rows of the checksum window's two comparison modes: the folder comparison's
// built as plain data that the window then puts into its list, the list comparison's
// made in the list itself. Row keys are "k" and the bare file name and
// ignore letter case in every mode, as names on the file system do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "checksums/ChecksumFileList.h"
#include "platform/text.h"
#include "platform/ui/commoncontrols.h"

inline constexpr std::int32_t kRowRed = 255;
inline constexpr std::int32_t kRowGreen = 32768;

struct ChecksumRow {
  Text text;
  Text key;      // empty: the row has no key
  Text column2;  // empty: no cell
  Text column3;
  std::optional<std::int32_t> colour;  // nullopt: the list's default text colour
};

// Rows of a keyed list: lookups by key ignore letter case.
class ChecksumRowList {
 public:
  // False (nothing added) when the key is already taken.
  bool AddKeyed(ChecksumRow row);
  void AddUnkeyed(ChecksumRow row);
  ChecksumRow* Find(const Text& key);
  const std::vector<ChecksumRow>& Rows() const { return rows_; }
  std::vector<ChecksumRow> Take() { return std::move(rows_); }

 private:
  std::vector<ChecksumRow> rows_;
  std::unordered_map<Text, std::size_t> byKey_;
};

// Folder against folder. cellOf gives a file's comparison cell, nullopt when its
// length cannot be read.
using CellOfFile = std::function<std::optional<Text>(const Text& path)>;
struct FolderComparison {
  std::vector<ChecksumRow> rows;
  std::int64_t fileCount = 0;  // files listed in both folders
};
FolderComparison CompareFolderFiles(const std::vector<Text>& startFiles, const std::vector<Text>& secondFiles,
                                    const CellOfFile& cellOf);
// The comparison cell of a file on disk: fast checksum and length.
std::optional<Text> ComparisonCellOfFile(const Text& path);

// List against list, straight into the window's list (two lists of a million lines
// are compared without a copy of either): one row per bare name, red at its first
// sighting with the checksum in column 2, and at its second the checksum in column 3,
// green when the two texts are the same. The list needs three columns.
class FileListComparison {
 public:
  explicit FileListComparison(ui::ListItems& rows) : rows_(rows) {}
  // A batch's keys are all made, and their places in the list's index fetched,
  // before the first of them is compared: the fetches overlap.
  void AddEntries(const ChecksumFileListView* entries, std::size_t count);
  void AddEntry(TextView path, TextView checksum);

 private:
  void Compare(const ui::ListItems::PreparedKey& key, const ChecksumFileListView& entry);
  ui::ListItems& rows_;
  std::vector<Text> keys_;  // their room is reused
  std::vector<ui::ListItems::PreparedKey> prepared_;
};
