// The ANSI (1251) and OEM (866) pages, their best-fit bytes and UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out += static_cast<char>(v);
  return out;
}

TEST(AnsiPage, DecodesTheBytesAsWindowsDoes) {
  struct Case {
    unsigned byte;
    char16_t ch;
  } cases[] = {
      {0x00, 0x0000}, {0x41, u'A'},   {0x7F, 0x007F}, {0x80, u'Ђ'},   {0x88, u'€'},
      {0x98, 0x0098}, {0x99, u'™'},   {0xA0, 0x00A0}, {0xA8, u'Ё'},   {0xAD, 0x00AD},
      {0xB9, u'№'},   {0xB8, u'ё'},   {0xC0, u'А'},   {0xDF, u'Я'},   {0xE0, u'а'},
      {0xFF, u'я'},   {0xA5, u'Ґ'},   {0xB4, u'ґ'},   {0x96, u'–'},   {0x97, u'—'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp::AnsiToChar(static_cast<unsigned char>(c.byte)), c.ch) << std::hex << c.byte;
    EXPECT_EQ(cp::CharToAnsi(c.ch), c.byte) << std::hex << c.byte;
  }
}

TEST(AnsiPage, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (unsigned b = 0; b < 256; ++b) all += static_cast<char>(b);
  Text text = cp::FromAnsi(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(cp::ToAnsi(text), all);
  EXPECT_TRUE(cp::FitsAnsi(text));
}

TEST(AnsiPage, TextsOfEveryLengthConvertByteByByte) {
  // Runs of ASCII are widened eight bytes at a time: a byte past 0x7F anywhere in
  // such a run, and the bytes after the last run, still take their own characters.
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t high = 0; high <= length; ++high) {
      std::string bytes;
      for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i == high ? 0xC0 + i : 'a' + i);
      Text wanted;
      for (char b : bytes) wanted += cp::AnsiToChar(static_cast<unsigned char>(b));
      Text into = u"room of an earlier, longer text";
      cp::FromAnsi(bytes, into);
      EXPECT_EQ(cp::FromAnsi(bytes), wanted) << length << " " << high;
      EXPECT_EQ(into, wanted) << length << " " << high;
    }
  }
}

TEST(AnsiPage, MissingCharactersTakeTheBestFitByteOrAQuestionMark) {
  struct Case {
    char16_t ch;
    char byte;
  } cases[] = {
      {u'é', 'e'}, {u'Ä', 'A'}, {u'ç', 'c'}, {u'ñ', 'n'}, {u'Ő', 'O'}, {u'ł', 'l'},
      {u'Ž', 'Z'}, {u'ÿ', 'y'}, {u'‐', '-'}, {u'−', '-'}, {u'′', '\''}, {u'″', '"'},
      {u'Ａ', 'A'}, {u'～', '~'}, {u'ˆ', '^'}, {u'˜', '~'}, {u'ѐ', char(0xE5)}, {u'Ѝ', char(0xC8)},
      {u'中', '?'}, {u'ß', '?'}, {u'Ω', '?'}, {0xFFFD, '?'}, {0xD800, '?'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp::CharToAnsi(c.ch), static_cast<unsigned char>(c.byte)) << std::hex << static_cast<unsigned>(c.ch);
}

TEST(AnsiPage, ThroughAnsiShowsWhatANameBecomes) {
  EXPECT_EQ(cp::ThroughAnsi(u"Привет.txt"), u"Привет.txt");
  EXPECT_EQ(cp::ThroughAnsi(u"café 中"), u"cafe ?");
  EXPECT_TRUE(cp::FitsAnsi(u"Ёлка «№ 5» — …"));
  EXPECT_FALSE(cp::FitsAnsi(u"café"));
  EXPECT_FALSE(cp::FitsAnsi(u"?中"));
  EXPECT_TRUE(cp::FitsAnsi(u""));
}

TEST(AnsiPage, AnEmbeddedNulTravelsAsAByte) {
  Text text(u"a\0я", 3);
  EXPECT_EQ(cp::ToAnsi(text), Bytes({'a', 0x00, 0xFF}));
  EXPECT_EQ(cp::FromAnsi(Bytes({'a', 0x00, 0xFF})), text);
}

TEST(OemPage, DecodesTheBytesOf866) {
  struct Case {
    unsigned byte;
    char16_t ch;
  } cases[] = {
      {0x41, u'A'}, {0x80, u'А'}, {0x8F, u'П'}, {0xA0, u'а'}, {0xAF, u'п'}, {0xB0, u'░'},
      {0xB3, u'│'}, {0xC5, u'┼'}, {0xDB, u'█'}, {0xE0, u'р'}, {0xEF, u'я'}, {0xF0, u'Ё'},
      {0xF1, u'ё'}, {0xF8, u'°'}, {0xFC, u'№'}, {0xFD, u'¤'}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp::OemToChar(static_cast<unsigned char>(c.byte)), c.ch) << std::hex << c.byte;
    EXPECT_EQ(cp::CharToOem(c.ch), c.byte) << std::hex << c.byte;
  }
  std::string all;
  for (unsigned b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(cp::ToOem(cp::FromOem(all)), all);
}

TEST(OemPage, AnsiCharactersThePageLacksBecomeLookAlikes) {
  struct Case {
    char16_t ch;
    unsigned byte;
  } cases[] = {
      {u'«', 0x3C}, {u'»', 0x3E}, {u'—', 0x2D}, {u'–', 0x2D}, {u'…', 0x3A}, {u'“', 0x22},
      {u'’', 0x27}, {u'§', 0x15}, {u'•', 0x07}, {u'™', 0x54}, {u'é', 'e'},  {u'€', '?'},
      {u'Ґ', '?'},  {u'中', '?'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp::CharToOem(c.ch), c.byte) << std::hex << static_cast<unsigned>(c.ch);
}

TEST(OemCalls, CharToOemTurnsAnsiBytesIntoDosBytes) {
  std::string out = "unchanged";
  ASSERT_TRUE(win::CharToOemA(Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, ' ', 0xAB, 0xB9, 0xBB}), out));
  EXPECT_EQ(out, Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, ' ', 0x3C, 0xFC, 0x3E}));
}

