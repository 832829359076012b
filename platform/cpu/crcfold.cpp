// Carry-less multiplication paths of the CRC-32 over ANSI file bytes read as
// UTF-16LE text (x86 PCLMULQDQ with SSSE3, and VPCLMULQDQ with AVX2). File bytes
// are widened in registers to their stream bytes and the stream is folded 128
// stream bytes (64 file bytes) a step in eight lanes.
#include "platform/cpu.h"

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEMFO_CARRYLESS 1
#endif

namespace cpu {

#ifdef ZEMFO_CARRYLESS
namespace {

// Carry-less multiplication paths (x86 PCLMULQDQ with SSSE3, and VPCLMULQDQ with
// AVX2), chosen at run time. File bytes are widened in registers to their stream
// bytes and the stream is folded 128 stream bytes (64 file bytes) a step in eight
// lanes; what is left of the last 16 file bytes goes through the tables.
constexpr std::size_t kGroup = 64;  // file bytes per folding step
constexpr std::size_t kPiece = 16;  // file bytes per register

struct CarrylessTables {
  std::uint32_t crcTable[256];  // the byte-wise CRC-32 table, for the last register
  // Bytes 0x80..0xBF by row of sixteen. Row r's lookup answers every byte of rows
  // 0..r (and gives 0 above), so the rows are stored as differences: the
  // exclusive-or of rows r..3 is what a byte of row r adds to its plain value.
  alignas(16) unsigned char irregularLo[4][16];
  alignas(16) unsigned char irregularHi[4][16];
  // Bytes 0xC0..0xFF are one run of characters: low byte = byte + runDelta.
  unsigned char runDelta = 0;
  unsigned char runHigh = 0;
  // Fold constants by distance: low halves move by 64 + L bits, high halves by L.
  std::uint64_t fold128[2] = {0, 0};
  std::uint64_t fold256[2] = {0, 0};
  std::uint64_t fold512[2] = {0, 0};
  std::uint64_t fold1024[2] = {0, 0};
};
CarrylessTables carryless;

// x^n mod P as a 64-bit reflected operand for the carry-less product: bit j holds
// the coefficient of x^(64-j) of x * (x^(n-1) mod P).
std::uint64_t FoldConstant(int n) {
  std::uint64_t r = 1;
  for (int i = 0; i < n - 1; ++i) {
    r <<= 1;
    if (r & (std::uint64_t{1} << 32)) r ^= 0x104C11DB7ull;
  }
  r <<= 1;
  std::uint64_t c = 0;
  for (int d = 1; d <= 32; ++d)
    if ((r >> d) & 1) c |= std::uint64_t{1} << (64 - d);
  return c;
}

void SetFold(std::uint64_t (&constants)[2], int bits) {
  constants[0] = FoldConstant(64 + bits);
  constants[1] = FoldConstant(bits);
}


#define ZEMFO_TARGET __attribute__((target("pclmul,ssse3")))
// The helpers go into the loops whole, so their lanes stay in registers.
#define ZEMFO_INLINE inline __attribute__((always_inline))

ZEMFO_TARGET ZEMFO_INLINE __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
ZEMFO_TARGET ZEMFO_INLINE __m128i Constants(const std::uint64_t (&k)[2]) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
}

// 16 file bytes b (and v = b ^ 0x80) to their 32 stream bytes, in three shapes:
// all below 0x80; none of 0x80..0xBF; any bytes.
ZEMFO_TARGET ZEMFO_INLINE void WidenAscii(__m128i b, __m128i& first, __m128i& second) {
  first = _mm_unpacklo_epi8(b, _mm_setzero_si128());
  second = _mm_unpackhi_epi8(b, _mm_setzero_si128());
}

ZEMFO_TARGET ZEMFO_INLINE void WidenLetters(__m128i b, __m128i& first, __m128i& second) {
  const __m128i run = _mm_cmpgt_epi8(_mm_setzero_si128(), b);
  const __m128i lo = _mm_add_epi8(b, _mm_and_si128(run, _mm_set1_epi8(static_cast<char>(carryless.runDelta))));
  const __m128i hi = _mm_and_si128(run, _mm_set1_epi8(static_cast<char>(carryless.runHigh)));
  first = _mm_unpacklo_epi8(lo, hi);
  second = _mm_unpackhi_epi8(lo, hi);
}

// Row r's index: v + 0x70 - 16r keeps the low four bits and has its top bit clear
// just for bytes of rows 0..r; the saturating add keeps it set for the rest.
ZEMFO_TARGET ZEMFO_INLINE void WidenAny(__m128i b, __m128i v, __m128i& first, __m128i& second) {
  const __m128i run = _mm_cmpgt_epi8(v, _mm_set1_epi8(0x3F));  // 0xC0..0xFF
  __m128i lo = _mm_add_epi8(b, _mm_and_si128(run, _mm_set1_epi8(static_cast<char>(carryless.runDelta))));
  __m128i hi = _mm_and_si128(run, _mm_set1_epi8(static_cast<char>(carryless.runHigh)));
#pragma GCC unroll 4
  for (int row = 0; row < 4; ++row) {
    const __m128i select = _mm_adds_epu8(v, _mm_set1_epi8(static_cast<char>(0x70 - 16 * row)));
    lo = _mm_xor_si128(lo, _mm_shuffle_epi8(Load(carryless.irregularLo[row]), select));
    hi = _mm_xor_si128(hi, _mm_shuffle_epi8(Load(carryless.irregularHi[row]), select));
  }
  first = _mm_unpacklo_epi8(lo, hi);
  second = _mm_unpackhi_epi8(lo, hi);
}

ZEMFO_TARGET ZEMFO_INLINE void WidenAny(const unsigned char* p, __m128i& first, __m128i& second) {
  const __m128i b = Load(p);
  WidenAny(b, _mm_xor_si128(b, _mm_set1_epi8(static_cast<char>(0x80))), first, second);
}

// 64 file bytes to the eight lanes of their 128 stream bytes, by the cheapest
// shape that fits all of them.
ZEMFO_TARGET ZEMFO_INLINE void WidenGroup(const unsigned char* p, __m128i (&d)[8]) {
  const __m128i b[4] = {Load(p), Load(p + 16), Load(p + 32), Load(p + 48)};
  const __m128i any = _mm_or_si128(_mm_or_si128(b[0], b[1]), _mm_or_si128(b[2], b[3]));
  if (_mm_movemask_epi8(any) == 0) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) WidenAscii(b[i], d[2 * i], d[2 * i + 1]);
    return;
  }
  const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i v[4] = {_mm_xor_si128(b[0], top), _mm_xor_si128(b[1], top), _mm_xor_si128(b[2], top),
                        _mm_xor_si128(b[3], top)};
  // v of 0x80..0xBF is below 0x40: the smallest v, plus 0x40, then has its top bit clear.
  const __m128i least = _mm_min_epu8(_mm_min_epu8(v[0], v[1]), _mm_min_epu8(v[2], v[3]));
  if (_mm_movemask_epi8(_mm_adds_epu8(least, _mm_set1_epi8(0x40))) == 0xFFFF) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) WidenLetters(b[i], d[2 * i], d[2 * i + 1]);
    return;
  }
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) WidenAny(b[i], v[i], d[2 * i], d[2 * i + 1]);
}

