// The file-base builder's numbered names.
#include <gtest/gtest.h>

#include "foldertools/BuildFileBase.h"

namespace {

TEST(NumberedFileName, TakesTheExtensionOfTheNameOnly) {
  struct Case {
    std::int32_t index;
    const char16_t* source;
    const char16_t* name;
  };
  const Case cases[] = {
      {7, u"C:\\photos\\photo.jpg", u"FLx00000007.jpg"}, {1234, u"C:\\docs\\readme", u"FLx000001234"},
      {12, u"C:\\a.tar.gz", u"FLx00000012.gz"},          {3, u"C:\\my.dir\\readme", u"FLx00000003"},
      {0, u"C:\\trailing.", u"FLx00000000"},             {1000, u"C:\\.hidden", u"FLx000001000.hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberedFileName(u"FLx00000", c.index, c.source), c.name) << c.index;
}

}  // namespace
