// The file-base builder's numbered names, and how a slot is filled when a name is
// taken or a copy fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foldertools/BuildFileBase.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/TempPrefix.h"
#include "tests/testing/UiTesting.h"

namespace {

using testing_support::HeldByAnotherProgram;
using testing_support::TempPrefix;
using Strings = std::vector<std::string>;

TEST(NumberedFileName, TakesTheExtensionOfTheNameOnly) {
  struct Case {
    std::int32_t index;
    const char16_t* source;
    const char16_t* name;
  };
  const Case cases[] = {
      {7, u"C:\\photos\\photo.jpg", u"FLx00000007.jpg"},
      {1234, u"C:\\docs\\readme", u"FLx000001234"},
      {12, u"C:\\a.tar.gz", u"FLx00000012.gz"},
      {3, u"C:\\my.dir\\readme", u"FLx00000003"},
      {0, u"C:\\trailing.", u"FLx00000000"},
      {1000, u"C:\\.hidden", u"FLx000001000.hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberedFileName(u"FLx00000", c.index, c.source), c.name) << c.index;
}

// Each entry of a folder as name=bytes, a link as name->.
Strings Contents(const TempPrefix& machine, const std::string& folder) {
  Strings out;
  for (const std::string& name : machine.List(folder)) {
    const std::string relative = folder + "/" + name;
    out.push_back(std::filesystem::is_symlink(machine.Host(relative)) ? name + "->"
                                                                      : name + "=" + machine.ReadFile(relative));
  }
  return out;
}

// Four files a to d, two to a folder. A name already taken passes its file over and
// hands the slot on, unless it holds that file's bytes; a copy that fails on a free
// name uses up its slot. What the base held before the run stays as it was.
TEST(BuildFileBase, ATakenNamePassesItsFileOverAndAFailedCopyUsesUpItsSlot) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<HeldByAnotherProgram>(const TempPrefix&)> before;
    Strings first, second;
  };
  const auto none = [](const TempPrefix&) { return std::unique_ptr<HeldByAnotherProgram>(); };
  const auto holdB = [](const TempPrefix& m) {
    auto held = std::make_unique<HeldByAnotherProgram>(m.Path("src/b.txt"), 0);
    EXPECT_TRUE(held->Held());
    return held;
  };
  const auto taken = [](const char* name, const char* bytes) {
    return [name, bytes](const TempPrefix& m) {
      m.MakeFile(std::string("base/BFx00000000/") + name, bytes);
      return std::unique_ptr<HeldByAnotherProgram>();
    };
  };
  // b.txt a link to nothing: listed, never copied.
  const auto unreadableB = [](const TempPrefix& m) {
    std::filesystem::remove(m.Host("src/b.txt"));
    m.MakeLink("src/b.txt", m.Host("nowhere"));
  };
  const Case cases[] = {
      {"every name free", none, {"FLx00000000.txt=a", "FLx00000001.txt=b"}, {"FLx00000002.txt=c", "FLx00000003.txt=d"}},
      {"a source held without sharing", holdB, {"FLx00000000.txt=a"}, {"FLx00000002.txt=c", "FLx00000003.txt=d"}},
      {"a name holding other bytes",
       taken("FLx00000001.txt", "other"),
       {"FLx00000000.txt=a", "FLx00000001.txt=other", "FLx00000002.txt=c"},
       {"FLx00000003.txt=d"}},
      {"a name in other letter case",
       taken("flx00000001.TXT", "other"),
       {"FLx00000000.txt=a", "FLx00000002.txt=c", "flx00000001.TXT=other"},
       {"FLx00000003.txt=d"}},
      {"a name holding the same bytes",
       taken("FLx00000001.txt", "b"),
       {"FLx00000000.txt=a", "FLx00000001.txt=b"},
       {"FLx00000002.txt=c", "FLx00000003.txt=d"}},
      {"a link to nothing under the name",
       [](const TempPrefix& m) {
         m.MakeLink("base/BFx00000000/FLx00000001.txt", m.Host("nowhere"));
         return std::unique_ptr<HeldByAnotherProgram>();
       },
       {"FLx00000000.txt=a", "FLx00000001.txt->", "FLx00000002.txt=c"},
       {"FLx00000003.txt=d"}},
      {"a held source whose name holds other bytes",
       [&](const TempPrefix& m) {
         taken("FLx00000001.txt", "other")(m);
         return holdB(m);
       },
       {"FLx00000000.txt=a", "FLx00000001.txt=other", "FLx00000002.txt=c"},
       {"FLx00000003.txt=d"}},
      {"a source that cannot be read, its name holding other bytes",
       [&](const TempPrefix& m) {
         unreadableB(m);
         return taken("FLx00000001.txt", "other")(m);
       },
       {"FLx00000000.txt=a", "FLx00000001.txt=other", "FLx00000002.txt=c"},
       {"FLx00000003.txt=d"}},
      {"a source that cannot be read, its name free",
       [&](const TempPrefix& m) {
         unreadableB(m);
         return std::unique_ptr<HeldByAnotherProgram>();
       },
       {"FLx00000000.txt=a"},
       {"FLx00000002.txt=c", "FLx00000003.txt=d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempPrefix machine;
    ui_testing::Harness harness;
    ASSERT_TRUE(harness.ok);
    for (const char* name : {"a", "b", "c", "d"}) machine.MakeFile(std::string("src/") + name + ".txt", name);
    auto held = c.before(machine);
    BuildFileBase({machine.Path("src")}, machine.Path("base"), 2, u"BFx00000", u"FLx00000", u"*.*", false, false);
    held.reset();
    EXPECT_EQ(machine.List("base"), (Strings{"BFx00000000", "BFx00000001"}));
    EXPECT_EQ(Contents(machine, "base/BFx00000000"), c.first);
    EXPECT_EQ(Contents(machine, "base/BFx00000001"), c.second);
    EXPECT_EQ(machine.List("src"), (Strings{"a.txt", "b.txt", "c.txt", "d.txt"}));
  }
}

// A file of the base lying in a source is found at its own name, whatever its letter
// case: it counts as placed and keeps its name, copied or moved.
TEST(BuildFileBase, AFileAlreadyInPlaceUnderItsNameInOtherCaseKeepsThatName) {
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "moving" : "copying");
    TempPrefix machine;
    ui_testing::Harness harness;
    ASSERT_TRUE(harness.ok);
    machine.MakeFile("src/a.txt", "a");
    machine.MakeFile("src/b.txt", "b");
    machine.MakeFile("src/BFx00000000/flx00000002.txt", "old");
    BuildFileBase({machine.Path("src")}, machine.Path("src"), 3, u"BFx00000", u"FLx00000", u"*.*", move, false);
    EXPECT_EQ(Contents(machine, "src/BFx00000000"),
              (Strings{"FLx00000000.txt=a", "FLx00000001.txt=b", "flx00000002.txt=old"}));
    EXPECT_EQ(machine.List("src"), move ? Strings{"BFx00000000"} : (Strings{"BFx00000000", "a.txt", "b.txt"}));
  }
}

}  // namespace
