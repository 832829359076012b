// Paths as long as Windows takes and no longer: a name padded with thousands of
// separators is refused, never walked from the root it collapses to.
#include <algorithm>

#include "tests/testing/TempPrefix.h"

using testing_support::TempPrefixTest;

namespace {

class PathLimit : public TempPrefixTest {};

TEST_F(PathLimit, PathsOfMaxPathCharactersOrMoreFail) {
  machine.MakeFile("f.txt", "x");
  const Text base = machine.Path();  // the data folder, without a trailing separator
  ASSERT_LT(base.size() + 10, win::MAX_PATH);
  // Padding to exactly n characters with separators before the name.
  auto padded = [&](std::size_t n) {
    Text name = u"\\f.txt";
    return base + Text(n - base.size() - name.size(), u'\\') + name;
  };
  struct Case {
    Text path;
    bool found;
  } cases[] = {
      {padded(win::MAX_PATH - 1), true},
      {padded(win::MAX_PATH), false},
      {padded(5000), false},
      {u"Z:" + Text(3000, u'\\'), false},
      {u"Z:" + Text(3000, u'/') + u"tmp", false},
  };
  for (const Case& c : cases) {
    const std::string shown = std::to_string(c.path.size()) + " characters";
    win::SetLastError(0);
    const win::DWORD attributes = win::GetFileAttributesA(c.path);
    if (c.found) {
      EXPECT_NE(attributes, win::INVALID_FILE_ATTRIBUTES) << shown;
      continue;
    }
    EXPECT_EQ(attributes, win::INVALID_FILE_ATTRIBUTES) << shown;
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE) << shown;
    win::WIN32_FIND_DATA data;
    EXPECT_EQ(win::FindFirstFileA(c.path + u"\\*.*", data), win::INVALID_HANDLE_VALUE) << shown;
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE) << shown;
  }
}

// The limit holds for the full path too: a short relative name below a deep
// current folder is refused once the two together reach it.
TEST_F(PathLimit, RelativeNamesCountWithTheCurrentFolder) {
  // A current folder of MAX_PATH - 20 characters, in components of at most 30.
  std::string deep;
  for (std::size_t left; (left = win::MAX_PATH - 20 - machine.Path(deep).size()) > 0;)
    deep += "/" + std::string(std::min<std::size_t>(left - 1, 30), 'd');
  deep.erase(0, 1);
  machine.MakeFile(deep + "/short.txt", "x");
  ASSERT_TRUE(win::SetCurrentDirectoryA(machine.Path(deep)));
  const Text folder = win::GetCurrentDirectoryA();
  const std::size_t room = win::MAX_PATH - 1 - folder.size() - 1;  // characters left for a name
  machine.MakeFile(deep + "/" + std::string(room, 'n'), "x");
  EXPECT_NE(win::GetFileAttributesA(u"short.txt"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(win::GetFileAttributesA(Text(room, u'n')), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetFileAttributesA(Text(room + 1, u'n')), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