// acc moved forward by the constants' distance onto data.
ZEMFO_TARGET ZEMFO_INLINE __m128i Fold(__m128i acc, __m128i constants, __m128i data) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, constants, 0x00),
                                     _mm_clmulepi64_si128(acc, constants, 0x11)),
                       data);
}

// Eight lanes in stream order down to one, then the pieces of 16 file bytes left
// (count of them below kGroup), then the register of the last 16 stream bytes.
ZEMFO_TARGET ZEMFO_INLINE std::uint32_t FinishLanes(__m128i (&x)[8], const unsigned char* p, std::size_t count) {
  const __m128i k512 = Constants(carryless.fold512);
  const __m128i k256 = Constants(carryless.fold256);
  const __m128i k128 = Constants(carryless.fold128);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) x[i + 4] = Fold(x[i], k512, x[i + 4]);
  x[6] = Fold(x[4], k256, x[6]);
  x[7] = Fold(x[5], k256, x[7]);
  __m128i last = Fold(x[6], k128, x[7]);
  for (; count >= kPiece; count -= kPiece, p += kPiece) {
    __m128i d0, d1;
    WidenAny(p, d0, d1);
    last = Fold(Fold(last, k128, d0), k128, d1);
  }
  alignas(16) unsigned char rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), last);
  std::uint32_t r = 0;
  for (unsigned char byte : rest) r = (r >> 8) ^ carryless.crcTable[(r ^ byte) & 0xFF];
  return r;
}

