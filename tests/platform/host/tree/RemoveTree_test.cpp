// The deletion by folder handles: what it removes, what it never enters, and a
// folder swapped for a link while it works.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/tree.h"
#include "tests/testing/HostFixtures.h"
#include "tests/testing/TempPrefix.h"

namespace {

namespace fs = std::filesystem;
using testing_support::SpecialKind;

class RemoveTree : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }
  std::string Host(const std::string& relative) const { return machine_.Host(relative); }
  void File(const std::string& relative, const std::string& content = "x") const {
    machine_.MakeFile(relative, content);
  }
  bool Exists(const std::string& relative) const { return machine_.Exists(relative); }

  // Mounts on the folder relative (made here) a tmpfs, or the folder source bound;
  // false with the reason where mounting is refused.
  bool Mount(const std::string& kind, const std::string& relative, const std::string& source, std::string& why) {
    machine_.MakeFolder(relative);
    const std::string target = Host(relative);
    const int r = kind == "tmpfs" ? ::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=1m")
                                  : ::mount(Host(source).c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
    if (r != 0) {
      why = "mounting a " + kind + " is refused: " + std::strerror(errno);
      return false;
    }
    mounts_.push_back(target);
    return true;
  }

  testing_support::TempPrefix machine_;
  std::vector<std::string> mounts_;
};

TEST_F(RemoveTree, LinksGoAsLinksAndWhatTheyPointAtStays) {
  File("outside/keep.txt", "keep");
  File("tree/a.txt");
  machine_.MakeLink("tree/folderlink", Host("outside"));
  machine_.MakeLink("tree/filelink", Host("outside/keep.txt"));
  machine_.MakeLink("tree/dangling", Host("gone"));
  machine_.MakeLink("startlink", Host("outside"));
  EXPECT_EQ(host::RemoveTree(Host("tree")), 0);
  EXPECT_EQ(host::RemoveTree(Host("startlink")), 0);
  EXPECT_FALSE(Exists("tree"));
  EXPECT_FALSE(Exists("startlink"));
  EXPECT_EQ(machine_.ReadFile("outside/keep.txt"), "keep");
}

// A folder of the path that is a link, or the start itself being one, stops the
// deletion of an entry below it before anything outside is reached.
TEST_F(RemoveTree, APathThroughALinkIsNeverFollowed) {
  struct Case {
    const char* root;
    const char* relative;
    host::RemoveWhat what;
  };
  const Case cases[] = {
      {"tree", "sub/keep.txt", host::RemoveWhat::Entry}, {"tree", "sub", host::RemoveWhat::Contents},
      {"tree", "sub/inner", host::RemoveWhat::Tree},     {"startlink", "keep.txt", host::RemoveWhat::Entry},
      {"startlink", "inner", host::RemoveWhat::Folder},
  };
  File("outside/keep.txt", "keep");
  File("outside/inner/keep2.txt", "keep2");
  machine_.MakeFolder("tree");
  machine_.MakeLink("tree/sub", Host("outside"));
  machine_.MakeLink("startlink", Host("outside"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " " + c.relative);
    const int err = host::RemoveWithin(Host(c.root), c.relative, c.what, {});
    EXPECT_TRUE(err == ELOOP || err == ENOTDIR) << std::strerror(err);
    EXPECT_EQ(machine_.ReadFile("outside/keep.txt"), "keep");
    EXPECT_EQ(machine_.ReadFile("outside/inner/keep2.txt"), "keep2");
  }
  // The entry named last is never followed either: the link goes itself.
  EXPECT_EQ(host::RemoveWithin(Host("tree"), "sub", host::RemoveWhat::Tree, {}), 0);
  EXPECT_FALSE(Exists("tree/sub"));
  EXPECT_EQ(machine_.ReadFile("outside/keep.txt"), "keep");
}

TEST_F(RemoveTree, PathsLeavingTheRootAreRefused) {
  File("tree/a.txt");
  for (const char* relative : {"../tree/a.txt", "./a.txt", "a.txt/", "/a.txt"})
    EXPECT_EQ(host::RemoveWithin(Host("tree"), relative, host::RemoveWhat::Entry, {}), EINVAL) << relative;
  EXPECT_TRUE(Exists("tree/a.txt"));
  EXPECT_EQ(host::RemoveWithin(Host("tree"), "a.txt", host::RemoveWhat::Entry, {}), 0);
}

