// The copy engine on a throw-away machine: which files it copies and where, what
// it counts, and when a move deletes a source. Faults (a source that vanishes,
// grows or is held, a full disk) are staged through the status line, which the
// engine updates before it handles each file.
#include "copy/CopyEngine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <atomic>

#include "checksums/ChecksumFileList.h"
#include "platform/ui/toolkit.h"
#include "support/Checksums.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/ReadGate.h"
#include "tests/testing/TempPrefix.h"

namespace {

using testing_support::TempPrefix;

Text ChecksumTextFor(const Text& path) { return ChecksumText(FastCRC(path, 512)); }
namespace fs = std::filesystem;

class RecordingView : public CopyView {
 public:
  bool reportOnly = false;
  bool onlyMissing = false;
  std::vector<Text> statuses;
  std::vector<Text> entries;
  std::int32_t max = -1, value = -1;
  bool atMax = false;
  std::optional<bool> panel;
  // Runs when the engine turns to a file ("Обзор ..." and the file's path).
  std::function<void(const Text& file)> onFile;

  bool ReportOnly() override { return reportOnly; }
  bool OnlyMissing() override { return onlyMissing; }
  void ShowStatus(const Text& text, bool) override {
    statuses.push_back(text);
    const Text prefix = u"Обзор ...";
    if (onFile && text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0)
      onFile(text.substr(prefix.size()));
  }
  void SetProgressMax(std::int32_t m) override { max = m; }
  void SetProgress(std::int32_t v) override { value = v; }
  void ProgressToMax() override { atMax = true; }
  void AddReportEntry(const Text& path) override { entries.push_back(path); }
  void ShowReportPanel(bool visible) override { panel = visible; }
};

struct Options {
  bool flatten = false, move = false;
  Text dest2, list;
  Text masks = u"*.*";
};

class CopyEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::StartOptions options;
    options.backend = "headless";
    options.scriptLines = std::vector<std::string>{};
    options.quietLastDump = true;
    ASSERT_TRUE(ui::Start(options));
    InitCRCTable();
    CopyErrorCount = -7;
  }
  std::int32_t Run(const std::string& source, const std::string& dest, const Options& o = Options()) {
    return CopyFolderTree(machine.Path(source), machine.Path(dest), o.masks, o.flatten, o.move, false, o.dest2,
                          o.list, view);
  }
  TempPrefix machine;
  RecordingView view;
};

// 600 bytes of "a" with one letter in the middle: the fast test sees only the
// first 512 bytes, the 512 before the last byte and the length.
std::string MiddleDiffers(char middle) {
  std::string bytes(1200, 'a');
  bytes[600] = middle;
  return bytes;
}

TEST_F(CopyEngine, CopiesMissingAndDifferingTargetsAndLeavesEqualOnes) {
  machine.MakeFile("src/new.txt", "new");
  machine.MakeFile("src/sub/differs.txt", "source");
  machine.MakeFile("dst/sub/differs.txt", "target!");
  machine.MakeFile("src/equal.txt", MiddleDiffers('x'));
  machine.MakeFile("dst/equal.txt", MiddleDiffers('y'));  // equal by the fast test
  EXPECT_EQ(Run("src", "dst"), 2);
  EXPECT_EQ(CopyErrorCount, 0);
  EXPECT_EQ(machine.ReadFile("dst/new.txt"), "new");
  EXPECT_EQ(machine.ReadFile("dst/sub/differs.txt"), "source");
  EXPECT_EQ(machine.ReadFile("dst/equal.txt"), MiddleDiffers('y'));
  EXPECT_TRUE(view.atMax);
  EXPECT_EQ(view.max, 2);
  ASSERT_TRUE(view.panel.has_value());
  EXPECT_FALSE(*view.panel);
}

TEST_F(CopyEngine, NoFileOrNoSourceFolderEndsWithNothingCounted) {
  machine.MakeFolder("src");
  machine.MakeFile("file.txt", "a file, not a folder");
  for (const char* source : {"src", "missing", "file.txt"}) {
    RecordingView fresh;
    view = fresh;
    CopyErrorCount = -7;
    EXPECT_EQ(Run(source, "dst"), 0) << source;
    EXPECT_EQ(CopyErrorCount, 0) << source;
    EXPECT_TRUE(view.atMax) << source;
    EXPECT_FALSE(machine.Exists("dst")) << source;
  }
}

