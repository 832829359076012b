// Path and text helpers and the environment record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "support/PathText.h"
#include "tests/testing/TempPrefix.h"

namespace {

struct Pair {
  Text input, output;
};

TEST(ShortenPath, KeepsTheFirstAndLastComponents) {
  const Pair cases[] = {
      {u"C:\\Data\\Photos\\2007\\img.jpg", u"C:\\...\\img.jpg"},
      {u"\\\\srv\\share\\dir\\f.txt", u"\\\\srv\\...\\f.txt"},
      {u"\\\\srv\\share\\f", u"\\\\srv\\...\\f"},
      {u"C:\\file.txt", u"C:\\...\\file.txt"},
      {u"C:\\a\\b\\", u"C:\\...\\"},
      {u"\\\\srv", u"...\\srv"},
      {u"readme", u"...\\readme"},
      {u"", u"...\\"},
      {u"\\", u"\\...\\"},
      {u"Д:\\Папка\\файл", u"Д:\\...\\файл"},
  };
  for (const Pair& c : cases) EXPECT_EQ(ShortenPath(c.input), c.output) << cp::ToUtf8(c.input);
}

TEST(FileNameOf, TakesTheLastComponentAndIgnoresATrailingBackslash) {
  const Pair cases[] = {
      {u"C:\\a\\b.txt", u"b.txt"}, {u"C:\\a\\", u"a\\"},  {u"C:\\a\\b\\", u"b\\"},
      {u"C:\\", u"C:\\"},          {u"\\", u"\\"},        {u"x", u"x"},
      {u"", u""},                  {u"\\\\", u"\\"},      {u"\\\\srv\\share", u"share"},
  };
  for (const Pair& c : cases) EXPECT_EQ(FileNameOf(c.input), c.output) << cp::ToUtf8(c.input);
}

TEST(FolderOf, KeepsEverythingUpToTheLastBackslash) {
  const Pair cases[] = {
      {u"C:\\a\\b.txt", u"C:\\a\\"}, {u"C:\\a\\", u"C:\\a\\"}, {u"C:\\a\\b\\", u"C:\\a\\b\\"},
      {u"b.txt", u""},               {u"C:", u""},             {u"", u""},
  };
  for (const Pair& c : cases) EXPECT_EQ(FolderOf(c.input), c.output) << cp::ToUtf8(c.input);
}

TEST(AddBackslash, EndsThePathInOneBackslash) {
  const Pair cases[] = {{u"C:", u"C:\\"}, {u"C:\\", u"C:\\"}, {u"", u"\\"}, {u"C:\\WINDOWS", u"C:\\WINDOWS\\"}};
  for (const Pair& c : cases) {
    EXPECT_EQ(AddBackslash(c.input), c.output);
    Text variable = c.input;
    AddBackslashInPlace(variable);
    EXPECT_EQ(variable, c.output);
  }
}

TEST(Quotes, QuotePathCompletesAndStripQuotesRemovesOnePerSide) {
  const Pair quoted[] = {
      {u"C:\\a b\\x.exe", u"\"C:\\a b\\x.exe\""}, {u"\"x\"", u"\"x\""}, {u"\"x", u"\"x\""},
      {u"x\"", u"\"x\""},                         {u"", u"\""},          {u"\"", u"\""},
  };
  for (const Pair& c : quoted) EXPECT_EQ(QuotePath(c.input), c.output) << cp::ToUtf8(c.input);
  const Pair stripped[] = {
      {u"\"x\"", u"x"}, {u"\"\"\"", u"\""}, {u"\"", u""}, {u"\"\"", u""},
      {u"\"x", u"x"},   {u"x\"", u"x"},     {u"x", u"x"}, {u"", u""},
  };
  for (const Pair& c : stripped) EXPECT_EQ(StripQuotes(c.input), c.output) << cp::ToUtf8(c.input);
}

TEST(CutAfterLast, CutsRightAfterTheLastOccurrenceWithoutRegardToCase) {
  struct Case {
    Text text, find, result;
  } cases[] = {
      {u"c:\\prog\\x.exe -a", u".EXE", u"c:\\prog\\x.exe"},
      {u"a.exe\\b.exe /x", u".exe", u"a.exe\\b.exe"},
      {u"C:\\ПРОГ\\Файл.ЕХЕ x", u"файл", u"C:\\ПРОГ\\Файл"},
      {u"aaaa", u"aa", u"aaaa"},  // overlapping occurrences: the last starts at 3
      {u"no match", u".exe", u"no match"},
      {u"text", u"", u"text"},
  };
  for (Case& c : cases) {
    CutAfterLast(c.text, c.find);
    EXPECT_EQ(c.text, c.result) << cp::ToUtf8(c.result);
  }
}

TEST(TextAfterLast, GivesTheTextAfterTheLastOccurrence) {
  struct Case {
    Text text, find, result;
  } cases[] = {
      {u"a.b.txt", u".", u"txt"},
      {u"file.", u".", u""},
      {u"archive.tar.gz", u".", u"gz"},
      {u"archive.tar.gz", u".TAR", u".gz"},
      {u"Путь\\ИМЯ", u"путь\\", u"ИМЯ"},
      {u"aaab", u"aa", u"b"},
      {u"none", u".", u""},
      {u"text", u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextAfterLast(c.text, c.find), c.result) << cp::ToUtf8(c.text);
}

TEST(ReplaceAll, ReplacesEachOccurrenceOnceWithRegardToCase) {
  struct Case {
    Text text, find, replacement, result;
  } cases[] = {
      {u"aba", u"a", u"aa", u"aabaa"},
      {u"%SystemRoot%\\notepad.exe", u"%SystemRoot%", u"C:\\WINDOWS", u"C:\\WINDOWS\\notepad.exe"},
      {u"%systemroot%\\x", u"%SystemRoot%", u"C:\\WINDOWS", u"%systemroot%\\x"},
      {u"aaaa", u"aa", u"b", u"bb"},
      {u"abc", u"b", u"", u"ac"},
      {u"abc", u"", u"x", u"abc"},
      {u"", u"a", u"b", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.result) << cp::ToUtf8(c.text);
}

TEST(EnvironmentInfo, FillsTheFieldsFromExactNames) {
  std::vector<Text> entries = {
      u"=C:=C:\\WINDOWS",       u"COMPUTERNAME=HOLVENAR",
      u"CommonProgramFiles=C:\\Program Files\\Common Files",
      u"HOMEDRIVE=H:",          u"OS=Windows_NT",
      u"ProgramFiles=C:\\Program Files",
      u"SystemDrive=C:",        u"Temp=C:\\lower",
      u"USERNAME=Пользователь", u"windir=C:\\WINDOWS",
  };
  EnvironmentInfo info = GetEnvironmentInfo(entries);
  EXPECT_EQ(info.CommonProgramFiles, u"C:\\Program Files\\Common Files");
  EXPECT_EQ(info.UserName, u"Пользователь");
  EXPECT_EQ(info.ComputerName, u"HOLVENAR");
  EXPECT_EQ(info.SystemDrive, u"C:");  // the later of HOMEDRIVE and SystemDrive
  EXPECT_EQ(info.OS, u"Windows_NT");
  EXPECT_EQ(info.ProgramFiles, u"C:\\Program Files");
  EXPECT_EQ(info.WinDir, u"C:\\WINDOWS");
  EXPECT_EQ(info.Temp, u"");  // "Temp" is not "TEMP"
}

TEST(EnvironmentInfo, SkipsEntriesThatDoNotSplitInTwoAndLooksAtOnlyTheFirstHundred) {
  std::vector<Text> entries = {u"windir=C:\\A=B", u"", u"=TEMP", u"HOMEDRIVE=D:", u"OS=", u"TEMP=C:\\T ",
                               u"SystemDrive"};
  while (entries.size() < 100) entries.push_back(u"X" + vb::Str(static_cast<std::int64_t>(entries.size())) + u"=1");
  entries.push_back(u"USERNAME=late");
  EnvironmentInfo info = GetEnvironmentInfo(entries);
  EXPECT_EQ(info.WinDir, u"");
  EXPECT_EQ(info.SystemDrive, u"D:");
  EXPECT_EQ(info.OS, u"");
  EXPECT_EQ(info.Temp, u"C:\\T ");  // values stand as they are
  EXPECT_EQ(info.UserName, u"");
  EXPECT_EQ(GetEnvironmentInfo(std::vector<Text>{}).WinDir, u"");
}

// Over the block of a throw-away machine: the record holds what the block holds.
TEST(EnvironmentInfo, ReadsTheProcessEnvironmentBlock) {
  testing_support::TempPrefix machine;

  EnvironmentInfo info = GetEnvironmentInfo();
  EXPECT_EQ(info.WinDir, win::GetEnvironmentVariableA(u"windir").value_or(Text()));
  EXPECT_EQ(info.Temp, win::GetEnvironmentVariableA(u"TEMP").value_or(Text()));
  EXPECT_EQ(info.ProgramFiles, win::GetEnvironmentVariableA(u"ProgramFiles").value_or(Text()));
  EXPECT_FALSE(info.WinDir.empty());
  EXPECT_NE(info.WinDir.back(), u'\\');
  EXPECT_EQ(info.UserName, win::GetEnvironmentVariableA(u"USERNAME").value_or(Text()));
  // The block keeps its names in alphabetical order: SystemDrive comes after HOMEDRIVE.
  EXPECT_EQ(info.SystemDrive, win::GetEnvironmentVariableA(u"SystemDrive").value_or(Text()));
}

}  // namespace
