// Case change, comparison without regard to case and InStr.
#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

TEST(Casing, UpperAndLowerCaseCoverLatinGreekAndCyrillic) {
  struct Case {
    Text lower;
    Text upper;
  } cases[] = {
      {u"abc xyz 09_", u"ABC XYZ 09_"},
      {u"привет, ёжик", u"ПРИВЕТ, ЁЖИК"},
      {u"ђѓєѕіїјљњћќўџґ", u"ЂЃЄЅІЇЈЉЊЋЌЎЏҐ"},
      {u"ѣѳҗӂӣ", u"ѢѲҖӁӢ"},
      {u"àéîõüçñøþ", u"ÀÉÎÕÜÇÑØÞ"},
      {u"āčđęğħıĳłńœřšţůźž", u"ĀČĐĘĞĦIĲŁŃŒŘŠŢŮŹŽ"},
      {u"αβγδωάέήίόύώ", u"ΑΒΓΔΩΆΈΉΊΌΎΏ"},
      {u"ａｚ", u"ＡＺ"},
      {u"ɓɗǝƀǆ", u"ƁƊƎɃǄ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vb::UCase(c.lower), c.upper);
    if (c.lower.find(u'ı') == Text::npos) {
      EXPECT_EQ(vb::LCase(c.upper), c.lower);
    }
  }
}

TEST(Casing, CharactersWithoutASimplePartnerStayAsTheyAre) {
  EXPECT_EQ(vb::UCase(u"straße"), u"STRAßE");
  EXPECT_EQ(vb::UCaseChar(u'ÿ'), u'Ÿ');
  EXPECT_EQ(vb::LCaseChar(u'Ÿ'), u'ÿ');
  EXPECT_EQ(vb::UCaseChar(u'ς'), u'Σ');
  EXPECT_EQ(vb::LCaseChar(u'Σ'), u'σ');
  EXPECT_EQ(vb::UCase(u"№ 5 € 中"), u"№ 5 € 中");
  EXPECT_EQ(vb::UCaseChar(u'ǅ'), u'Ǆ');  // title case goes both ways
  EXPECT_EQ(vb::LCaseChar(u'ǅ'), u'ǆ');
  EXPECT_EQ(vb::UCaseChar(u'ϐ'), u'Β');
  EXPECT_EQ(vb::UCaseChar(u'µ'), u'µ');  // stays inside the ANSI page
  EXPECT_EQ(vb::UCaseChar(0xD800), char16_t(0xD800));
}

TEST(Casing, CompareTextIgnoresCaseAndOrdersByUpperCaseCodes) {
  struct Case {
    Text a, b;
    int sign;
  } cases[] = {
      {u"abc", u"ABC", 0},   {u"Ёлка", u"ёЛКА", 0}, {u"abc", u"ABD", -1},
      {u"b", u"A", 1},       {u"a", u"ab", -1},     {u"", u"", 0},
      {u"_", u"a", 1},  // '_' lies above 'A'
      {u"я", u"Ё", 1},  // Я (U+042F) lies above Ё (U+0401)
  };
  for (const Case& c : cases) {
    int r = vb::CompareText(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    EXPECT_EQ(vb::EqualsText(c.a, c.b), c.sign == 0);
  }
}

TEST(InStrSearch, FindsFromTheStartPosition) {
  struct Case {
    std::size_t start;
    Text haystack, needle;
    bool textCompare;
    std::size_t found;
  } cases[] = {
      {1, u"abcabc", u"c", false, 3},
      {4, u"abcabc", u"c", false, 6},
      {7, u"abcabc", u"c", false, 0},
      {1, u"abcabc", u"C", false, 0},
      {1, u"abcabc", u"BC", true, 2},
      {1, u"ПРИВЕТ", u"вет", true, 4},
      {1, u"abc", u"abcd", false, 0},
      {3, u"abc", u"", false, 3},
      {4, u"abc", u"", false, 4},
      {5, u"abc", u"", false, 0},
      {1, u"", u"", false, 0},
      {1, u"", u"a", false, 0},
      {0, u"abc", u"a", false, 0},
      {100, u"abc", u"a", false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vb::InStr(c.start, c.haystack, c.needle, c.textCompare), c.found)
        << c.start << " " << cp::ToUtf8(c.haystack) << " / " << cp::ToUtf8(c.needle);
}

}  // namespace