TEST_F(CopyEngine, OnlyMissingTakesAnyExistingTargetAsUpToDateAndAMoveKeepsItsSource) {
  machine.MakeFile("src/a.txt", "new content");
  machine.MakeFile("src/b.txt", "only here");
  machine.MakeFile("dst/a.txt", "old");
  view.onlyMissing = true;
  Options o;
  o.move = true;
  EXPECT_EQ(Run("src", "dst", o), 1);
  EXPECT_EQ(CopyErrorCount, 0);
  EXPECT_EQ(machine.ReadFile("dst/a.txt"), "old");
  EXPECT_TRUE(machine.Exists("src/a.txt"));
  EXPECT_EQ(machine.ReadFile("dst/b.txt"), "only here");
  EXPECT_FALSE(machine.Exists("src/b.txt"));
}

TEST_F(CopyEngine, FlatteningRenamesAClashWithTheChecksumAndASecondRunCopiesOnceMore) {
  machine.MakeFile("src/a/x.txt", "first");
  machine.MakeFile("src/b/x.txt", "second");
  Options o;
  o.flatten = true;
  EXPECT_EQ(Run("src", "dst", o), 2);
  std::string second = cp::ToAnsi(ChecksumTextFor(machine.Path("src/b/x.txt")));
  std::string first = cp::ToAnsi(ChecksumTextFor(machine.Path("src/a/x.txt")));
  EXPECT_EQ(machine.ReadFile("dst/x.txt"), "first");
  EXPECT_EQ(machine.ReadFile("dst/" + second + "x.txt"), "second");
  // Every plain name is taken now: the first file goes to its own prefixed name.
  EXPECT_EQ(Run("src", "dst", o), 1);
  EXPECT_EQ(machine.ReadFile("dst/" + first + "x.txt"), "first");
  EXPECT_EQ(Run("src", "dst", o), 0);
  EXPECT_EQ(CopyErrorCount, 0);
  EXPECT_EQ(machine.List("dst").size(), 3u);
}

TEST_F(CopyEngine, SecondDestinationGetsOnlyFilesThatNeededCopyingByName) {
  machine.MakeFile("src/a/one.txt", "one");
  machine.MakeFile("src/b/one.txt", "other one");
  machine.MakeFile("src/same.txt", "same");
  machine.MakeFile("dst/same.txt", "same");
  Options o;
  o.dest2 = machine.Path("second");
  EXPECT_EQ(Run("src", "dst", o), 2);
  EXPECT_EQ(machine.List("second"), std::vector<std::string>{"one.txt"});
  EXPECT_EQ(machine.ReadFile("second/one.txt"), "other one");  // the later one in walk order
}

TEST_F(CopyEngine, ReportOnlyListsWhatNeedsCopyingAndCreatesOnlyTheFolders) {
  machine.MakeFile("src/a.txt", "a");
  machine.MakeFile("src/deep/b.txt", "b");
  machine.MakeFile("src/same.txt", "same");
  machine.MakeFile("dst/same.txt", "same");
  view.reportOnly = true;
  Options o;
  o.move = true;
  o.dest2 = machine.Path("second");
  Run("src", "dst", o);
  EXPECT_EQ(view.entries, (std::vector<Text>{machine.Path("src/a.txt"), machine.Path("src/deep/b.txt")}));
  EXPECT_FALSE(machine.Exists("dst/a.txt"));
  EXPECT_FALSE(machine.Exists("dst/deep/b.txt"));
  EXPECT_TRUE(fs::is_directory(machine.Host("dst/deep")));
  EXPECT_TRUE(fs::is_directory(machine.Host("second")));
  EXPECT_TRUE(machine.List("second").empty());
  EXPECT_TRUE(machine.Exists("src/same.txt"));
  ASSERT_TRUE(view.panel.has_value());
  EXPECT_TRUE(*view.panel);
}

