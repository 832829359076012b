// The common exit: the quit hooks (the scan lists' release), the open handles, the
// exit code, and a window's close handler that ends the program.
#include "support/ProgramState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "support/FolderScan.h"
#include "tests/testing/TempPrefix.h"

namespace fs = std::filesystem;

namespace {

using CommonExit = testing_support::TempPrefixTest;

TEST_F(CommonExit, QuitProgramReleasesTheScanListsAndClosesOpenFiles) {
  fs::create_directories(fs::path(machine.Prefix()) / "drive_c");
  EXPECT_EXIT(
      {
        static win::HANDLE held = win::CreateFileA(u"C:\\held.txt", win::GENERIC_WRITE, 0, win::CREATE_ALWAYS);
        ScanFolders = std::vector<Text>{u"C:\\"};
        ScanFiles = std::vector<Text>{u"C:\\a"};
        ScanNames = std::vector<Text>{u"a"};
        win::AddExitHook([](win::DWORD code) {
          std::fprintf(stderr, "code %u scan %d%d%d held %d still open %d\n", code, ScanFolders.has_value(),
                       ScanFiles.has_value(), ScanNames.has_value(), held != win::INVALID_HANDLE_VALUE,
                       win::CloseHandle(held));
        });
        QuitProgram();
      },
      ::testing::ExitedWithCode(0), "code 0 scan 000 held 1 still open 0");
}

// A window whose close handler ends the program, beside another loaded window.
int closeHandlerRuns = 0;
int otherHandlerRuns = 0;

class frmQuitsOnClose : public ui::Form {
 public:
  frmQuitsOnClose() : Form("frmQuitsOnClose", u"Quits") {}
  void Form_Unload(int&) override {
    ++closeHandlerRuns;
    QuitProgram();
  }
};

class frmStillLoaded : public ui::Form {
 public:
  frmStillLoaded() : Form("frmStillLoaded", u"Other") {}
  void Form_QueryUnload(int&, int) override { ++otherHandlerRuns; }
  void Form_Unload(int&) override { ++otherHandlerRuns; }
};

TEST_F(CommonExit, QuitProgramFromACloseHandlerRunsNoCloseHandlerAgain) {
  EXPECT_EXIT(
      {
        ui::StartOptions toolkit;
        toolkit.backend = "headless";
        toolkit.quietLastDump = true;
        if (!ui::Start(toolkit)) std::exit(4);
        static frmQuitsOnClose quitting;
        static frmStillLoaded other;
        quitting.Show();
        other.Show();
        win::AddExitHook([](win::DWORD code) {
          std::fprintf(stderr, "code %u close %d other %d\n", code, closeHandlerRuns, otherHandlerRuns);
        });
        quitting.UserClose();
        std::fprintf(stderr, "returned\n");
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "^code 0 close 1 other 0\n$");
}

}  // namespace
