// The batch interpreter's reading of lines: the commands it knows, and everything
// else skipped, so that no character of a path turns into a command.
#include <gtest/gtest.h>

#include "programs/batch/batch.h"

namespace {

using Kind = batch::Command::Kind;

TEST(BatchLines, TheCommandsItKnows) {
  struct Case {
    const char16_t* line;
    Kind kind;
    const char16_t* text;  // image, folder or program
    const char16_t* arguments = u"";
    bool wait = false;
    bool changeDrive = false;
    std::uint32_t show = 1;
  };
  const Case cases[] = {
      {u"taskkill /F /IM explorer.exe", Kind::TaskKill, u"explorer.exe"},
      {u"  TASKKILL /im Explorer.EXE /f  ", Kind::TaskKill, u"Explorer.EXE"},
      {u"taskkill /F /IM \"my prog.exe\"", Kind::TaskKill, u"my prog.exe"},
      {u"C:", Kind::Drive, u""},
      {u"d:  ", Kind::Drive, u""},
      {u"chdir \"C:\\Program Files\\Моя программа\\\"", Kind::ChangeDir, u"C:\\Program Files\\Моя программа\\"},
      {u"chdir C:\\WINDOWS", Kind::ChangeDir, u"C:\\WINDOWS"},
      {u"cd /d D:\\work dir", Kind::ChangeDir, u"D:\\work dir", u"", false, true},
      {u"cd..", Kind::ChangeDir, u".."},
      {u"CD\\", Kind::ChangeDir, u"\\"},
      {u"start /wait PROGRA~1.EXE", Kind::Start, u"PROGRA~1.EXE", u"", true},
      {u"start explorer.exe", Kind::Start, u"explorer.exe"},
      {u"@start \"Title\" /min \"C:\\a b\\x.exe\" one  \"two\"", Kind::Start, u"C:\\a b\\x.exe", u"one  \"two\"", false,
       false, 2},
      {u"start /MAX /WAIT x.exe", Kind::Start, u"x.exe", u"", true, false, 3},
      {u"start", Kind::Start, u""},
      {u"start /wait", Kind::Start, u"", u"", true},
      // What a shell would make more of stays one program's arguments.
      {u"start x.exe & del /q C:\\*.* | more > out", Kind::Start, u"x.exe", u"& del /q C:\\*.* | more > out"},
      {u"start %ComSpec% /c del x", Kind::Start, u"%ComSpec%", u"/c del x"},
  };
  for (const Case& c : cases) {
    batch::Command command = batch::ParseLine(c.line);
    SCOPED_TRACE(cp::ToUtf8(c.line));
    ASSERT_EQ(command.kind, c.kind);
    if (c.kind == Kind::TaskKill) {
      EXPECT_EQ(command.image, c.text);
    }
    if (c.kind == Kind::ChangeDir) {
      EXPECT_EQ(command.path, c.text);
    }
    if (c.kind == Kind::ChangeDir) {
      EXPECT_EQ(command.changeDrive, c.changeDrive);
    }
    if (c.kind == Kind::Start) {
      EXPECT_EQ(command.program, c.text);
      EXPECT_EQ(command.arguments, c.arguments);
      EXPECT_EQ(command.wait, c.wait);
      EXPECT_EQ(command.showCommand, c.show);
    }
  }
  EXPECT_EQ(batch::ParseLine(u"d:").drive, u'D');
}

TEST(BatchLines, EverythingElseIsSkipped) {
  for (const char16_t* line : {u"", u"   ", u"del /q C:\\*.*", u"rem taskkill /F /IM explorer.exe",
                               u":: start x.exe", u"echo start x.exe", u"%COMSPEC% /c del x", u"x.exe | y.exe",
                               u"taskkill /IM explorer.exe", u"taskkill /F /IM", u"taskkill /F /T /IM x.exe",
                               u"taskkill /F /PID 1", u"C:\\", u"C:x", u"1:", u"cd", u"chdir  ", u"startx.exe",
                               u"\"start\" x.exe", u"set PATH=x", u"explorer.exe", u"call other.bat"})
    EXPECT_EQ(batch::ParseLine(line).kind, Kind::Skip) << cp::ToUtf8(line);
}

TEST(BatchLines, FileIsReadInTheDosPageWithAnyLineEnd) {
  // "chdir "C:\Папка\"" in code page 866, then LF and CR endings.
  std::string bytes = "chdir \"C:\\\x8F\xA0\xAF\xAA\xA0\\\"\r\nC:\nstart x.exe\rlast";
  std::vector<Text> lines = batch::SplitLines(bytes);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"chdir \"C:\\Папка\\\"");
  EXPECT_EQ(lines[1], u"C:");
  EXPECT_EQ(lines[2], u"start x.exe");
  EXPECT_EQ(lines[3], u"last");
  EXPECT_EQ(batch::SplitLines("a\r\n\r\nb\r\n").size(), 3u);
  EXPECT_TRUE(batch::SplitLines("").empty());
}

}  // namespace