TEST_F(CopyEngine, ChecksumListNamesTheTargetAndItsFolderIsCreated) {
  machine.MakeFile("src/a.txt", "listed");
  machine.MakeFile("src/b.txt", "not listed");
  std::string crc = cp::ToAnsi(ChecksumTextFor(machine.Path("src/a.txt")));
  std::string wanted = cp::ToAnsi(machine.Path("elsewhere/deep/renamed.txt"));
  machine.MakeFile("list.zfl", "junk line\r\n" + wanted + ";" + crc + "\r\nZ:\\second\\choice;" + crc + "\r\n");
  Options o;
  o.list = machine.Path("list.zfl");
  EXPECT_EQ(Run("src", "dst", o), 2);
  EXPECT_EQ(machine.ReadFile("elsewhere/deep/renamed.txt"), "listed");
  EXPECT_FALSE(machine.Exists("dst/a.txt"));
  EXPECT_EQ(machine.ReadFile("dst/b.txt"), "not listed");
}

TEST_F(CopyEngine, ASourceWhoseCopyFailedIsNotCopiedOverLaterInTheRun) {
  // The list sends the first file where its copy fails, and the second onto the
  // first file's own place.
  machine.MakeFile("src/1first.txt", "first, never copied");
  machine.MakeFile("src/2second.txt", "second");
  machine.MakeFile("dst/blocked", "a file where the folder should be");
  std::string first = cp::ToAnsi(ChecksumTextFor(machine.Path("src/1first.txt")));
  std::string second = cp::ToAnsi(ChecksumTextFor(machine.Path("src/2second.txt")));
  machine.MakeFile("list.zfl", cp::ToAnsi(machine.Path("dst/blocked/1first.txt")) + ";" + first + "\r\n" +
                                   cp::ToAnsi(machine.Path("src/1first.txt")) + ";" + second + "\r\n");
  Options o;
  o.move = true;
  o.list = machine.Path("list.zfl");
  EXPECT_EQ(Run("src", "dst", o), 0);
  EXPECT_EQ(CopyErrorCount, 2);
  EXPECT_EQ(machine.ReadFile("src/1first.txt"), "first, never copied");
  EXPECT_EQ(machine.ReadFile("src/2second.txt"), "second");
}

TEST_F(CopyEngine, MoveDeletesSourcesWhoseTargetsHoldTheirBytesAndKeepsTheRest) {
  machine.MakeFile("src/copied.txt", "copied now");
  machine.MakeFile("src/equal.txt", "equal already");
  machine.MakeFile("dst/equal.txt", "equal already");
  // Equal by the fast test only: the source is the only copy of its bytes.
  machine.MakeFile("src/lookalike.txt", MiddleDiffers('x'));
  machine.MakeFile("dst/lookalike.txt", MiddleDiffers('y'));
  // The target's folder cannot be made (a file holds its name): the copy fails.
  machine.MakeFile("src/blocked/file.txt", "cannot go");
  machine.MakeFile("dst/blocked", "a file where the folder should be");
  Options o;
  o.move = true;
  EXPECT_EQ(Run("src", "dst", o), 1);
  EXPECT_FALSE(machine.Exists("src/copied.txt"));
  EXPECT_EQ(machine.ReadFile("dst/copied.txt"), "copied now");
  EXPECT_FALSE(machine.Exists("src/equal.txt"));
  EXPECT_EQ(machine.ReadFile("src/lookalike.txt"), MiddleDiffers('x'));
  EXPECT_EQ(machine.ReadFile("src/blocked/file.txt"), "cannot go");
  // The failed copy, and the move that could not be made.
  EXPECT_EQ(CopyErrorCount, 2);
}

// The source's name, once it has gone, may reach a twin in other letter case that
// came meanwhile: the move succeeded, and the twin is another file that stays.
TEST_F(CopyEngine, AMovedSourceWhoseNameNowReachesACaseTwinCountsAsGone) {
  for (bool toTrash : {false, true}) {
    SCOPED_TRACE(toTrash ? "to the trash" : "deleted");
    machine.MakeFile("src/a.txt", "moved");
    view.onFile = [&](const Text& file) {
      if (file.ends_with(u"a.txt")) machine.MakeFile("src/A.txt", "unique");
    };
    Options o;
    o.move = true;
    EXPECT_EQ(CopyFolderTree(machine.Path("src"), machine.Path("dst"), o.masks, o.flatten, o.move, toTrash, o.dest2,
                             o.list, view),
              1);
    EXPECT_EQ(CopyErrorCount, 0);
    EXPECT_EQ(machine.ReadFile("dst/a.txt"), "moved");
    EXPECT_EQ(machine.ReadFile("src/A.txt"), "unique");
    fs::remove_all(machine.Host("src"));
    fs::remove_all(machine.Host("dst"));
  }
}

