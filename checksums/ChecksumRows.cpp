// Rows of the folder comparison and of the file-list comparison.
#include "checksums/ChecksumRows.h"

#include "checksums/ChecksumCells.h"
#include "platform/kernel.h"
#include "support/Checksums.h"
#include "support/PathText.h"

namespace {

Text NameKey(const Text& path) { return u"k" + FileNameOf(path); }

}  // namespace

bool ChecksumRowList::AddKeyed(ChecksumRow row) {
  Text folded = vb::UCase(row.key);
  if (byKey_.count(folded)) return false;
  byKey_.emplace(std::move(folded), rows_.size());
  rows_.push_back(std::move(row));
  return true;
}

void ChecksumRowList::AddUnkeyed(ChecksumRow row) {
  row.key.clear();
  rows_.push_back(std::move(row));
}

ChecksumRow* ChecksumRowList::Find(const Text& key) {
  auto it = byKey_.find(vb::UCase(key));
  return it == byKey_.end() ? nullptr : &rows_[it->second];
}

FolderComparison CompareFolderFiles(const std::vector<Text>& startFiles, const std::vector<Text>& secondFiles,
                                    const CellOfFile& cellOf) {
  ChecksumRowList rows;
  for (const Text& path : startFiles) {
    ChecksumRow row;
    row.text = path;
    row.key = NameKey(path);
    if (auto cell = cellOf(path)) row.column2 = *cell;
    // A later file of the start folder with a name already shown still gets a
    // row of its own, so no file of the start folder drops out of the comparison.
    if (!rows.AddKeyed(row)) rows.AddUnkeyed(std::move(row));
  }
  for (const Text& path : secondFiles) {
    ChecksumRow* match = rows.Find(NameKey(path));
    if (!match) {
      ChecksumRow row;
      row.text = path;
      if (auto cell = cellOf(path)) row.column3 = *cell;
      rows.AddUnkeyed(std::move(row));
    } else if (match->column3.empty()) {
      if (auto cell = cellOf(path)) {
        match->column3 = *cell;
        if (!match->column2.empty() && match->column2 == match->column3) match->colour = kRowGreen;
      }
    }
  }
  FolderComparison result;
  result.rows = rows.Take();
  result.fileCount = static_cast<std::int64_t>(startFiles.size() + secondFiles.size());
  return result;
}

std::optional<Text> ComparisonCellOfFile(const Text& path) {
  FastCRCResult checked = FastCRCAndLength(path, 0);
  if (!checked.length) return std::nullopt;
  return ComparisonCell(checked.crc, *checked.length);
}

void FileListComparison::AddEntries(const ChecksumFileListView* entries, std::size_t count) {
  if (keys_.size() < count) keys_.resize(count);
  prepared_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    keys_[i].assign(u"k");
    keys_[i].append(FileNamePart(entries[i].path));
    rows_.Expect(prepared_.emplace_back(keys_[i]));
  }
  for (std::size_t i = 0; i < count; ++i) Compare(prepared_[i], entries[i]);
}

void FileListComparison::AddEntry(TextView path, TextView checksum) {
  const ChecksumFileListView entry{path, checksum};
  AddEntries(&entry, 1);
}

void FileListComparison::Compare(const ui::ListItems::PreparedKey& key, const ChecksumFileListView& entry) {
  if (ui::ListItem* row = rows_.Add(0, key, entry.path, {entry.checksum})) {
    row->SetForeColor(kRowRed);
    return;
  }
  ui::ListItem* seen = rows_.Item(key);
  if (!seen || !seen->SubItemView(2).empty()) return;
  seen->SetSubItem(2, entry.checksum);
  if (seen->SubItemView(1) == entry.checksum) seen->SetForeColor(kRowGreen);
}
