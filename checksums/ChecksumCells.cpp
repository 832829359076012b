// Texts the checksum windows show, and the checksum window's layout rule.
#include "checksums/ChecksumCells.h"

#include <string>

namespace {

Text Digits(std::int64_t number) { return cp::Ascii(std::to_string(number)); }

Text KilobytesText(std::int64_t length) { return u"/" + Digits(length / 1024) + u"kb"; }

}  // namespace

Text FolderChecksumCell(std::int32_t checksum, std::int64_t length) {
  std::int64_t value = checksum;
  Text cell = value < 0 ? u"-x" : u"x";
  if (value != 0) cell += Digits(value < 0 ? -value : value);
  return cell + KilobytesText(length);
}

Text ComparisonCell(std::int32_t checksum, std::int64_t length) {
  Text cell = u"x";
  if (checksum != 0) cell += Digits(checksum);
  return cell + KilobytesText(length);
}

Text SizeStatusText(const Text& rowText, std::int64_t length) {
  return rowText + u" -" + vb::Str(length) + u" Байт";
}

Text FileChecksumText(std::int32_t checksum) { return u"x" + Digits(checksum); }

Text FileSizeText(std::int64_t length) { return Digits(length) + u" Байт"; }

Text FoundFilesText(std::int64_t count) {
  return u"Найдено " + vb::Str(count) + u" файлов. Создание контрольных сумм";
}

Text ProcessedFilesText(std::int64_t count) { return u"Обработано" + vb::Str(count) + u" файлов"; }

CrcLayout CrcLayoutFor(int windowWidth, int windowHeight, int statusBarHeight) {
  CrcLayout layout;
  int width = windowWidth - 105;
  int height = windowHeight - 480 - statusBarHeight;
  if (width >= 0 && height >= 0) layout.list = ListPlacement{0, 0, width, height};
  int column1 = windowWidth - 4600;
  if (column1 >= 0) layout.column1Width = column1;
  return layout;
}