// Between two sources of one folder another program exchanges that folder with a
// link to an outside folder holding a file of the second one's name. The second
// source name now reaches the outside file: it is copied, but never deleted, nor is
// the real second source, which the exchange took away from that name.
TEST_F(CopyEngine, AFolderSwappedForALinkBetweenTwoMovedFilesLosesNoOutsideFile) {
  machine.MakeFile("src/sub/1.txt", "first");
  machine.MakeFile("src/sub/2.txt", "second");
  machine.MakeFile("out/2.txt", "canary");
  machine.MakeFolder("spare");
  machine.MakeLink("spare/sub", machine.Host("out"));
  bool swapped = false;
  view.onFile = [&](const Text& file) {
    if (!file.ends_with(u"2.txt")) return;
    swapped = ::renameat2(AT_FDCWD, machine.Host("src/sub").c_str(), AT_FDCWD, machine.Host("spare/sub").c_str(),
                          RENAME_EXCHANGE) == 0;
  };
  Options o;
  o.move = true;
  EXPECT_EQ(Run("src", "dst", o), 2);
  ASSERT_TRUE(swapped);
  EXPECT_EQ(CopyErrorCount, 1);
  EXPECT_EQ(machine.ReadFile("out/2.txt"), "canary");
  EXPECT_EQ(machine.ReadFile("spare/sub/2.txt"), "second");
  EXPECT_FALSE(machine.Exists("spare/sub/1.txt"));
  EXPECT_EQ(machine.ReadFile("dst/sub/1.txt"), "first");
}

// Another program holds the source open, sharing reading and writing but not its
// deletion: the copy is made, the deletion is refused and the source stays, an error.
TEST_F(CopyEngine, AMovedSourceWhoseDeletionIsRefusedStaysAndCountsAsAnError) {
  for (bool toTrash : {false, true}) {
    SCOPED_TRACE(toTrash ? "to the trash" : "deleted");
    machine.MakeFile("src/held.txt", "held");
    machine.MakeFile("src/next.txt", "next");
    std::unique_ptr<testing_support::HeldByAnotherProgram> holder;
    const Text held = machine.Path("src/held.txt");
    view.onFile = [&](const Text& file) {
      if (file == held)
        holder = std::make_unique<testing_support::HeldByAnotherProgram>(held,
                                                                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE);
    };
    EXPECT_EQ(CopyFolderTree(machine.Path("src"), machine.Path("dst"), u"*.*", false, true, toTrash, Text(), Text(),
                             view),
              2);
    ASSERT_TRUE(holder && holder->Held());
    EXPECT_EQ(CopyErrorCount, 1);
    EXPECT_EQ(machine.ReadFile("src/held.txt"), "held");
    EXPECT_EQ(machine.ReadFile("dst/held.txt"), "held");
    EXPECT_FALSE(machine.Exists("src/next.txt"));
    holder.reset();
    view.onFile = nullptr;
    fs::remove_all(machine.Host("src"));
    fs::remove_all(machine.Host("dst"));
  }
}

TEST_F(CopyEngine, AFailedCopyOfAnEmptyFileIsAnError) {
  machine.MakeFile("src/blocked/empty.txt", "");
  machine.MakeFile("src/empty.txt", "");
  machine.MakeFile("dst/blocked", "x");
  Options o;
  o.move = true;
  EXPECT_EQ(Run("src", "dst", o), 1);
  EXPECT_EQ(CopyErrorCount, 1);
  EXPECT_TRUE(machine.Exists("dst/empty.txt"));
  EXPECT_FALSE(machine.Exists("src/empty.txt"));
  EXPECT_TRUE(machine.Exists("src/blocked/empty.txt"));
}

