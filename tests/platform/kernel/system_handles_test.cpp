// Snapshot and process handles close through the one CloseHandle call.
#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "tests/testing/TempPrefix.h"

namespace {

TEST(SystemHandles, ASnapshotClosesOnceThroughCloseHandle) {
  testing_support::TempPrefix machine;
  win::HANDLE snapshot = win::CreateToolhelp32Snapshot();
  ASSERT_NE(snapshot, win::INVALID_HANDLE_VALUE);
  EXPECT_TRUE(win::CloseHandle(snapshot));
  EXPECT_FALSE(win::CloseHandle(snapshot));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  win::PROCESSENTRY32 entry;
  EXPECT_FALSE(win::Process32First(snapshot, entry));
}

}  // namespace
