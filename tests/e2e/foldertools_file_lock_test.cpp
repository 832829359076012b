// "/LCK ": the file lock window holds its file open until the program ends; other
// programs of the machine find the file in use meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "platform/kernel.h"
#include "tests/e2e/foldertools_e2e.h"

namespace {

using foldertools_e2e::Json;
using foldertools_e2e::kAppTitle;
using Strings = std::vector<std::string>;

class FileLock : public foldertools_e2e::FolderToolRun {
 protected:
  // Waits (up to ten seconds) until writing the file is refused to this process.
  bool BecomesHeld(const Text& path) {
    for (int i = 0; i < 1000; ++i) {
      win::HANDLE file = win::CreateFileA(path, win::GENERIC_WRITE, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                          win::OPEN_EXISTING);
      if (file == win::INVALID_HANDLE_VALUE && win::GetLastError() == win::ERROR_SHARING_VIOLATION) return true;
      if (file != win::INVALID_HANDLE_VALUE) win::CloseHandle(file);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(FileLock, TheHeldFileIsInUseForOtherProgramsUntilTheWindowCloses) {
  alsoQt_ = false;  // two runs at once on one machine, which the Qt run's copy would split
  File("data.bin", "contents");
  const Text path = machine_.Path("data.bin");
  // The lock holds until the test says so; no real time passes in either run.
  const std::string release = machine_.Root() + "/release";
  std::future<ProgramRun> lock, erase;
  struct Release {
    std::string file;
    // Ends before the runs' futures: whatever fails, no run is left waiting.
    ~Release() { std::ofstream(file).put('1'); }
  } releaseAtEnd{release};
  lock = std::async(std::launch::async, [&] {
    return RunNamed("lock", "/LCK " + T("data.bin"), {"dump", "await " + release});
  });
  ASSERT_TRUE(BecomesHeld(path));
  // Reading is still allowed; deleting and renaming are refused.
  win::HANDLE reader =
      win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING);
  EXPECT_NE(reader, win::INVALID_HANDLE_VALUE);
  if (reader != win::INVALID_HANDLE_VALUE) win::CloseHandle(reader);
  EXPECT_FALSE(win::DeleteFileA(path));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(win::MoveFileExA(path, machine_.Path("moved.bin"), 0));
  // Another run of the program has tried and failed to delete it when it dumps in
  // its first pause between passes; it deletes it only once the lock has ended.
  erase = std::async(std::launch::async, [&] {
    return RunNamed("erase", "/FLE " + T("data.bin"), {"answer msgbox yes", "dump", "await " + release});
  });
  bool tried = WaitForDumps("erase", 1, erase);
  EXPECT_TRUE(tried);
  EXPECT_TRUE(Exists("data.bin"));
  std::ofstream(release).put('1');
  auto locked = lock.get();
  auto erased = erase.get();
  EXPECT_EQ(locked.result.exitCode, 0);
  EXPECT_EQ(erased.result.exitCode, 0);
  EXPECT_FALSE(Exists("data.bin"));
  // The lock's window as it stood.
  const Json* form = nullptr;
  for (const Json& record : locked.trace)
    if (record["event"].text == "dump")
      for (const Json& f : record["forms"].items)
        if (f["name"].text == "frmFileLock" && !form) form = &f;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, kAppTitle + " - Блокирование файла");
  EXPECT_EQ((*form)["controls"]["frMain"]["text"].text, T("data.bin"));
}

TEST_F(FileLock, AfterTheWindowClosesTheFileIsFreeAndUnchanged) {
  File("data.bin", "contents");
  auto result = Run("/LCK " + T("data.bin"), {"dump", "close frmFileLock"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(machine_.ReadFile("data.bin"), "contents");
  EXPECT_TRUE(win::DeleteFileA(machine_.Path("data.bin")));
}

TEST_F(FileLock, AMissingFileIsCreatedEmptyAndAFolderIsNotHeld) {
  Folder("dir");
  File("dir/inside.txt", "x");
  for (const char* relative : {"new.txt", "dir"}) {
    auto result = Run("/LCK " + T(relative), {"dump"});
    EXPECT_EQ(result.exitCode, 0) << relative;
    EXPECT_EQ(ControlText("frmFileLock", "frMain", 0), T(relative));
    EXPECT_TRUE(Events("msgbox").empty());
  }
  EXPECT_EQ(machine_.ReadFile("new.txt"), "");
  EXPECT_TRUE(Exists("dir/inside.txt"));
}

}  // namespace
