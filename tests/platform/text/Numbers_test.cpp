// The number forms: Str, Format, Val and rounding a half to the even neighbour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text.h"

namespace {

TEST(StrOfWholeNumbers, PutsABlankBeforeANumberThatIsNotNegative) {
  EXPECT_EQ(vb::Str(std::int64_t{12}), u" 12");
  EXPECT_EQ(vb::Str(std::int64_t{0}), u" 0");
  EXPECT_EQ(vb::Str(std::int64_t{-5}), u"-5");
  EXPECT_EQ(vb::Str(std::int64_t{5368709120}), u" 5368709120");
  EXPECT_EQ(vb::Str(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808");
}

TEST(StrOfDoubles, WritesFifteenDigitsWithoutALeadingZero) {
  struct Case {
    double number;
    Text text;
  } cases[] = {
      {1.5, u" 1.5"},
      {100.0, u" 100"},
      {-7.0, u"-7"},
      {0.5, u" .5"},
      {-0.25, u"-.25"},
      {-0.0, u" 0"},
      {1.0 / 3.0, u" .333333333333333"},
      {2.0 / 3.0, u" .666666666666667"},
      {0.1 + 0.2, u" .3"},
      {123456789012345.0, u" 123456789012345"},
      {1e15, u" 1E+15"},
      {-2.5e20, u"-2.5E+20"},
      {0.0001, u" .0001"},
      {0.00001, u" 1E-05"},
      {1.5e-7, u" 1.5E-07"},
      {1e100, u" 1E+100"},
  };
  for (const Case& c : cases) EXPECT_EQ(vb::Str(c.number), c.text) << c.number;
}

TEST(FormatWithZeroPatterns, FillsToTheDigitCountAndKeepsTheSign) {
  struct Case {
    std::int64_t number;
    Text pattern, text;
  } cases[] = {
      {0, u"0", u"0"},       {123, u"0", u"123"},     {-4, u"0", u"-4"},
      {0, u"00", u"00"},     {5, u"00", u"05"},       {123, u"00", u"123"},
      {-5, u"00", u"-05"},   {7, u"000", u"007"},     {999, u"000", u"999"},
      {1000, u"000", u"1000"}, {42, u"000000", u"000042"},
      {std::numeric_limits<std::int64_t>::min(), u"0", u"-9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(vb::Format(c.number, c.pattern), c.text) << c.number;
}

TEST(ValOfText, ReadsTheNumberAtTheStart) {
  struct Case {
    Text text;
    double number;
  } cases[] = {
      {u"12", 12},        {u"   12", 12},    {u"\t\n 8", 8},     {u"12abc", 12},
      {u"12 кб", 12},     {u"abc", 0},       {u"", 0},           {u"   ", 0},
      {u"-3.5x", -3.5},   {u"+7", 7},        {u".5", 0.5},       {u"-.5", -0.5},
      {u"5.", 5},         {u".", 0},         {u"-", 0},          {u"1,5", 1},
      {u"1e3", 1000},     {u"2E-2", 0.02},   {u"1D2", 100},      {u"1e", 1},
      {u"1e+", 1},        {u"&H1F", 31},     {u"&hff", 255},     {u"&O17", 15},
      {u"&H", 0},         {u"x12", 0},       {u"007", 7},        {u"0.1", 0.1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(vb::Val(c.text), c.number) << cp::ToUtf8(c.text);
}

TEST(ValOfText, AnOverlongNumberStaysFinite) {
  EXPECT_EQ(vb::Val(u"1e999"), std::numeric_limits<double>::max());
  EXPECT_EQ(vb::Val(u"-1e999"), -std::numeric_limits<double>::max());
  EXPECT_EQ(vb::Val(u"1e-999"), 0.0);
  EXPECT_EQ(vb::Val(Text(400, u'9')), std::numeric_limits<double>::max());
  // Too small or too large by the place of the first digit, whatever the exponent.
  EXPECT_EQ(vb::Val(u"." + Text(400, u'0') + u"1"), 0.0);
  EXPECT_EQ(vb::Val(u"-0." + Text(330, u'0') + u"5 кб"), 0.0);
  EXPECT_EQ(vb::Val(Text(400, u'9') + u"e-1"), std::numeric_limits<double>::max());
  EXPECT_EQ(vb::Val(u"-" + Text(320, u'1') + u"E-5"), -std::numeric_limits<double>::max());
  EXPECT_EQ(vb::Val(u"0.0001e99999999999999999999"), std::numeric_limits<double>::max());
  EXPECT_EQ(vb::Val(u"1000e-99999999999999999999"), 0.0);
}

TEST(RoundingHalfToEven, GoesToTheEvenNeighbourOnAHalf) {
  struct Case {
    double number;
    std::int64_t whole;
  } cases[] = {
      {0.5, 0},      {1.5, 2},       {2.5, 2},         {3.5, 4},       {-0.5, 0},
      {-1.5, -2},    {-2.5, -2},     {2.4999, 2},      {2.5001, 3},    {-2.5001, -3},
      {0, 0},        {7, 7},         {-7, -7},         {4447.0 / 15, 296},
      {4448.0 / 15, 297}, {1536.0 / 1024, 2}, {2560.0 / 1024, 2}, {5120.0 * 1024, 5242880},
  };
  for (const Case& c : cases) EXPECT_EQ(vb::RoundHalfEven(c.number), c.whole) << c.number;
}

TEST(RoundingHalfToEven, OutOfRangeInputIsClampedNotUndefined) {
  EXPECT_EQ(vb::RoundHalfEven(std::nan("")), 0);
  EXPECT_EQ(vb::RoundHalfEven(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(vb::RoundHalfEven(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(vb::RoundHalfEven(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int64_t>::max());
}

}  // namespace

namespace {

TEST(StrOfWholeNumbers, TakesEveryIntegerType) {
  EXPECT_EQ(vb::Str(7), u" 7");
  EXPECT_EQ(vb::Str(-7), u"-7");
  EXPECT_EQ(vb::Str(std::int32_t{-2147483647 - 1}), u"-2147483648");
  EXPECT_EQ(vb::Str(std::uint32_t{4294967295u}), u" 4294967295");
  EXPECT_EQ(vb::Str(static_cast<short>(3)), u" 3");
}

}  // namespace
