// What is particular to the processor: its features, and the CRC-32 folding by
// carry-less products that the checksums use where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cpu {

struct Features {
  bool ssse3 = false, pclmul = false, avx2 = false, vpclmulqdq = false;
};
// This processor's features (none in a build for another processor family).
Features Detect();

// Whether this build has the carry-less paths (x86-64).
#if defined(__x86_64__) && defined(__GNUC__)
inline constexpr bool kCarrylessBuilt = true;
#else
inline constexpr bool kCarrylessBuilt = false;
#endif

// The CRC-32 register (reflected polynomial 0xEDB88320, before the final
// complement) over file bytes read as text: each byte stands for the two UTF-16LE
// bytes of its character in the ANSI page. PrepareAnsiCrcFolding makes the tables
// once; false when the build has no carry-less paths or the page's shape does not
// allow widening in registers (0x00..0x7F must map to themselves and 0xC0..0xFF to
// one run of characters). Then, for count >= 64, each fold takes every whole piece
// of 16 file bytes and returns the register; the caller takes the rest. FoldAnsiCrc
// needs SSSE3 and PCLMUL, FoldAnsiCrcAvx2 also AVX2, FoldAnsiCrcWide also
// VPCLMULQDQ (and count >= 128).
bool PrepareAnsiCrcFolding();
std::uint32_t FoldAnsiCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count);
std::uint32_t FoldAnsiCrcAvx2(std::uint32_t crc, const unsigned char* bytes, std::size_t count);
std::uint32_t FoldAnsiCrcWide(std::uint32_t crc, const unsigned char* bytes, std::size_t count);

}  // namespace cpu