// count >= kGroup; takes every whole piece of 16 file bytes.
ZEMFO_TARGET std::uint32_t CarrylessUpdate(std::uint32_t crc, const unsigned char* p, std::size_t count) {
  __m128i x[8];
  WidenGroup(p, x);
  x[0] = _mm_xor_si128(x[0], _mm_cvtsi32_si128(static_cast<int>(crc)));
  const __m128i k1024 = Constants(carryless.fold1024);
  for (p += kGroup, count -= kGroup; count >= kGroup; p += kGroup, count -= kGroup) {
    __m128i d[8];
    WidenGroup(p, d);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) x[i] = Fold(x[i], k1024, d[i]);
  }
  return FinishLanes(x, p, count);
}

// The same with 256-bit registers (AVX2 and VPCLMULQDQ): 32 file bytes widened at
// once, two lanes folded per product.
#define ZEMFO_TARGET_WIDE __attribute__((target("pclmul,avx2")))
#define ZEMFO_TARGET_VPCLMUL __attribute__((target("pclmul,avx2,vpclmulqdq")))

ZEMFO_TARGET_WIDE ZEMFO_INLINE __m256i LoadWide(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZEMFO_TARGET_WIDE ZEMFO_INLINE __m256i BothLanes(const unsigned char* row) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(row)));
}

// 32 file bytes to 64 stream bytes: first holds stream bytes 0-15 and 32-47,
// second 16-31 and 48-63; shapes as in the 128-bit widening.
ZEMFO_TARGET_WIDE ZEMFO_INLINE void WidenWide(__m256i lo, __m256i hi, __m256i& first, __m256i& second) {
  first = _mm256_unpacklo_epi8(lo, hi);
  second = _mm256_unpackhi_epi8(lo, hi);
}

ZEMFO_TARGET_WIDE ZEMFO_INLINE void WidenLettersWide(__m256i b, __m256i& first, __m256i& second) {
  const __m256i run = _mm256_cmpgt_epi8(_mm256_setzero_si256(), b);
  WidenWide(_mm256_add_epi8(b, _mm256_and_si256(run, _mm256_set1_epi8(static_cast<char>(carryless.runDelta)))),
            _mm256_and_si256(run, _mm256_set1_epi8(static_cast<char>(carryless.runHigh))), first, second);
}

ZEMFO_TARGET_WIDE ZEMFO_INLINE void WidenAnyWide(__m256i b, __m256i v, __m256i& first, __m256i& second) {
  const __m256i run = _mm256_cmpgt_epi8(v, _mm256_set1_epi8(0x3F));
  __m256i lo = _mm256_add_epi8(b, _mm256_and_si256(run, _mm256_set1_epi8(static_cast<char>(carryless.runDelta))));
  __m256i hi = _mm256_and_si256(run, _mm256_set1_epi8(static_cast<char>(carryless.runHigh)));
#pragma GCC unroll 4
  for (int row = 0; row < 4; ++row) {
    const __m256i select = _mm256_adds_epu8(v, _mm256_set1_epi8(static_cast<char>(0x70 - 16 * row)));
    lo = _mm256_xor_si256(lo, _mm256_shuffle_epi8(BothLanes(carryless.irregularLo[row]), select));
    hi = _mm256_xor_si256(hi, _mm256_shuffle_epi8(BothLanes(carryless.irregularHi[row]), select));
  }
  WidenWide(lo, hi, first, second);
}

