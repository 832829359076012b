// Copy and move runs where one file of the run could land on another: on a target
// the run wrote, or on a source it has yet to read. Every source's bytes survive
// whole (at the source or at a target), a source the run could not place counts as
// an error, and the caption claims no copy that was not placed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "tests/e2e/copy_e2e.h"

namespace {

using namespace copy_e2e;

class CopyIntegrity : public CopyRun {
 protected:
  // Every regular file below the data folder, by its bytes.
  std::multiset<std::string> Contents() const {
    std::multiset<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(data_))
      if (entry.is_regular_file()) contents.insert(ReadBytes(entry.path()));
    return contents;
  }
};

// Rewrites a byte in the middle of the file and gives it a new modification time
// (ten seconds on, past any volume's rounding of times), over and over, from its
// start until it is stopped: the length stays, so only the time tells the change.
// Where the thread may run at a real-time priority (as root) it writes every 200
// microseconds, so that even on a loaded machine every stretch of a few
// milliseconds sees a write; otherwise it writes without pause.
class MiddleWriter {
 public:
  explicit MiddleWriter(const fs::path& file) : fd_(::open(file.c_str(), O_WRONLY)) {
    off_t middle = static_cast<off_t>(fs::file_size(file) / 2);
    thread_ = std::thread([this, middle] {
      struct sched_param priority = {};
      priority.sched_priority = 1;
      bool paced = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority) == 0;
      for (long i = 0; !stop_; ++i) {
        char byte = static_cast<char>('0' + i % 10);
        if (::pwrite(fd_, &byte, 1, middle) != 1) return;
        struct timespec times[2] = {{1000000000 + 10 * i, 0}, {1000000000 + 10 * i, 0}};
        ::futimens(fd_, times);
        ++writes_;
        if (paced) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~MiddleWriter() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  long Writes() const { return writes_; }

 private:
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<long> writes_{0};
  std::thread thread_;
};

TEST_F(CopyIntegrity, NoFileOfTheRunIsCopiedOverAndEverySourceSurvives) {
  struct File {
    std::string path, bytes;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    std::string dest;
    bool move = false;
    bool flatten = false;
    bool secondDestIsDest = false;  // the second destination for new files is dest itself
    bool listOneTarget = false;     // a checksum file list naming dest\same.txt for every file
    std::string changing;           // a source written to during the whole run
    int copied = 0;
    int errors = 0;
    std::size_t left = 0;  // sources still at their place with their bytes
    // A report run, then every file ticked in its list and copied (the caption
    // stays the report's, so copied and errors are not shown).
    bool ticked = false;
  };
  const std::string secondX = std::to_string(checksums_e2e::AsciiFastCrc("second x")) + "x.txt";
  const std::string big = checksums_e2e::AsciiBytes(32 << 20, 3);
  const Case cases[] = {
      {.name = "folders in two letter cases, moved",
       .files = {{"src/Photos/x.jpg", "first photo"}, {"src/photos/x.jpg", "second photo"}},
       .dest = "dst",
       .move = true,
       .copied = 1,
       .errors = 1,
       .left = 1},
      {.name = "names in two letter cases, copied",
       .files = {{"src/a.txt", "lower case"}, {"src/A.txt", "upper case"}},
       .dest = "dst",
       .copied = 1,
       .errors = 1,
       .left = 2},
      // The first source moved, its name now reaches its twin, which must not count
      // as the source still there.
      {.name = "names in two letter cases, moved",
       .files = {{"src/a.txt", "lower case"}, {"src/A.txt", "upper case"}},
       .dest = "dst",
       .move = true,
       .copied = 1,
       .errors = 1,
       .left = 1},
      {.name = "one listed target for two checksums, moved",
       .files = {{"src/p.txt", "p bytes"}, {"src/q.txt", "q bytes"}},
       .dest = "dst",
       .move = true,
       .listOneTarget = true,
       .copied = 1,
       .errors = 1,
       .left = 1},
      {.name = "destination inside the source over a file of the same name, moved",
       .files = {{"src/a.txt", "outer a"}, {"src/x/a.txt", "inner a"}},
       .dest = "src/x",
       .move = true,
       .copied = 1,
       .errors = 1,
       .left = 1},
      {.name = "destination inside the source over a file of the same name, copied",
       .files = {{"src/a.txt", "outer a"}, {"src/x/a.txt", "inner a"}},
       .dest = "src/x",
       .copied = 1,
       .errors = 1,
       .left = 2},
      {.name = "destination inside the source over a file of the same name, ticked in a report",
       .files = {{"src/a.txt", "outer a"}, {"src/x/a.txt", "inner a"}},
       .dest = "src/x",
       .left = 2,
       .ticked = true},
      {.name = "flattening onto the checksum name of a file moved earlier",
       .files = {{"src/" + secondX, "named like a checksum"}, {"src/a/x.txt", "first x"}, {"src/b/x.txt", "second x"}},
       .dest = "dst",
       .move = true,
       .flatten = true,
       .copied = 2,
       .errors = 1,
       .left = 1},
      {.name = "the second destination over a file moved earlier",
       .files = {{"src/a.txt", "top a"}, {"src/sub/a.txt", "deep a"}},
       .dest = "dst",
       .move = true,
       .secondDestIsDest = true,
       .copied = 2,
       .errors = 0,
       .left = 0},
      {.name = "a source written to while it is copied, moved",
       .files = {{"src/big.bin", big}, {"src/other.txt", "other"}},
       .dest = "dst",
       .move = true,
       .changing = "src/big.bin",
       .copied = 2,
       .errors = 1,
       .left = 1},
      {.name = "a source written to while it is copied, copied",
       .files = {{"src/big.bin", big}, {"src/other.txt", "other"}},
       .dest = "dst",
       .changing = "src/big.bin",
       .copied = 1,
       .errors = 1,
       .left = 2},
  };
  for (const Case& c : cases) {
    fs::remove_all(data_);
    for (const File& f : c.files) Make(f.path, f.bytes);
    // The writer's bytes change under the run, so the Qt backend's repeat could not
    // find the same files.
    alsoQt_ = c.changing.empty();
    std::unique_ptr<MiddleWriter> writer;
    if (!c.changing.empty()) writer = std::make_unique<MiddleWriter>(data_ / c.changing);
    if (c.listOneTarget) {
      std::string list;
      for (const File& f : c.files)
        list += Win(c.dest + "/same.txt") + ";" + std::to_string(checksums_e2e::AsciiFastCrc(f.bytes)) + "\r\n";
      Make("list.zfl", list);
      std::string job = "foldercopy\r\nfrom:" + Win("src") + "\r\nto:" + Win(c.dest) +
                        "\r\nfilelist:" + Win("list.zfl") + "\r\n" + (c.move ? "mov\r\n" : "");
      RunJob(job, {"dump"});
    } else {
      std::vector<std::string> script = {"set frmMain.cbOut " + Win(c.dest)};
      if (c.move) script.push_back("check frmMain.cxMoveFiles 1");
      if (c.flatten) script.push_back("check frmMain.cxBreakFolderTree 1");
      if (c.secondDestIsDest)
        script.insert(script.end(), {"check frmMain.opNewFilesToNewFolder 1", "set frmMain.cbOut2 " + Win(c.dest)});
      if (c.ticked) script.push_back("check frmMain.cxReport 1");
      script.push_back("click frmMain.btStart");
      if (c.ticked) {
        for (std::size_t i = 0; i < c.files.size(); ++i)
          script.push_back("tick frmMain.lbLog " + std::to_string(i) + " 1");
        script.push_back("click frmMain.btCopySelectedFiles");
      }
      script.push_back("dump");
      RunWindow("src", script);
    }
    long writes = writer ? writer->Writes() : 0;
    writer.reset();

    if (c.ticked) EXPECT_EQ(Control("lbLog", 0)["items"].items.size(), c.files.size()) << c.name;
    else EXPECT_EQ(Window(0)["caption"].text, Caption(c.copied, c.errors)) << c.name;
    std::multiset<std::string> after = Contents();
    for (const File& f : c.files) {
      if (f.path == c.changing) continue;
      EXPECT_GE(after.count(f.bytes), 1u) << c.name << ": the bytes of " << f.path << " are lost";
    }
    std::size_t left = 0;
    for (const File& f : c.files) {
      if (!Exists(f.path)) continue;
      if (f.path == c.changing) {
        EXPECT_EQ(fs::file_size(data_ / f.path), f.bytes.size()) << c.name;
      }
      left += f.path == c.changing || Read(f.path) == f.bytes;
    }
    EXPECT_EQ(left, c.left) << c.name;
    if (!c.changing.empty()) {
      EXPECT_TRUE(Exists(c.changing)) << c.name;
      EXPECT_GT(writes, 0) << c.name;
    }
  }
}

}  // namespace
