// Texts between the Windows and the DOS code pages.
#include <gtest/gtest.h>

#include <string>

#include "support/WinDosConv2.h"

namespace {

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out += static_cast<char>(v);
  return out;
}

TEST(WinToDos, TurnsCyrillicIntoDosBytes) {
  Text text = u"Привет";
  WinToDos(text);
  EXPECT_EQ(cp::ToAnsi(text), Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}));
  EXPECT_EQ(cp::FromOem(cp::ToAnsi(text)), u"Привет");
}

TEST(WinToDos, PunctuationTheDosPageLacksBecomesLookAlikes) {
  Text text = u"«№ 5» — …";
  WinToDos(text);
  EXPECT_EQ(cp::ToAnsi(text), Bytes({0x3C, 0xFC, 0x20, 0x35, 0x3E, 0x20, 0x2D, 0x20, 0x3A}));
}

TEST(WinToDos, LeavesAsciiAloneAndMarksWhatTheAnsiPageLacks) {
  Text text = u"@echo off\r\ncd /d \"C:\\Temp\" & dir *.* 中é€";
  WinToDos(text);
  EXPECT_EQ(text, u"@echo off\r\ncd /d \"C:\\Temp\" & dir *.* ???");
  Text empty;
  WinToDos(empty);
  EXPECT_EQ(empty, u"");
}

TEST(WinToDos, TableMatchesTheStandardLettersAndSigns) {
  InitWinDosTables();
  for (unsigned b = 0; b < 128; ++b) EXPECT_EQ(WinToDosTable[b], b);
  // Every letter, Ё ё Є є Ї ї Ў ў, degree, middle dot, numero, currency sign and
  // no-break space go to the same character in 866.
  int same = 0;
  for (unsigned b = 128; b < 256; ++b) {
    char16_t ch = cp::AnsiToChar(static_cast<unsigned char>(b));
    if (cp::OemToChar(WinToDosTable[b]) == ch) ++same;
  }
  EXPECT_EQ(same, 77);
  EXPECT_EQ(WinToDosTable[0x98], 0x3F);
  EXPECT_EQ(WinToDosTable[0xB5], 0xE7);  // micro sign to ч
  EXPECT_EQ(WinToDosTable[0x86], 0xC5);
}

// The batch-file table and the system's own conversion come from one page pair:
// a wrong byte in either shows here.
TEST(WinToDos, TableAgreesWithTheSystemConversionOnEveryByte) {
  InitWinDosTables();
  std::string all;
  for (unsigned b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string oem;
  ASSERT_TRUE(win::CharToOemA(all, oem));
  ASSERT_EQ(oem.size(), 256u);
  for (unsigned b = 0; b < 256; ++b)
    EXPECT_EQ(WinToDosTable[b], static_cast<unsigned char>(oem[b])) << std::hex << b;
}

TEST(WinToDos, TheTableIsFilledOncePerRun) {
  InitWinDosTables();
  ASSERT_TRUE(WinDosTablesReady);
  std::uint8_t saved = WinToDosTable[0x41];
  WinToDosTable[0x41] = 0x42;
  InitWinDosTables();
  EXPECT_EQ(WinToDosTable[0x41], 0x42);
  WinToDosTable[0x41] = saved;
}

TEST(OemToAnsi, DosTextReadThroughTheAnsiPageBecomesWindowsText) {
  Text text = cp::FromAnsi(Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}));
  OemToAnsi(text);
  EXPECT_EQ(text, u"Привет");
}

TEST(AnsiToOem, WindowsTextBecomesDosBytesOfTheSameLength) {
  Text text = u"Ёж «5» C:\\";
  AnsiToOem(text);
  EXPECT_EQ(cp::ToAnsi(text), Bytes({0xF0, 0xA6, ' ', 0x3C, '5', 0x3E, ' ', 'C', ':', '\\'}));
  OemToAnsi(text);
  EXPECT_EQ(text, u"Ёж <5> C:\\");
  Text empty;
  AnsiToOem(empty);
  EXPECT_EQ(empty, u"");
}

}  // namespace
