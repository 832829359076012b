// Texts the checksum windows show: list cells, status lines, value labels, and the
// checksum window's layout rule.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/text.h"

// Folder-checksum mode: minus sign before the "x", no digits for zero (-x123/12kb, x/0kb).
Text FolderChecksumCell(std::int32_t checksum, std::int64_t length);
// Folder comparison: minus sign after the "x", no digits for zero (x-57/3kb, x/0kb).
Text ComparisonCell(std::int32_t checksum, std::int64_t length);
// Status line of a clicked row: "C:\Data\a.txt - 1234 Байт".
Text SizeStatusText(const Text& rowText, std::int64_t length);
// Single-file window: "x" and the signed value (x-57, x0), and the full length ("57 Байт").
Text FileChecksumText(std::int32_t checksum);
Text FileSizeText(std::int64_t length);
// The file-list writer's count line and the folder comparison's status line.
Text FoundFilesText(std::int64_t count);
Text ProcessedFilesText(std::int64_t count);

// Layout of the checksum window for its outer size in twips; a part whose value
// would be negative is left out, and the list or column keeps what it had.
struct ListPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};
struct CrcLayout {
  std::optional<ListPlacement> list;
  std::optional<int> column1Width;
};
CrcLayout CrcLayoutFor(int windowWidth, int windowHeight, int statusBarHeight);