TEST(OemCalls, OemToCharTurnsDosBytesIntoAnsiBytes) {
  std::string out;
  ASSERT_TRUE(win::OemToCharA(Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0xF0, 0xFC}), out));
  EXPECT_EQ(cp::FromAnsi(out), u"ПриветЁ№");
  // Box drawing has no ANSI byte: look-alikes keep a DOS frame readable.
  ASSERT_TRUE(win::OemToCharA(Bytes({0xDA, 0xC4, 0xBF, 0xB3, 0xB0, 0xC9, 0xCD, 0xBB, 0xBA, 0xB5}), out));
  EXPECT_EQ(out, "+-+|?+=+|+");
}

TEST(OemCalls, EmptyInputGivesEmptyOutput) {
  std::string out = "old";
  EXPECT_TRUE(win::CharToOemA("", out));
  EXPECT_EQ(out, "");
  out = "old";
  EXPECT_TRUE(win::OemToCharA("", out));
  EXPECT_EQ(out, "");
}

TEST(Utf8, RoundTripsTheBasicPlaneAndSurrogatePairs) {
  Text text = u"Zemfo: Привет, ёж € 中 \U0001F600";
  std::string utf8 = cp::ToUtf8(text);
  EXPECT_EQ(utf8, "Zemfo: Привет, ёж € 中 \xF0\x9F\x98\x80");
  EXPECT_EQ(cp::FromUtf8(utf8), text);
}

TEST(Utf8, InvalidInputBecomesReplacementCharacters) {
  struct Case {
    std::string bytes;
    Text text;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC0\x80", u"\uFFFD\uFFFD"},          // overlong form of NUL
      {"\xE2\x82", u"\uFFFD"},                // cut short at the end
      {"\xE2\x82" "A", u"\uFFFDA"},           // cut short before a plain byte
      {"\xED\xA0\x80", u"\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},        // beyond U+10FFFF
      {"\x80", u"\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(cp::FromUtf8(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(cp::ToUtf8(Text(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(AsciiLiteral, CopiesEachByteAsOneCharacter) {
  EXPECT_EQ(cp::Ascii("C:\\Windows"), u"C:\\Windows");
  EXPECT_EQ(cp::Ascii(""), u"");
}

}  // namespace
