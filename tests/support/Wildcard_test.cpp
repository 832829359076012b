// The wildcard rule of file masks and selection masks.
#include "support/Wildcard.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char16_t* text;
  const char16_t* pattern;
  bool matches;
};

class WildcardCases : public ::testing::TestWithParam<Case> {};

TEST_P(WildcardCases, MatchesTheWholeTextAgainstTheWholePattern) {
  const Case& c = GetParam();
  EXPECT_EQ(MatchesWildcard(c.text, c.pattern), c.matches) << "text \"" << cp::ToUtf8(c.text)
                                                            << "\" pattern \"" << cp::ToUtf8(c.pattern) << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Rule, WildcardCases,
    ::testing::Values(
        // "*" runs, also empty ones; whole-text anchoring
        Case{u"", u"*", true}, Case{u"a.txt", u"*", true}, Case{u"a.txt", u"*.txt", true},
        Case{u".txt", u"*.txt", true}, Case{u"a.txt.bak", u"*.txt", false}, Case{u"xa.txt", u"a.txt", false},
        Case{u"a.txt", u"a.tx", false}, Case{u"abcabd", u"*abd", true}, Case{u"aXbXc", u"a*b*c", true},
        Case{u"aXbX", u"a*b*c", false}, Case{u"abc", u"***", true}, Case{u"", u"", true},
        Case{u"a", u"", false}, Case{u"", u"?", false},
        // "?" is exactly one character, "#" one decimal digit
        Case{u"ab", u"a?", true}, Case{u"a", u"a?", false}, Case{u"abc", u"a?", false},
        Case{u"f7", u"f#", true}, Case{u"fx", u"f#", false}, Case{u"f12", u"f#", false}, Case{u"f12", u"f##", true},
        // bracket lists, negation, ranges by code, "-" first or last
        Case{u"b", u"[abc]", true}, Case{u"d", u"[abc]", false}, Case{u"d", u"[!abc]", true},
        Case{u"a", u"[!abc]", false}, Case{u"m", u"[a-z]", true}, Case{u"M", u"[a-z]", false},
        Case{u"-", u"[-a]", true}, Case{u"-", u"[a-]", true}, Case{u"b", u"[a-]", false},
        Case{u"5", u"[0-3x]", false}, Case{u"x", u"[0-3x]", true}, Case{u"ж", u"[а-я]", true},
        // "[", "*", "?" and "#" stand for themselves only inside a list
        Case{u"*", u"[*]", true}, Case{u"x", u"[*]", false}, Case{u"?", u"[?]", true},
        Case{u"#", u"[#]", true}, Case{u"1", u"[#]", false}, Case{u"[", u"[[]", true},
        Case{u"a[b", u"a[[]b", true},
        // no case folding of its own: callers lower-case both sides
        Case{u"A.TXT", u"*.txt", false}, Case{u"a.txt", u"*.txt", true},
        // a list that never closes matches nothing
        Case{u"[a", u"[a", false}, Case{u"a", u"*[a", false}));

}  // namespace

namespace {

// A pattern of any length is matched without recursion: the selection by mask puts
// whatever the user typed between two "*".
TEST(Wildcard, LongPatternsEndAndMatchAsTheirShortForms) {
  auto repeated = [](const char16_t* piece, std::size_t times) {
    Text pattern;
    for (std::size_t i = 0; i < times; ++i) pattern += piece;
    return pattern;
  };
  const Text name = u"C:\\old\\a1b2.txt";
  EXPECT_TRUE(MatchesWildcard(name, repeated(u"*", 200000)));
  EXPECT_TRUE(MatchesWildcard(name, repeated(u"*?", 15)));
  EXPECT_FALSE(MatchesWildcard(name, repeated(u"*?", 100000)));
  EXPECT_TRUE(MatchesWildcard(name, u"*" + repeated(u"*#*", 2) + u"*"));
  EXPECT_FALSE(MatchesWildcard(name, repeated(u"*#", 100000)));
  EXPECT_TRUE(MatchesWildcard(name, repeated(u"*[A-Za-z0-9.:\\]", 15)));
}

}  // namespace
