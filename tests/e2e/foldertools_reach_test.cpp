// How far the tree tools reach: "/DRE ", "/FLE ", "/EFD " and "/DXR " stay inside
// the folder named, whatever is mounted in it or at it, whatever kind of entry it
// holds, and whatever another program swaps into it while they work.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/foldertools_e2e.h"
#include "tests/testing/HostFixtures.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using testing_support::SpecialKind;

class Reach : public foldertools_e2e::FolderToolRun {
 protected:
  void SetUp() override {
    FolderToolRun::SetUp();
    alsoQt_ = false;  // the Qt run's copy of the machine has no mounts, nodes or swaps in it
  }
  // Mounts on the folder relative (made here) a small tmpfs, or the folder source
  // bound; false with the reason where mounting is refused.
  bool Mount(const std::string& kind, const std::string& relative, const std::string& source, std::string& why) {
    if (kind == "tmpfs") return MountTmpfs(relative, why);
    Folder(relative);
    const std::string target = Host(relative);
    if (::mount(Host(source).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      why = std::string("a bind mount is refused: ") + std::strerror(errno);
      return false;
    }
    mounts_.push_back(target);
    return true;
  }
  void Unmount() {
    ::umount2(mounts_.back().c_str(), MNT_DETACH);
    mounts_.pop_back();
  }
  std::string Read(const std::string& relative) const { return machine_.ReadFile(relative); }
};

// A tmpfs and a bind mount of a folder outside, each inside the tree (tree\mnt,
// holding a canary) and as the tree itself. Inside, no tool enters it; at the
// start, each walks it as it walks a drive root, and still enters no mount below
// it (a tmpfs at tree\inner, holding a canary).
TEST_F(Reach, MountsInsideTheTreeAreNeverEnteredAndAMountedStartIsWalked) {
  struct Row {
    const char* tool;
    const char* kind;
    bool atStart;
  };
  const Row rows[] = {
      {"/DRE", "tmpfs", false}, {"/DRE", "bind", false}, {"/DRE", "tmpfs", true}, {"/DRE", "bind", true},
      {"/EFD", "tmpfs", false}, {"/EFD", "bind", false}, {"/EFD", "tmpfs", true}, {"/EFD", "bind", true},
      {"/DXR", "tmpfs", false}, {"/DXR", "bind", false}, {"/DXR", "tmpfs", true}, {"/DXR", "bind", true},
  };
  SetSetting(u"EmptyFolderSize", u"1");
  int ran = 0;
  std::string why;
  for (const Row& row : rows) {
    const std::string tool = row.tool;
    const std::string label = tool + " with a " + row.kind + (row.atStart ? " as the start" : " inside");
    SCOPED_TRACE(label);
    fs::remove_all(Host("tree"));
    fs::remove_all(Host("src"));
    File("src/canary.txt", "canary");
    if (row.atStart) {
      if (!Mount(row.kind, "tree", "src", why)) continue;
      fs::remove(Host("tree/canary.txt"));  // the bound folder's: here it is the tree's own
      File("tree/x.txt", "xxxx");
      File("tree/sub/b.txt", "b");
      if (!MountTmpfs("tree/inner", why)) {
        Unmount();
        continue;
      }
      File("tree/inner/canary.txt", "canary");
    } else {
      File("tree/a.txt", "aaaa");
      if (!Mount(row.kind, "tree/mnt", "src", why)) continue;
      if (std::string(row.kind) == "tmpfs") File("tree/mnt/canary.txt", "canary");
    }
    ++ran;
    if (tool == "/DRE") {
      auto result = Run("/DRE " + T("tree"), {"answer msgbox yes", "wait 3000", "dump", "close frmEraser"});
      EXPECT_FALSE(result.timedOut);
      const Strings lines = Items("frmEraser", "lbMain", 0);
      if (row.atStart) {
        // Emptied but for the mount below it; the mount point itself cannot go, so
        // it is retried.
        EXPECT_EQ(machine_.List("tree"), Strings{"inner"});
        EXPECT_EQ(lines, (Strings{"Удален " + T("tree\\x.txt"), "Удален " + T("tree\\sub\\b.txt"), T("tree"),
                                  T("tree\\inner"), T("tree\\sub")}));
      } else {
        EXPECT_EQ(Read("tree/mnt/canary.txt"), "canary");
        EXPECT_FALSE(Exists("tree/a.txt"));
        EXPECT_EQ(lines, (Strings{"Удален " + T("tree\\a.txt"), T("tree"), T("tree\\mnt")}));
      }
    } else if (tool == "/EFD") {
      Run("/EFD " + T("tree"), {"dump", "answer msgbox yes", "key frmEmptyFolders.lbMain up 65 ctrl",
                                "key frmEmptyFolders.lbMain up 46", "dump"});
      const Strings listed = Items("frmEmptyFolders", "lbMain", 0);
      const Strings after = Items("frmEmptyFolders", "lbMain", 1);
      if (row.atStart) {
        EXPECT_EQ(listed, (Strings{T("tree"), T("tree\\inner"), T("tree\\sub")}));
        EXPECT_EQ(after, (Strings{"Нет доступа к " + T("tree"), "Нет доступа к " + T("tree\\inner"),
                                  "Удален " + T("tree\\sub")}));
        EXPECT_EQ(machine_.List("tree"), Strings{"inner"});
      } else {
        EXPECT_EQ(listed, (Strings{T("tree"), T("tree\\mnt")}));
        EXPECT_EQ(after, (Strings{"Нет доступа к " + T("tree"), "Нет доступа к " + T("tree\\mnt")}));
        EXPECT_EQ(Read("tree/mnt/canary.txt"), "canary");
        EXPECT_FALSE(Exists("tree/a.txt"));
      }
    } else {
      Run("/DXR " + T("tree"), {"answer input k"});
      EXPECT_EQ(EndCode(), 0);
      if (row.atStart) {
        EXPECT_NE(Read("tree/x.txt"), "xxxx");
        EXPECT_NE(Read("tree/sub/b.txt"), "b");
      } else {
        EXPECT_NE(Read("tree/a.txt"), "aaaa");
        EXPECT_EQ(Read("tree/mnt/canary.txt"), "canary");
      }
    }
    if (row.atStart) {
      EXPECT_EQ(Read("tree/inner/canary.txt"), "canary");
      Unmount();
    }
    Unmount();
  }
  if (ran == 0) GTEST_SKIP() << why;
}

// Devices, pipes and sockets go like files, by their names: neither window waits on
// one forever.
TEST_F(Reach, DevicesPipesAndSocketsAreDeletedLikeFiles) {
  int made = 0;
  std::string why;
  for (SpecialKind kind : {SpecialKind::CharDevice, SpecialKind::Fifo, SpecialKind::Socket}) {
    const std::string name = testing_support::SpecialName(kind);
    SCOPED_TRACE(name);
    Folder(name + "/tree");
    File(name + "/tree/a.txt", "a");
    why = testing_support::MakeSpecial(kind, Host(name + "/tree/node"));
    if (why.empty()) why = testing_support::MakeSpecial(kind, Host(name + "/single"));
    if (!why.empty()) continue;
    ++made;
    for (const std::string& arguments : {"/DRE " + T(name + "\\tree"), "/FLE " + T(name + "\\single")}) {
      auto result = Run(arguments, {"answer msgbox yes"});
      EXPECT_FALSE(result.timedOut) << arguments;
      EXPECT_EQ(EndCode(), 0) << arguments;
      EXPECT_EQ(Items("frmEraser", "lbMain"), Strings{"Объекты удалены"}) << arguments;
    }
    EXPECT_EQ(machine_.List(name), Strings{});
  }
  if (made == 0) GTEST_SKIP() << why;
}

// Another process keeps exchanging tree\sub, 3,000 files, with a link to out\, which
// holds 3,000 canaries of the same names (renameat2 with RENAME_EXCHANGE), all
// through the deletion. Whatever the moment, no canary goes.
TEST_F(Reach, AFolderSwappedForALinkInALoopDuringTheDeletionLosesNoOutsideFile) {
  constexpr int kFiles = 3000;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    fs::remove_all(Host("tree"));
    fs::remove_all(Host("spare"));
    fs::remove_all(Host("out"));
    Folder("tree/sub");
    Folder("out");
    for (int i = 0; i < kFiles; ++i) {
      std::ofstream(Host("tree/sub") / ("f" + std::to_string(i))) << "tree";
      std::ofstream(Host("out") / ("f" + std::to_string(i))) << "canary";
    }
    Folder("spare");
    machine_.MakeLink("spare/sub", Host("out").string());
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
      const std::string a = Host("tree/sub"), b = Host("spare/sub");
      while (!stop)
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    });
    auto result = Run("/DRE " + T("tree"), {"answer msgbox yes"});
    stop = true;
    swapper.join();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(EndCode(), 0);
    EXPECT_GT(swaps.load(), 0);
    EXPECT_FALSE(Exists("tree"));
    int canaries = 0;
    for (int i = 0; i < kFiles; ++i) canaries += Read("out/f" + std::to_string(i)) == "canary";
    EXPECT_EQ(canaries, kFiles);
  }
}

}  // namespace