ZEMFO_TARGET_WIDE ZEMFO_INLINE void WidenGroupWide(const unsigned char* p, __m256i (&d)[4]) {
  const __m256i b[2] = {LoadWide(p), LoadWide(p + 32)};
  if (_mm256_movemask_epi8(_mm256_or_si256(b[0], b[1])) == 0) {
    WidenWide(b[0], _mm256_setzero_si256(), d[0], d[1]);
    WidenWide(b[1], _mm256_setzero_si256(), d[2], d[3]);
    return;
  }
  const __m256i top = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i v[2] = {_mm256_xor_si256(b[0], top), _mm256_xor_si256(b[1], top)};
  const __m256i least = _mm256_min_epu8(v[0], v[1]);
  if (_mm256_movemask_epi8(_mm256_adds_epu8(least, _mm256_set1_epi8(0x40))) == -1) {
    WidenLettersWide(b[0], d[0], d[1]);
    WidenLettersWide(b[1], d[2], d[3]);
    return;
  }
  WidenAnyWide(b[0], v[0], d[0], d[1]);
  WidenAnyWide(b[1], v[1], d[2], d[3]);
}

// 128-bit products over bytes widened in 256-bit registers (AVX2 without VPCLMULQDQ).
#define ZEMFO_TARGET_AVX2 __attribute__((target("pclmul,avx2")))

ZEMFO_TARGET_AVX2 std::uint32_t CarrylessUpdateAvx2(std::uint32_t crc, const unsigned char* p, std::size_t count) {
  // Lanes in stream order from the widened halves: d0.0 d1.0 d0.1 d1.1 d2.0 d3.0 d2.1 d3.1.
  const auto split = [](const __m256i (&d)[4], __m128i (&x)[8]) ZEMFO_TARGET_AVX2 {
    for (int i = 0; i < 2; ++i) {
      x[4 * i] = _mm256_castsi256_si128(d[2 * i]);
      x[4 * i + 1] = _mm256_castsi256_si128(d[2 * i + 1]);
      x[4 * i + 2] = _mm256_extracti128_si256(d[2 * i], 1);
      x[4 * i + 3] = _mm256_extracti128_si256(d[2 * i + 1], 1);
    }
  };
  __m256i wide[4];
  __m128i x[8];
  WidenGroupWide(p, wide);
  split(wide, x);
  x[0] = _mm_xor_si128(x[0], _mm_cvtsi32_si128(static_cast<int>(crc)));
  const __m128i k1024 = Constants(carryless.fold1024);
  for (p += kGroup, count -= kGroup; count >= kGroup; p += kGroup, count -= kGroup) {
    __m128i d[8];
    WidenGroupWide(p, wide);
    split(wide, d);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) x[i] = Fold(x[i], k1024, d[i]);
  }
  return FinishLanes(x, p, count);
}

ZEMFO_TARGET_VPCLMUL ZEMFO_INLINE __m256i FoldWide(__m256i acc, __m256i constants, __m256i data) {
  return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(acc, constants, 0x00),
                                           _mm256_clmulepi64_epi128(acc, constants, 0x11)),
                          data);
}

