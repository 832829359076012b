// The copy job file format: where lines end, which first line makes a job, and
// what each keyword line sets.
#include "copy/CopyJobFile.h"

#include <gtest/gtest.h>

namespace {

TEST(CopyJobFile, LinesEndOnlyAtCrLfAndAFinalCrLfGivesAnEmptyLine) {
  struct Case {
    Text text;
    std::vector<Text> lines;
  };
  const Case cases[] = {
      {u"", {u""}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\r\nb\r\n", {u"a", u"b", u""}},
      {u"a\nb\rc", {u"a\nb\rc"}},
      {u"a\r\r\n\n", {u"a\r", u"\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitJobLines(c.text), c.lines) << cp::ToUtf8(c.text);
}

TEST(CopyJobFile, TheFirstLineIsFoldercopyInAnyCaseAndNothingElse) {
  EXPECT_TRUE(IsCopyJob({u"FolderCopy"}));
  EXPECT_TRUE(IsCopyJob({u"FOLDERCOPY", u"x"}));
  EXPECT_FALSE(IsCopyJob({u" foldercopy"}));
  EXPECT_FALSE(IsCopyJob({u"foldercopy "}));
  EXPECT_FALSE(IsCopyJob({u"foldercopy\nto:x"}));
  EXPECT_FALSE(IsCopyJob({}));
}

TEST(CopyJobFile, KeywordValuesComeFromTheLowerCasedLineVerbatim) {
  CopyJob job = ParseCopyJob({u"foldercopy", u"FROM:D:\\Фото", u"to: d:\\x ", u"pat:*.JPG;*.png", u"ntf:E:\\New",
                              u"filelist:C:\\List.ZFL", u"shell:Notepad.exe C:\\A.TXT"});
  EXPECT_EQ(job.from, Text(u"d:\\фото"));
  EXPECT_EQ(job.to, Text(u" d:\\x "));
  EXPECT_EQ(job.masks, Text(u"*.jpg;*.png"));
  EXPECT_EQ(job.dest2, Text(u"e:\\new"));
  EXPECT_EQ(job.fileList, Text(u"c:\\list.zfl"));
  EXPECT_EQ(job.command, Text(u"notepad.exe c:\\a.txt"));
  EXPECT_FALSE(job.move || job.toRecycleBin || job.onlyMissing);
}

TEST(CopyJobFile, ALaterLineWinsTicksStayAndOtherLinesAreIgnored) {
  CopyJob job = ParseCopyJob({u"foldercopy", u"to:a", u"MOV", u"to:b", u"mov ", u"move", u"TORECYCLE", u"onlymiss",
                              u"", u"from", u"to", u"shell:", u"from:x"});
  EXPECT_EQ(job.to, Text(u"b"));
  EXPECT_TRUE(job.move);
  EXPECT_TRUE(job.toRecycleBin);
  EXPECT_TRUE(job.onlyMissing);
  EXPECT_EQ(job.command, Text());
  EXPECT_EQ(job.from, Text(u"x"));
  EXPECT_FALSE(job.masks.has_value());
  // The first line is never a keyword line.
  EXPECT_FALSE(ParseCopyJob({u"to:first"}).to.has_value());
}

}  // namespace
