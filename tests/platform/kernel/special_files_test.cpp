// Devices, pipes and sockets in the program's folders: like Windows' devices they
// can be neither deleted, replaced, cut short nor moved, so a careless save never
// puts a file in their place.
#include <sys/stat.h>

#include <functional>

#include "tests/testing/HostFixtures.h"
#include "tests/testing/TempPrefix.h"

using testing_support::SpecialKind;
using testing_support::TempPrefixTest;
using namespace win;

namespace {

class SpecialFiles : public TempPrefixTest, public ::testing::WithParamInterface<SpecialKind> {
 protected:
  void SetUp() override {
    std::string why = testing_support::MakeSpecial(GetParam(), machine.Host("special"));
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::lstat(machine.Host("special").c_str(), &before_), 0);
    machine.MakeFile("plain.txt", "text");
  }
  // The entry is still the one made, of its kind.
  void ExpectUntouched() {
    struct stat now{};
    ASSERT_EQ(::lstat(machine.Host("special").c_str(), &now), 0) << "the entry is gone";
    EXPECT_EQ(now.st_ino, before_.st_ino);
    EXPECT_EQ(now.st_mode, before_.st_mode);
    EXPECT_EQ(now.st_rdev, before_.st_rdev);
  }
  struct stat before_{};
};

TEST_P(SpecialFiles, AreNeitherDeletedReplacedTruncatedNorMoved) {
  const Text special = machine.Path("SPECIAL"), plain = machine.Path("plain.txt");
  struct Step {
    const char* what;
    std::function<bool()> call;
  } steps[] = {
      {"DeleteFileA", [&] { return DeleteFileA(special); }},
      {"MoveFileExA over it", [&] { return MoveFileExA(plain, special, MOVEFILE_REPLACE_EXISTING); }},
      {"MoveFileExA over it, copy allowed",
       [&] { return MoveFileExA(plain, special, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED); }},
      {"MoveFileExA of it", [&] { return MoveFileExA(special, machine.Path("moved"), 0); }},
      {"CopyFileA over it", [&] { return CopyFileA(plain, special, false); }},
      {"CreateFileA CREATE_ALWAYS", [&] {
         HANDLE h = CreateFileA(special, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return h != INVALID_HANDLE_VALUE;
       }},
      {"CreateFileA TRUNCATE_EXISTING", [&] {
         HANDLE h = CreateFileA(special, GENERIC_WRITE, FILE_SHARE_READ, TRUNCATE_EXISTING);
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return h != INVALID_HANDLE_VALUE;
       }},
  };
  for (const Step& step : steps) {
    SetLastError(0);
    EXPECT_FALSE(step.call()) << step.what;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << step.what;
    ExpectUntouched();
  }
  EXPECT_EQ(machine.ReadFile("plain.txt"), "text");
  EXPECT_FALSE(machine.Exists("moved"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles,
                         ::testing::Values(SpecialKind::CharDevice, SpecialKind::Fifo, SpecialKind::Socket),
                         [](const auto& p) { return std::string(testing_support::SpecialName(p.param)); });

}  // namespace