TEST_F(RemoveTree, WhatTellsWhichKindsGo) {
  File("tree/f.txt");
  machine_.MakeFolder("tree/d");
  EXPECT_EQ(host::RemoveWithin(Host("tree"), "d", host::RemoveWhat::Entry, {}), EISDIR);
  EXPECT_EQ(host::RemoveWithin(Host("tree"), "f.txt", host::RemoveWhat::Folder, {}), ENOTDIR);
  EXPECT_TRUE(Exists("tree/d"));
  EXPECT_TRUE(Exists("tree/f.txt"));
  EXPECT_EQ(host::RemoveWithin(Host("tree"), "", host::RemoveWhat::Contents, {}), 0);
  EXPECT_EQ(machine_.List("tree"), std::vector<std::string>{});
}

// Devices, pipes and sockets go by their names: nothing is opened, so a pipe without
// a writer holds nothing up.
TEST_F(RemoveTree, SpecialFilesAreRemovedLikeFiles) {
  for (SpecialKind kind : {SpecialKind::CharDevice, SpecialKind::Fifo, SpecialKind::Socket}) {
    const std::string name = testing_support::SpecialName(kind);
    machine_.MakeFolder(name + "/tree");
    std::string why = testing_support::MakeSpecial(kind, Host(name + "/tree/node"));
    if (why.empty()) why = testing_support::MakeSpecial(kind, Host(name + "/single"));
    if (!why.empty()) {
      std::cout << "[  SKIPPED ] " << name << ": " << why << "\n";
      continue;
    }
    EXPECT_EQ(host::RemoveWithin(Host(name), "single", host::RemoveWhat::Entry, {}), 0) << name;
    EXPECT_EQ(host::RemoveTree(Host(name + "/tree")), 0) << name;
    EXPECT_EQ(machine_.List(name), std::vector<std::string>{}) << name;
  }
}

TEST_F(RemoveTree, RulesDecideTheOrderAndWhatStays) {
  File("tree/b.txt");
  File("tree/a.txt");
  File("tree/held.txt");
  machine_.MakeFolder("tree/c");
  std::vector<std::string> asked;
  host::RemoveRules rules;
  rules.order = [](std::vector<std::string>& names) { std::sort(names.begin(), names.end()); };
  rules.fileMayGo = [&](int, const std::string& name, const struct stat&) {
    asked.push_back(name);
    return name != "held.txt";
  };
  // A file that stays is the folder's failure only where files count.
  rules.fileFailuresCount = false;
  rules.stopAtFirstFailure = true;
  EXPECT_EQ(host::RemoveWithin(Host("tree"), "", host::RemoveWhat::Contents, rules), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"a.txt", "b.txt", "held.txt"}));
  EXPECT_EQ(machine_.List("tree"), std::vector<std::string>{"held.txt"});
  rules.fileFailuresCount = true;
  EXPECT_EQ(host::RemoveWithin(Host("tree"), "", host::RemoveWhat::Contents, rules), EBUSY);
  // An emptied folder the rules keep stays, and so does what holds it.
  machine_.MakeFolder("kept/inner");
  rules.folderMayGo = [](const struct stat&) { return false; };
  EXPECT_EQ(host::RemoveTree(Host("kept"), rules), EACCES);
  EXPECT_TRUE(Exists("kept/inner"));
}