TEST_F(CopyEngine, MoveNeverDeletesASourceThatIsItsOwnTarget) {
  struct Case {
    const char* name;
    std::function<void(TempPrefix&)> arrange;
    Options options;
  };
  const Case cases[] = {
      {"destination in other letter case", [](TempPrefix&) {}, Options()},
      {"target is a link to the source",
       [](TempPrefix& m) { m.MakeLink("DST/f.txt", m.Host("src/f.txt")); }, Options()},
      {"target is a hard link of the source",
       [](TempPrefix& m) {
         m.MakeFolder("DST");
         fs::create_hard_link(m.Host("src/f.txt"), m.Host("DST/f.txt"));
       },
       Options()},
  };
  for (const Case& c : cases) {
    TempPrefix m;
    m.MakeFile("src/f.txt", "the only copy");
    c.arrange(m);
    std::string dest = fs::exists(m.Host("DST")) ? "DST" : "SRC";
    RecordingView fresh;
    Options o = c.options;
    o.move = true;
    CopyFolderTree(m.Path("src"), m.Path(dest), o.masks, false, true, false, Text(), Text(), fresh);
    EXPECT_EQ(m.ReadFile("src/f.txt"), "the only copy") << c.name;
    EXPECT_EQ(CopyErrorCount, 0) << c.name;
  }
}

TEST_F(CopyEngine, AFileOfTwoMasksIsHandledTwiceAndAMoveCopiesItOnce) {
  machine.MakeFile("src/a.txt", "a");
  Options o;
  o.masks = u"*.txt;a*";
  EXPECT_EQ(Run("src", "dst", o), 1);
  EXPECT_EQ(CopyErrorCount, 0);
  o.move = true;
  machine.MakeFile("src/b.txt", "b");
  o.masks = u"b*;*.txt";
  EXPECT_EQ(Run("src", "dst2", o), 2);  // b.txt first; a.txt
  EXPECT_FALSE(machine.Exists("src/b.txt"));
  EXPECT_EQ(machine.ReadFile("dst2/b.txt"), "b");
  // The second pass over b.txt finds its source gone: the copy fails there.
  EXPECT_EQ(CopyErrorCount, 1);
}

TEST_F(CopyEngine, ASourceThatVanishesOrIsHeldIsAnErrorAndTheRunGoesOn) {
  machine.MakeFile("src/1vanishes.txt", "soon gone");
  machine.MakeFile("src/2held.txt", "held");
  machine.MakeFile("src/3last.txt", "last");
  std::unique_ptr<testing_support::HeldByAnotherProgram> holder;
  Text vanishes = machine.Path("src/1vanishes.txt"), held = machine.Path("src/2held.txt");
  view.onFile = [&](const Text& file) {
    if (file == vanishes) fs::remove(machine.Host("src/1vanishes.txt"));
    if (file == held) holder = std::make_unique<testing_support::HeldByAnotherProgram>(held);
  };
  Options o;
  o.move = true;
  EXPECT_EQ(Run("src", "dst", o), 1);
  ASSERT_TRUE(holder && holder->Held());
  EXPECT_EQ(CopyErrorCount, 2);
  EXPECT_FALSE(machine.Exists("dst/1vanishes.txt"));
  EXPECT_FALSE(machine.Exists("dst/2held.txt"));
  EXPECT_TRUE(machine.Exists("src/2held.txt"));
  EXPECT_EQ(machine.ReadFile("dst/3last.txt"), "last");
  EXPECT_FALSE(machine.Exists("src/3last.txt"));
}

