// Path resolution: separators, relative forms, Win32 name rules, names through
// the ANSI page and case-insensitive matching.
#include "tests/testing/TempPrefix.h"

using testing_support::TempPrefixTest;

namespace {

class PathsTest : public TempPrefixTest {};

TEST_F(PathsTest, CaseInsensitiveMatchFolderByFolder) {
  machine.MakeFile("Mixed/Case/File.TXT", "x");
  EXPECT_EQ(host::ToHostPath(machine.Path() + u"\\mixed\\CASE\\file.txt"), machine.Host("Mixed/Case/File.TXT"));
  EXPECT_EQ(host::ToHostPath(machine.Path() + u"/MIXED/case/FILE.txt"), machine.Host("Mixed/Case/File.TXT"));
  // A missing last name keeps the case the program gave (for creation).
  EXPECT_EQ(host::ToHostPath(machine.Path() + u"\\mixed\\NewName.Txt"), machine.Host("Mixed/NewName.Txt"));
}

TEST_F(PathsTest, ExactMatchWinsOverAnotherCase) {
  machine.MakeFile("abc.txt", "lower");
  machine.MakeFile("ABC.txt", "upper");
  EXPECT_EQ(host::ToHostPath(machine.Path("ABC.txt")), machine.Host("ABC.txt"));
  EXPECT_EQ(host::ToHostPath(machine.Path("abc.txt")), machine.Host("abc.txt"));
}

TEST_F(PathsTest, CyrillicNamesMatchWithoutRegardToCase) {
  machine.MakeFile("\xd0\x9f\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.txt", "x");  // Папка/файл.txt
  Text path = machine.Path() + u"\\ПАПКА\\ФАЙЛ.TXT";
  EXPECT_EQ(host::ToHostPath(path), machine.Host("Папка/файл.txt"));
  EXPECT_NE(win::GetFileAttributesA(path), win::INVALID_FILE_ATTRIBUTES);
}

TEST_F(PathsTest, DotsBlanksAndDoubledSeparatorsFold) {
  machine.MakeFile("d/f.txt", "x");
  const std::string want = machine.Host("d/f.txt");
  for (Text tail : std::vector<Text>{u"\\d\\f.txt", u"\\d\\.\\f.txt", u"\\d\\..\\d\\f.txt", u"\\\\d\\\\f.txt", u"\\d\\f.txt.",
                    u"\\d\\f.txt  ", u"\\d.\\f.txt", u"\\d \\f.txt. .", u"/d/f.txt"})
    EXPECT_EQ(host::ToHostPath(machine.Path() + tail), want) << cp::ToUtf8(tail);
  EXPECT_EQ(host::ToHostPath(u"Z:\\..\\..\\usr"), "/usr");  // ".." stops at the root
}

TEST_F(PathsTest, CharactersWindowsRefusesGiveInvalidName) {
  machine.MakeFolder("d");
  for (Text name : std::vector<Text>{u"a<b", u"a>b", u"a:b", u"a\"b", u"a|b", u"a?b", u"a*b", u"a\x01" "b", u"tab\tx"}) {
    Text path = machine.Path("d") + u"\\" + name;
    EXPECT_EQ(host::ToHostPath(path), std::nullopt) << cp::ToUtf8(name);
    EXPECT_EQ(win::GetFileAttributesA(path), win::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME) << cp::ToUtf8(name);
    EXPECT_EQ(win::CreateFileA(path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME);
  }
  EXPECT_TRUE(machine.List("d").empty());
}

TEST_F(PathsTest, CharactersOutsideTheAnsiPageArriveAsSubstitutes) {
  // 日 has no byte in Windows-1251: the program sees "?", which no call accepts.
  Text path = machine.Path() + u"\\日.txt";
  EXPECT_EQ(win::CreateFileA(path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME);
  EXPECT_TRUE(machine.List().empty());
}

TEST_F(PathsTest, MissingDriveAndNetworkPathsFail) {
  EXPECT_EQ(win::GetFileAttributesA(u"Q:\\x.txt"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(win::GetFileAttributesA(u"\\\\server\\share\\x"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_BAD_NETPATH);
  EXPECT_EQ(win::GetFileAttributesA(u""), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

TEST_F(PathsTest, MissingFileAndMissingFolderAreTold) {
  machine.MakeFolder("d");
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("d/none.txt")), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("nofolder/none.txt")), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  machine.MakeFile("file.txt");
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("file.txt/x")), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

TEST_F(PathsTest, LinkLoopsFailWithoutHanging) {
  machine.MakeLink("a", machine.Host("b"));
  machine.MakeLink("b", machine.Host("a"));
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("a")), win::FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("a\\x.txt")), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::CreateFileA(machine.Path("a"), win::GENERIC_READ, 0, win::OPEN_EXISTING), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::CreateFileA(machine.Path("a\\new.txt"), win::GENERIC_WRITE, 0, win::CREATE_ALWAYS),
            win::INVALID_HANDLE_VALUE);
  EXPECT_FALSE(win::CreateDirectoryA(machine.Path("b\\sub")));
  EXPECT_TRUE(win::DeleteFileA(machine.Path("a")));  // the link itself
  EXPECT_TRUE(machine.Exists("b"));
}

TEST_F(PathsTest, ShortNamesResolveToTheirFile) {
  machine.MakeFile("Long File Name.text", "x");
  Text shortPath = win::GetShortPathNameA(machine.Path("Long File Name.text"));
  ASSERT_FALSE(shortPath.empty());
  EXPECT_EQ(shortPath.substr(shortPath.rfind(u'\\') + 1), u"LONGFI~1.TEX");
  EXPECT_EQ(host::ToHostPath(machine.Path() + u"\\longfi~1.tex"), machine.Host("Long File Name.text"));
  EXPECT_EQ(win::GetShortPathNameA(machine.Path("missing.txt")), u"");
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

}  // namespace
