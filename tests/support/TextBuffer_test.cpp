// Cascading text buffers.
#include <gtest/gtest.h>

#include "support/TextBuffer.h"

namespace {

// Each test uses its own slots and leaves them empty.
TEST(TextBuffer, KeepsEveryAppendInOrderWhateverTheSplit) {
  Text expected;
  for (int line = 0; line < 10000; ++line) {
    Text text(98, static_cast<char16_t>(u'А' + line % 32));
    text += u"\r\n";
    expected += text;
    AppendToTextBuffer(text, 10);
  }
  ASSERT_EQ(expected.size(), 1000000u);
  EXPECT_GT(TextBufferLevelLength(10, 3), 0u);  // the cascade reached the top level
  EXPECT_EQ(TakeTextBuffer(true, 10), expected);

  for (std::size_t at = 0, step = 1; at < expected.size(); at += step, step = step * 7 % 1000 + 1)
    AppendToTextBuffer(expected.substr(at, step), 11);
  EXPECT_EQ(TakeTextBuffer(true, 11), expected);
}

TEST(TextBuffer, MovesALevelUpOnlyPastItsLimit) {
  AppendToTextBuffer(Text(512, u'a'), 12);
  EXPECT_EQ(TextBufferLevelLength(12, 0), 512u);
  EXPECT_EQ(TextBufferLevelLength(12, 1), 0u);
  AppendToTextBuffer(u"", 12);
  EXPECT_EQ(TextBufferLevelLength(12, 0), 512u);
  AppendToTextBuffer(u"b", 12);
  EXPECT_EQ(TextBufferLevelLength(12, 0), 0u);
  EXPECT_EQ(TextBufferLevelLength(12, 1), 513u);
  AppendToTextBuffer(u"c", 12);
  EXPECT_EQ(TakeTextBuffer(true, 12), Text(512, u'a') + u"bc");

  // Level 1 moves to level 2 past 128 K, level 2 to level 3 past 256 K.
  AppendToTextBuffer(Text(131072, u'x'), 13);
  EXPECT_EQ(TextBufferLevelLength(13, 1), 131072u);
  AppendToTextBuffer(Text(600, u'y'), 13);
  EXPECT_EQ(TextBufferLevelLength(13, 1), 0u);
  EXPECT_EQ(TextBufferLevelLength(13, 2), 131672u);
  AppendToTextBuffer(Text(131073, u'z'), 13);
  EXPECT_EQ(TextBufferLevelLength(13, 2), 0u);
  EXPECT_EQ(TextBufferLevelLength(13, 3), 262745u);
  TakeTextBuffer(true, 13);
}

TEST(TextBuffer, TakingWithoutClearLeavesTheSlotAsItWas) {
  AppendToTextBuffer(Text(700, u'q'), 14);
  AppendToTextBuffer(u"tail", 14);
  Text first = TakeTextBuffer(false, 14);
  EXPECT_EQ(first, Text(700, u'q') + u"tail");
  EXPECT_EQ(TakeTextBuffer(false, 14), first);
  EXPECT_EQ(TakeTextBuffer(true, 14), first);
  EXPECT_EQ(TakeTextBuffer(true, 14), u"");
  for (int level = 0; level < 4; ++level) EXPECT_EQ(TextBufferLevelLength(14, level), 0u);
}

TEST(TextBuffer, SlotsKeepTheirTextsApart) {
  for (int i = 0; i < 300; ++i) {
    AppendToTextBuffer(u"one;", 0);
    AppendToTextBuffer(u"two;", 255);
  }
  Text one, two;
  for (int i = 0; i < 300; ++i) one += u"one;", two += u"two;";
  EXPECT_EQ(TakeTextBuffer(true, 255), two);
  EXPECT_EQ(TakeTextBuffer(true, 0), one);
}

}  // namespace