// A mount inside the tree is neither entered nor removed; a start that is a mount
// point is emptied and then cannot go. A bind mount of a folder of the same file
// system counts as much as another file system.
TEST_F(RemoveTree, MountPointsInsideAreNeverEnteredAndAtTheStartAreEmptied) {
  struct Case {
    const char* kind;
    bool atStart;
  };
  for (const Case& c : {Case{"tmpfs", false}, Case{"bind", false}, Case{"tmpfs", true}, Case{"bind", true}}) {
    const std::string label = std::string(c.kind) + (c.atStart ? " at the start" : " inside");
    SCOPED_TRACE(label);
    fs::remove_all(Host("tree"));
    fs::remove_all(Host("source"));
    File("source/canary.txt", "canary");
    if (!c.atStart) File("tree/a.txt");
    std::string why;
    const std::string mount = c.atStart ? "tree" : "tree/mnt";
    if (!Mount(c.kind, mount, "source", why)) {
      std::cout << "[  SKIPPED ] " << label << ": " << why << "\n";
      continue;
    }
    if (std::string(c.kind) == "tmpfs") File(mount + "/canary.txt", "canary");
    File(mount + "/sub/b.txt");
    EXPECT_TRUE(host::IsMountRoot(Host(mount)));
    const int err = host::RemoveTree(Host("tree"));
    EXPECT_TRUE(Exists(mount));
    if (c.atStart) {
      EXPECT_EQ(err, EBUSY) << std::strerror(err);
      EXPECT_EQ(machine_.List("tree"), std::vector<std::string>{});
    } else {
      EXPECT_NE(err, 0);
      EXPECT_EQ(machine_.ReadFile(mount + "/canary.txt"), "canary");
      EXPECT_TRUE(Exists(mount + "/sub/b.txt"));
      EXPECT_FALSE(Exists("tree/a.txt"));
      // Nor is an entry below it reached through it.
      EXPECT_EQ(host::RemoveWithin(Host("tree"), "mnt/canary.txt", host::RemoveWhat::Entry, {}), EXDEV);
      EXPECT_EQ(machine_.ReadFile(mount + "/canary.txt"), "canary");
    }
    ::umount2(mounts_.back().c_str(), MNT_DETACH);
    mounts_.pop_back();
  }
}

TEST_F(RemoveTree, OnlyMountRootsAreMountRoots) {
  machine_.MakeFolder("plain");
  machine_.MakeLink("link", "/");
  EXPECT_FALSE(host::IsMountRoot(Host("plain")));
  EXPECT_FALSE(host::IsMountRoot(Host("link")));  // a link, even to a root, is a link
  EXPECT_TRUE(host::IsMountRoot("/"));
  const int fd = ::open(Host("plain").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(host::IsMountRootFd(fd));
  ::close(fd);
}

// Another process keeps exchanging a folder of the tree with a link to a folder
// outside it (renameat2 with RENAME_EXCHANGE) while the tree is deleted: whatever
// the moment, no file outside goes.
TEST_F(RemoveTree, AFolderSwappedForALinkInALoopNeverLetsTheDeletionOut) {
  constexpr int kFiles = 3000;
  machine_.MakeFolder("tree/sub");
  for (int i = 0; i < kFiles; ++i) std::ofstream(Host("tree/sub") + "/f" + std::to_string(i)) << "t";
  machine_.MakeFolder("out");
  for (int i = 0; i < kFiles; ++i) std::ofstream(Host("out") + "/f" + std::to_string(i)) << "canary";
  machine_.MakeFolder("spare");
  machine_.MakeLink("spare/sub", Host("out"));
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::atomic<int> refused{0};
  std::thread swapper([&] {
    const std::string a = Host("tree/sub"), b = Host("spare/sub");
    while (!stop) {
      if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
        ++swaps;
      } else if (errno == EINVAL || errno == ENOSYS) {
        refused = errno;
        break;
      }
    }
  });
  // The deletion starts only once the swapping has: a loaded machine may otherwise
  // run the whole deletion before the thread's first exchange.
  while (swaps.load() == 0 && refused.load() == 0) std::this_thread::yield();
  if (refused.load() != 0) {
    stop = true;
    swapper.join();
    GTEST_SKIP() << "this file system refuses renameat2 with RENAME_EXCHANGE";
  }
  // Each round removes what it can; the loop ends once the tree is gone.
  for (int round = 0; round < 1000 && Exists("tree"); ++round) host::RemoveTree(Host("tree"));
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_FALSE(Exists("tree"));
  std::size_t canaries = 0;
  for (const auto& entry : fs::directory_iterator(Host("out"))) canaries += entry.path().filename().string()[0] == 'f';
  EXPECT_EQ(canaries, static_cast<std::size_t>(kFiles));
}

}  // namespace
