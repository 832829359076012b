// Cascading text buffers: level 0 takes the appends and moves up to level 1 past
// 512 characters, level 1 to level 2 past 128 K, level 2 to level 3 past 256 K.
#include "support/TextBuffer.h"

#include <array>

namespace {

struct Slot {
  std::array<Text, 4> levels;  // oldest content in level 3
};

constexpr std::array<std::size_t, 3> kLimits = {512, 131072, 262144};

std::array<Slot, 256>& TextBuffers() {
  static std::array<Slot, 256> buffers;
  return buffers;
}

}  // namespace

void AppendToTextBuffer(const Text& text, std::uint8_t slot) {
  auto& levels = TextBuffers()[slot].levels;
  levels[0] += text;
  for (std::size_t level = 0; level < kLimits.size(); ++level) {
    if (levels[level].size() <= kLimits[level]) break;
    levels[level + 1] += levels[level];
    levels[level].clear();
  }
}

Text TakeTextBuffer(bool clear, std::uint8_t slot) {
  auto& levels = TextBuffers()[slot].levels;
  Text whole;
  whole.reserve(levels[0].size() + levels[1].size() + levels[2].size() + levels[3].size());
  for (int level = 3; level >= 0; --level) whole += levels[static_cast<std::size_t>(level)];
  if (clear)
    for (Text& t : levels) Text().swap(t);
  return whole;
}

std::size_t TextBufferLevelLength(std::uint8_t slot, int level) {
  if (level < 0 || level > 3) return 0;
  return TextBuffers()[slot].levels[static_cast<std::size_t>(level)].size();
}