// count >= kGroup; takes every whole piece of 16 file bytes. Four accumulators of
// two lanes: each lane moves 1024 bits a step.
ZEMFO_TARGET_VPCLMUL std::uint32_t CarrylessUpdateWide(std::uint32_t crc, const unsigned char* p, std::size_t count) {
  __m256i x[4];
  WidenGroupWide(p, x);
  x[0] = _mm256_xor_si256(x[0], _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
  const __m256i k1024 = _mm256_broadcastsi128_si256(Constants(carryless.fold1024));
  for (p += kGroup, count -= kGroup; count >= kGroup; p += kGroup, count -= kGroup) {
    __m256i d[4];
    WidenGroupWide(p, d);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) x[i] = FoldWide(x[i], k1024, d[i]);
  }
  // Lanes in stream order: x0.0 x1.0 x0.1 x1.1 x2.0 x3.0 x2.1 x3.1.
  __m128i lanes[8] = {_mm256_castsi256_si128(x[0]),      _mm256_castsi256_si128(x[1]),
                      _mm256_extracti128_si256(x[0], 1), _mm256_extracti128_si256(x[1], 1),
                      _mm256_castsi256_si128(x[2]),      _mm256_castsi256_si128(x[3]),
                      _mm256_extracti128_si256(x[2], 1), _mm256_extracti128_si256(x[3], 1)};
  return FinishLanes(lanes, p, count);
}

}  // namespace

Features Detect() {
  __builtin_cpu_init();
  Features cpu;
  cpu.ssse3 = __builtin_cpu_supports("ssse3");
  cpu.pclmul = __builtin_cpu_supports("pclmul");
  cpu.avx2 = __builtin_cpu_supports("avx2");
  cpu.vpclmulqdq = __builtin_cpu_supports("vpclmulqdq");
  return cpu;
}

bool PrepareAnsiCrcFolding() {
  // The widening in registers relies on the page's shape: 0x00..0x7F map to
  // themselves and 0xC0..0xFF to one run of characters; otherwise the table path.
  for (unsigned b = 0; b < 0x80; ++b)
    if (cp::AnsiToChar(static_cast<unsigned char>(b)) != b) return false;
  const char16_t first = cp::AnsiToChar(0xC0);
  if ((first & 0xFF) + 0x3F > 0xFF) return false;
  for (unsigned b = 0xC0; b < 0x100; ++b)
    if (cp::AnsiToChar(static_cast<unsigned char>(b)) != first + (b - 0xC0)) return false;
  carryless.runDelta = static_cast<unsigned char>((first & 0xFF) - 0xC0);
  carryless.runHigh = static_cast<unsigned char>(first >> 8);
  for (int row = 3; row >= 0; --row)
    for (unsigned n = 0; n < 16; ++n) {
      const unsigned b = 0x80 + 16 * static_cast<unsigned>(row) + n;
      const char16_t ch = cp::AnsiToChar(static_cast<unsigned char>(b));
      unsigned char lo = static_cast<unsigned char>((ch & 0xFF) ^ b);
      unsigned char hi = static_cast<unsigned char>(ch >> 8);
      for (int above = row + 1; above < 4; ++above) {
        lo ^= carryless.irregularLo[above][n];
        hi ^= carryless.irregularHi[above][n];
      }
      carryless.irregularLo[row][n] = lo;
      carryless.irregularHi[row][n] = hi;
    }
  SetFold(carryless.fold128, 128);
  SetFold(carryless.fold256, 256);
  SetFold(carryless.fold512, 512);
  SetFold(carryless.fold1024, 1024);
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    carryless.crcTable[n] = c;
  }
  return true;
}

std::uint32_t FoldAnsiCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  return CarrylessUpdate(crc, bytes, count);
}
std::uint32_t FoldAnsiCrcAvx2(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  return CarrylessUpdateAvx2(crc, bytes, count);
}
std::uint32_t FoldAnsiCrcWide(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  return CarrylessUpdateWide(crc, bytes, count);
}

#else

Features Detect() { return Features(); }
bool PrepareAnsiCrcFolding() { return false; }
std::uint32_t FoldAnsiCrc(std::uint32_t crc, const unsigned char*, std::size_t) { return crc; }
std::uint32_t FoldAnsiCrcAvx2(std::uint32_t crc, const unsigned char*, std::size_t) { return crc; }
std::uint32_t FoldAnsiCrcWide(std::uint32_t crc, const unsigned char*, std::size_t) { return crc; }

#endif

}  // namespace cpu