TEST_F(CopyEngine, ASourceThatGrowsWhileItIsCopiedIsAnErrorAndIsNotMoved) {
  std::string content(1 << 20, 'c');
  machine.MakeFile("src/1grows.bin", content);
  machine.MakeFile("src/2next.txt", "next");
  // The first reads of the source each find it a byte longer than the open before them.
  int fd = ::open(machine.Host("src/1grows.bin").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  std::int32_t copied = -1;
  int reads = 0;
  {
    testing_support::BeforeEachRead grower(machine.Host("src/1grows.bin"), [fd](int read) {
      if (read < 4) {
        EXPECT_EQ(::write(fd, "g", 1), 1);
      }
    });
    if (!grower.Available()) {
      ::close(fd);
      GTEST_SKIP() << "cannot hold the reads of a file to change it meanwhile: " << grower.Why();
    }
    Options o;
    o.move = true;
    copied = Run("src", "dst", o);
    reads = grower.Reads();
  }
  ::close(fd);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(CopyErrorCount, 1);
  EXPECT_TRUE(machine.Exists("src/1grows.bin"));
  EXPECT_FALSE(machine.Exists("src/2next.txt"));
  EXPECT_EQ(machine.ReadFile("dst/2next.txt"), "next");
}

TEST(CopyEngineFiles, SameFileAndSameBytes) {
  TempPrefix m;
  m.MakeFile("a.txt", "one file");
  m.MakeFile("b.txt", "one file");
  m.MakeFile("c.txt", "another!");
  m.MakeLink("link.txt", m.Host("a.txt"));
  EXPECT_TRUE(IsSameFile(m.Path("a.txt"), m.Path("A.TXT")));
  EXPECT_TRUE(IsSameFile(m.Path("a.txt"), m.Path("link.txt")));
  EXPECT_FALSE(IsSameFile(m.Path("a.txt"), m.Path("b.txt")));
  EXPECT_FALSE(IsSameFile(m.Path("a.txt"), m.Path("missing.txt")));
  EXPECT_TRUE(FilesHoldSameBytes(m.Path("a.txt"), m.Path("b.txt")));
  EXPECT_FALSE(FilesHoldSameBytes(m.Path("a.txt"), m.Path("c.txt")));
  EXPECT_FALSE(FilesHoldSameBytes(m.Path("a.txt"), m.Path("missing.txt")));
  m.MakeSparseFile("big1", (3 << 20) + 5);
  m.MakeSparseFile("big2", (3 << 20) + 5);
  EXPECT_TRUE(FilesHoldSameBytes(m.Path("big1"), m.Path("big2")));
  {
    std::fstream f(m.Host("big2"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((2 << 20) + 17);
    f.put('z');
  }
  EXPECT_FALSE(FilesHoldSameBytes(m.Path("big1"), m.Path("big2")));
}

}  // namespace

namespace {

// A small tmpfs below the data folder, as a destination that fills up.
class SmallVolume {
 public:
  SmallVolume(const std::string& hostPath, const char* size) : path_(hostPath) {
    fs::create_directories(path_);
    std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallVolume() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST_F(CopyEngine, AFullDiskEndsCopiesAsErrorsLeavesNoPartialTargetAndKeepsTheirSources) {
  SmallVolume volume(machine.Host("full"), "1m");
  if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
  const int kFiles = 6;
  for (int i = 0; i < kFiles; ++i)
    machine.MakeFile("src/f" + std::to_string(i) + ".bin", std::string(300 << 10, static_cast<char>('a' + i)));
  Options o;
  o.move = true;
  std::int32_t copied = Run("src", "full", o);
  EXPECT_GE(copied, 1);
  EXPECT_GE(CopyErrorCount, 1);
  EXPECT_EQ(copied + CopyErrorCount, kFiles);
  int kept = 0;
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "f" + std::to_string(i) + ".bin";
    std::string whole(300 << 10, static_cast<char>('a' + i));
    if (machine.Exists("full/" + name)) {
      EXPECT_EQ(machine.ReadFile("full/" + name), whole) << name;
      EXPECT_FALSE(machine.Exists("src/" + name)) << name;
    } else {
      EXPECT_EQ(machine.ReadFile("src/" + name), whole) << name;
      ++kept;
    }
  }
  EXPECT_EQ(kept, CopyErrorCount);
  // Nothing half-written under another name either.
  EXPECT_EQ(static_cast<int>(machine.List("full").size()), copied);
}

TEST_F(CopyEngine, ACopyRunCountsASourceWrittenToWhileItIsCopiedAsAnError) {
  // The length stays: only the last write tells the change.
  for (bool targetBefore : {false, true}) {
    SCOPED_TRACE(targetBefore ? "over an older target" : "into a fresh destination");
    fs::remove_all(machine.Host("src"));
    fs::remove_all(machine.Host("dst"));
    std::string content(1 << 20, 'c');
    machine.MakeFile("src/1changes.bin", content);
    machine.MakeFile("src/2next.txt", "next");
    if (targetBefore) machine.MakeFile("dst/1changes.bin", "old");
    // Every read of the source by the run first writes a byte in its middle, with a
    // last write of its own: each read comes after a write the open before it missed.
    int fd = ::open(machine.Host("src/1changes.bin").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::int32_t copied = -1;
    int reads = 0;
    {
      testing_support::BeforeEachRead writer(machine.Host("src/1changes.bin"), [fd](int read) {
        char byte = static_cast<char>('0' + read % 10);
        EXPECT_EQ(::pwrite(fd, &byte, 1, 512 << 10), 1);
        struct timespec times[2] = {{1000000000 + 10 * read, 0}, {1000000000 + 10 * read, 0}};
        EXPECT_EQ(::futimens(fd, times), 0);
      });
      if (!writer.Available()) {
        ::close(fd);
        GTEST_SKIP() << "cannot hold the reads of a file to change it meanwhile: " << writer.Why();
      }
      copied = Run("src", "dst");
      reads = writer.Reads();
    }
    ::close(fd);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(CopyErrorCount, 1);
    EXPECT_EQ(machine.ReadFile("dst/2next.txt"), "next");
    EXPECT_EQ(fs::file_size(machine.Host("src/1changes.bin")), content.size());
  }
}

TEST_F(CopyEngine, TickedReportEntriesNeverOverwriteAnEntryNotYetCopiedOrAnotherEntrysCopy) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes
    std::vector<std::string> folders;
    std::vector<std::string> entries;
    std::vector<bool> ticked;
    std::string dest;
    std::int32_t errors;
    std::map<std::string, std::string> after;  // path -> bytes, empty for none
  };
  const Case cases[] = {
      {"destination inside the source, over an entry copied later",
       {{"src/a.txt", "outer a"}, {"src/x/a.txt", "inner a"}},
       {"src/x/x"},
       {"src/a.txt", "src/x/a.txt"},
       {true, true},
       "src/x",
       1,
       {{"src/a.txt", "outer a"}, {"src/x/a.txt", "inner a"}, {"src/x/x/a.txt", "inner a"}}},
      {"destination inside the source, over an entry left unticked",
       {{"src/a.txt", "outer a"}, {"src/x/a.txt", "inner a"}},
       {"src/x/x"},
       {"src/a.txt", "src/x/a.txt"},
       {true, false},
       "src/x",
       1,
       {{"src/x/a.txt", "inner a"}, {"src/x/x/a.txt", ""}}},
      {"names in two letter cases onto one target",
       {{"src/a.txt", "lower case"}, {"src/A.txt", "upper case"}},
       {"dst"},
       {"src/a.txt", "src/A.txt"},
       {true, true},
       "dst",
       1,
       {{"dst/a.txt", "lower case"}, {"src/A.txt", "upper case"}}},
      {"an entry listed twice, and one in a subfolder",
       {{"src/a.txt", "a"}, {"src/b/c.txt", "c"}},
       {"dst/b"},
       {"src/a.txt", "src/a.txt", "src/b/c.txt"},
       {true, true, true},
       "dst",
       0,
       {{"dst/a.txt", "a"}, {"dst/b/c.txt", "c"}}},
      {"a vanished source and a missing folder",
       {{"src/b/c.txt", "c"}},
       {"dst"},
       {"src/gone.txt", "src/b/c.txt"},
       {true, true},
       "dst",
       2,
       {{"dst/gone.txt", ""}, {"dst/b/c.txt", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(machine.Host("src"));
    fs::remove_all(machine.Host("dst"));
    for (const auto& [path, bytes] : c.files) machine.MakeFile(path, bytes);
    for (const std::string& folder : c.folders) machine.MakeFolder(folder);
    std::vector<Text> entries;
    for (const std::string& entry : c.entries) entries.push_back(machine.Path(entry));
    EXPECT_EQ(CopyReportEntries(entries, c.ticked, machine.Path(c.dest) + u"\\", machine.Path("src") + u"\\"),
              c.errors);
    for (const auto& [path, bytes] : c.after) {
      if (bytes.empty()) EXPECT_FALSE(machine.Exists(path)) << path;
      else EXPECT_EQ(machine.ReadFile(path), bytes) << path;
    }
  }
}

}  // namespace
