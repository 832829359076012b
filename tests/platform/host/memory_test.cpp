// The host's memory figures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/host/memory.h"

namespace {

TEST(HostMemory, FiguresAreInBytesAndFitTogether) {
  auto figures = host::MemoryFigures();
  ASSERT_TRUE(figures.count("MemTotal"));
  ASSERT_TRUE(figures.count("MemFree"));
  // kB in the file: at least a megabyte of memory, a whole number of kilobytes.
  EXPECT_GT(figures["MemTotal"], 1u << 20);
  EXPECT_EQ(figures["MemTotal"] % 1024, 0u);
  EXPECT_LE(figures["MemFree"], figures["MemTotal"]);
}

TEST(HostMemory, ResidentBytesGrowWithTouchedMemory) {
  const std::uint64_t before = host::OwnResidentBytes();
  EXPECT_GT(before, 0u);
  const std::size_t size = 64u << 20;
  std::unique_ptr<char[]> block(new char[size]);
  std::memset(block.get(), 1, size);
  const std::uint64_t after = host::OwnResidentBytes();
  EXPECT_GE(after, before + size / 2) << before << " -> " << after;
  EXPECT_EQ(block[size - 1], 1);
}

}  // namespace
