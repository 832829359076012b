// The monitor strip's marker position for a value.
#include <gtest/gtest.h>

#include "foldertools/frmWatchFolderSize.h"

namespace {

TEST(ScaleMarkerX, OneTickPer149796BytesOnceAcrossPerTenMebibytes) {
  const std::pair<std::int64_t, std::int32_t> cases[] = {
      {0, 120},        {149795, 120},    {149796, 180},       {5 * 149796, 420},
      {10485759, 4320}, {10485760, 120}, {10485760 + 149796, 180}, {100, 120},
  };
  for (const auto& [value, x] : cases) EXPECT_EQ(ScaleMarkerX(value), x) << value;
}

}  // namespace
