// Program-wide cascading text buffers: 256 slots that collect many small appends
// cheaply and hand back the whole text at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

void AppendToTextBuffer(const Text& text, std::uint8_t slot);
// Every text appended since the slot was last cleared, in order; clear empties it.
Text TakeTextBuffer(bool clear, std::uint8_t slot);

// The length of one level (0 to 3) of a slot, to watch the cascade.
std::size_t TextBufferLevelLength(std::uint8_t slot, int level);
