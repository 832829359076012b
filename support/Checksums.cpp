// CRC-32 checksums and the XOR scrambler. Files are checksummed as the text they
// read as: every byte stands for the two UTF-16LE bytes of its ANSI character, so
// the file paths take file bytes, not stream bytes: through tables that fold both
// stream bytes of a byte at once, or widened in vector registers and folded by
// carry-less products where the processor has them.
#include "support/Checksums.h"

#include <algorithm>
#include <vector>

#include "platform/kernel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEMFO_CARRYLESS 1
#endif

std::array<std::uint32_t, 256> CRCTable{};
bool CRCTableReady = false;

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr std::uint32_t kStart = 0xFFFFFFFFu;
// File bytes per step of the table loop (twice as many stream bytes).
constexpr std::size_t kTableStep = 16;
constexpr win::DWORD kChunk = 1u << 20;

// Tables over the doubled stream, indexed by the file byte or by a register byte.
struct AnsiTables {
  // Contribution of register byte i to a step of kTableStep file bytes.
  std::uint32_t registerByte[4][256];
  // Contribution of the file byte at place j of such a step.
  std::uint32_t fileByte[kTableStep][256];
  // One file byte alone: its two stream bytes, and the register's two low bytes.
  std::uint32_t single[256];
  std::uint32_t shift1[256];
  bool ready = false;
};
AnsiTables ansi;

#ifdef ZEMFO_CARRYLESS
void InitCarryless();
#endif

void InitAnsiTables() {
  if (ansi.ready) return;
  InitCRCTable();
  // zeroes[k][n]: register after byte n followed by k zero bytes.
  constexpr std::size_t kStream = 2 * kTableStep;
  std::vector<std::array<std::uint32_t, 256>> zeroes(kStream);
  zeroes[0] = CRCTable;
  for (std::size_t k = 1; k < kStream; ++k)
    for (std::size_t n = 0; n < 256; ++n) {
      std::uint32_t prev = zeroes[k - 1][n];
      zeroes[k][n] = (prev >> 8) ^ CRCTable[prev & 0xFF];
    }
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t n = 0; n < 256; ++n) ansi.registerByte[i][n] = zeroes[kStream - 1 - i][n];
  for (std::size_t b = 0; b < 256; ++b) {
    char16_t ch = cp::AnsiToChar(static_cast<unsigned char>(b));
    std::size_t lo = ch & 0xFF, hi = ch >> 8;
    for (std::size_t j = 0; j < kTableStep; ++j)
      ansi.fileByte[j][b] = zeroes[kStream - 1 - 2 * j][lo] ^ zeroes[kStream - 2 - 2 * j][hi];
    ansi.single[b] = zeroes[1][lo] ^ zeroes[0][hi];
    ansi.shift1[b] = zeroes[1][b];
  }
#ifdef ZEMFO_CARRYLESS
  InitCarryless();
#endif
  ansi.ready = true;
}

inline std::uint32_t StepOne(std::uint32_t crc, unsigned char b) {
  return (crc >> 16) ^ ansi.shift1[crc & 0xFF] ^ CRCTable[(crc >> 8) & 0xFF] ^ ansi.single[b];
}

std::uint32_t TableUpdate(std::uint32_t crc, const unsigned char* p, std::size_t count) {
  const auto& f = ansi.fileByte;
  const auto& r = ansi.registerByte;
  while (count >= kTableStep) {
    std::uint32_t c = crc;
    std::uint32_t a = r[0][c & 0xFF] ^ r[1][(c >> 8) & 0xFF] ^ r[2][(c >> 16) & 0xFF] ^ r[3][c >> 24];
    std::uint32_t b = f[0][p[0]] ^ f[1][p[1]] ^ f[2][p[2]] ^ f[3][p[3]] ^ f[4][p[4]] ^ f[5][p[5]] ^
                      f[6][p[6]] ^ f[7][p[7]];
    std::uint32_t d = f[8][p[8]] ^ f[9][p[9]] ^ f[10][p[10]] ^ f[11][p[11]] ^ f[12][p[12]] ^
                      f[13][p[13]] ^ f[14][p[14]] ^ f[15][p[15]];
    crc = a ^ b ^ d;
    p += kTableStep;
    count -= kTableStep;
  }
  while (count--) crc = StepOne(crc, *p++);
  return crc;
}

#ifdef ZEMFO_CARRYLESS
// Carry-less multiplication path (x86 PCLMULQDQ with SSSE3), chosen at run time.
// Each file byte is widened in registers to its two stream bytes, and the stream
// is folded 64 bytes at a time; the last 16 bytes go through the table.
constexpr std::size_t kFoldBytes = 32;  // file bytes per folding step

struct CarrylessTables {
  AnsiCRCMethod method = AnsiCRCMethod::Table;
  // Bytes 0x80..0xBF, by their low four bits, in four rows of sixteen.
  alignas(16) unsigned char irregularLo[4][16];
  alignas(16) unsigned char irregularHi[4][16];
  // Bytes 0xC0..0xFF are one run of characters: low byte = byte + runDelta.
  unsigned char runDelta = 0;
  unsigned char runHigh = 0;
  // Fold constants: low halves move by 64 + L bits, high halves by L bits.
  std::uint64_t fold512[2] = {0, 0};
  std::uint64_t fold128[2] = {0, 0};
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

CpuFeatures DetectCpu() {
  __builtin_cpu_init();
  CpuFeatures cpu;
  cpu.ssse3 = __builtin_cpu_supports("ssse3");
  cpu.pclmul = __builtin_cpu_supports("pclmul");
  cpu.avx2 = __builtin_cpu_supports("avx2");
  cpu.vpclmulqdq = __builtin_cpu_supports("vpclmulqdq");
  return cpu;
}

void InitCarryless() {
  // The widening in registers relies on the page's shape: 0x00..0x7F map to
  // themselves and 0xC0..0xFF to one run of characters; otherwise the table path.
  for (unsigned b = 0; b < 0x80; ++b)
    if (cp::AnsiToChar(static_cast<unsigned char>(b)) != b) return;
  const char16_t first = cp::AnsiToChar(0xC0);
  if ((first & 0xFF) + 0x3F > 0xFF) return;
  for (unsigned b = 0xC0; b < 0x100; ++b)
    if (cp::AnsiToChar(static_cast<unsigned char>(b)) != first + (b - 0xC0)) return;
  carryless.runDelta = static_cast<unsigned char>((first & 0xFF) - 0xC0);
  carryless.runHigh = static_cast<unsigned char>(first >> 8);
  for (unsigned b = 0x80; b < 0xC0; ++b) {
    char16_t ch = cp::AnsiToChar(static_cast<unsigned char>(b));
    carryless.irregularLo[(b >> 4) & 3][b & 15] = static_cast<unsigned char>(ch & 0xFF);
    carryless.irregularHi[(b >> 4) & 3][b & 15] = static_cast<unsigned char>(ch >> 8);
  }
  carryless.fold512[0] = FoldConstant(64 + 512);
  carryless.fold512[1] = FoldConstant(512);
  carryless.fold128[0] = FoldConstant(64 + 128);
  carryless.fold128[1] = FoldConstant(128);
  carryless.fold1024[0] = FoldConstant(64 + 1024);
  carryless.fold1024[1] = FoldConstant(1024);
  carryless.method = ChooseAnsiCRCMethod(DetectCpu());
}

#define ZEMFO_TARGET __attribute__((target("pclmul,ssse3")))

// 16 file bytes to their 32 stream bytes. A byte of 0x80..0xBF is looked up in
// its row of sixteen; the saturating add gives every byte outside the row an
// index with its top bit set, for which the lookup gives 0.
ZEMFO_TARGET inline void Widen(const unsigned char* p, __m128i& first, __m128i& second) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i sixteen = _mm_set1_epi8(16);
  const __m128i keep = _mm_set1_epi8(0x70);
  __m128i index = _mm_xor_si128(b, _mm_set1_epi8(static_cast<char>(0x80)));
  __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
#pragma GCC unroll 4
  for (int row = 0; row < 4; ++row) {
    const __m128i select = _mm_adds_epu8(index, keep);
    lo = _mm_or_si128(lo, _mm_shuffle_epi8(
                              _mm_load_si128(reinterpret_cast<const __m128i*>(carryless.irregularLo[row])), select));
    hi = _mm_or_si128(hi, _mm_shuffle_epi8(
                              _mm_load_si128(reinterpret_cast<const __m128i*>(carryless.irregularHi[row])), select));
    index = _mm_sub_epi8(index, sixteen);
  }
  const __m128i upper = _mm_cmpgt_epi8(_mm_setzero_si128(), b);                     // 0x80..0xFF
  const __m128i run = _mm_and_si128(upper, _mm_cmpgt_epi8(b, _mm_set1_epi8(-65)));  // 0xC0..0xFF
  lo = _mm_or_si128(lo, _mm_andnot_si128(upper, b));
  lo = _mm_or_si128(lo, _mm_and_si128(run, _mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(carryless.runDelta)))));
  hi = _mm_or_si128(hi, _mm_and_si128(run, _mm_set1_epi8(static_cast<char>(carryless.runHigh))));
  first = _mm_unpacklo_epi8(lo, hi);
  second = _mm_unpackhi_epi8(lo, hi);
}

ZEMFO_TARGET inline __m128i Fold(__m128i acc, __m128i constants, __m128i data) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, constants, 0x00),
                                     _mm_clmulepi64_si128(acc, constants, 0x11)),
                       data);
}

// blocks >= 1 steps of kFoldBytes file bytes.
ZEMFO_TARGET std::uint32_t CarrylessUpdate(std::uint32_t crc, const unsigned char* p, std::size_t blocks) {
  __m128i x0, x1, x2, x3;
  Widen(p, x0, x1);
  Widen(p + 16, x2, x3);
  x0 = _mm_xor_si128(x0, _mm_cvtsi32_si128(static_cast<int>(crc)));
  const __m128i k512 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(carryless.fold512));
  const __m128i k128 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(carryless.fold128));
  for (p += kFoldBytes; --blocks; p += kFoldBytes) {
    __m128i d0, d1, d2, d3;
    Widen(p, d0, d1);
    Widen(p + 16, d2, d3);
    x0 = Fold(x0, k512, d0);
    x1 = Fold(x1, k512, d1);
    x2 = Fold(x2, k512, d2);
    x3 = Fold(x3, k512, d3);
  }
  x1 = Fold(x0, k128, x1);
  x2 = Fold(x1, k128, x2);
  x3 = Fold(x2, k128, x3);
  alignas(16) unsigned char rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), x3);
  std::uint32_t r = 0;
  for (unsigned char byte : rest) r = (r >> 8) ^ CRCTable[(r ^ byte) & 0xFF];
  return r;
}

// The same with 256-bit registers (AVX2 and VPCLMULQDQ): 32 file bytes widened at
// once, two 128-bit lanes folded per product.
#define ZEMFO_TARGET_WIDE __attribute__((target("pclmul,avx2,vpclmulqdq")))

ZEMFO_TARGET_WIDE inline __m256i BothLanes(const unsigned char* row) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(row)));
}

// 32 file bytes to 64 stream bytes: first holds stream bytes 0-15 and 32-47,
// second 16-31 and 48-63. A byte of 0x80..0xBF is looked up in its row of
// sixteen; the saturating add gives every byte outside the row an index with its
// top bit set, for which the lookup gives 0.
ZEMFO_TARGET_WIDE inline void WidenWide(const unsigned char* p, __m256i& first, __m256i& second) {
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i sixteen = _mm256_set1_epi8(16);
  const __m256i keep = _mm256_set1_epi8(0x70);
  __m256i index = _mm256_xor_si256(b, _mm256_set1_epi8(static_cast<char>(0x80)));
  __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
#pragma GCC unroll 4
  for (int row = 0; row < 4; ++row) {
    const __m256i select = _mm256_adds_epu8(index, keep);
    lo = _mm256_or_si256(lo, _mm256_shuffle_epi8(BothLanes(carryless.irregularLo[row]), select));
    hi = _mm256_or_si256(hi, _mm256_shuffle_epi8(BothLanes(carryless.irregularHi[row]), select));
    index = _mm256_sub_epi8(index, sixteen);
  }
  const __m256i upper = _mm256_cmpgt_epi8(_mm256_setzero_si256(), b);  // 0x80..0xFF
  const __m256i run = _mm256_and_si256(upper, _mm256_cmpgt_epi8(b, _mm256_set1_epi8(-65)));  // 0xC0..0xFF
  lo = _mm256_or_si256(lo, _mm256_andnot_si256(upper, b));
  lo = _mm256_or_si256(
      lo, _mm256_and_si256(run, _mm256_add_epi8(b, _mm256_set1_epi8(static_cast<char>(carryless.runDelta)))));
  hi = _mm256_or_si256(hi, _mm256_and_si256(run, _mm256_set1_epi8(static_cast<char>(carryless.runHigh))));
  first = _mm256_unpacklo_epi8(lo, hi);
  second = _mm256_unpackhi_epi8(lo, hi);
}

ZEMFO_TARGET_WIDE inline __m256i FoldWide(__m256i acc, __m256i constants, __m256i data) {
  return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(acc, constants, 0x00),
                                           _mm256_clmulepi64_epi128(acc, constants, 0x11)),
                          data);
}

// blocks >= 1 steps of 2 * kFoldBytes file bytes.
ZEMFO_TARGET_WIDE std::uint32_t CarrylessUpdateWide(std::uint32_t crc, const unsigned char* p, std::size_t blocks) {
  // Four accumulators of two lanes: 256 stream bytes a step, each lane moving
  // 1024 bits.
  __m256i x0, x1, x2, x3;
  WidenWide(p, x0, x1);
  WidenWide(p + 32, x2, x3);
  x0 = _mm256_xor_si256(x0, _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
  const __m256i k1024 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(carryless.fold1024)));
  for (p += 2 * kFoldBytes; --blocks; p += 2 * kFoldBytes) {
    __m256i d0, d1, d2, d3;
    WidenWide(p, d0, d1);
    WidenWide(p + 32, d2, d3);
    x0 = FoldWide(x0, k1024, d0);
    x1 = FoldWide(x1, k1024, d1);
    x2 = FoldWide(x2, k1024, d2);
    x3 = FoldWide(x3, k1024, d3);
  }
  // Lanes in stream order: x0.0 x1.0 x0.1 x1.1 x2.0 x3.0 x2.1 x3.1.
  const __m128i lanes[8] = {_mm256_castsi256_si128(x0), _mm256_castsi256_si128(x1),
                            _mm256_extracti128_si256(x0, 1), _mm256_extracti128_si256(x1, 1),
                            _mm256_castsi256_si128(x2), _mm256_castsi256_si128(x3),
                            _mm256_extracti128_si256(x2, 1), _mm256_extracti128_si256(x3, 1)};
  const __m128i k128 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(carryless.fold128));
  __m128i folded = lanes[0];
  for (int i = 1; i < 8; ++i)
    folded = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(folded, k128, 0x00),
                                         _mm_clmulepi64_si128(folded, k128, 0x11)),
                           lanes[i]);
  alignas(16) unsigned char rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), folded);
  std::uint32_t r = 0;
  for (unsigned char byte : rest) r = (r >> 8) ^ CRCTable[(r ^ byte) & 0xFF];
  return r;
}
#endif

std::int32_t Finish(std::uint32_t crc) { return static_cast<std::int32_t>(~crc); }

// Reads count bytes at offset into the register, in pieces; false when a read
// fails or the file ends early.
bool AddFileRange(win::HANDLE file, std::int64_t offset, std::int64_t count, std::uint32_t& crc,
                  std::vector<unsigned char>& buffer) {
  while (count > 0) {
    win::DWORD want = static_cast<win::DWORD>(std::min<std::int64_t>(count, kChunk));
    if (buffer.size() < want) buffer.resize(want);
    win::DWORD got = 0;
    if (!win::ReadFileAt(file, offset, buffer.data(), want, &got) || got == 0) return false;
    crc = UpdateAnsiCRC(crc, buffer.data(), got);
    offset += got;
    count -= got;
  }
  return true;
}

// The length as the plain number-to-text conversion writes it: " 1000".
Text LengthText(std::int64_t size) {
  Text digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + size % 10));
    size /= 10;
  } while (size > 0);
  return u" " + digits;
}

constexpr win::DWORD kReadShare = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE;

}  // namespace

void InitCRCTable() {
  if (CRCTableReady) return;
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    CRCTable[n] = c;
  }
  CRCTableReady = true;
}

std::uint32_t UpdateTextCRC(std::uint32_t crc, TextView text) {
  InitCRCTable();
  for (char16_t unit : text) {
    crc = (crc >> 8) ^ CRCTable[(crc ^ unit) & 0xFF];
    crc = (crc >> 8) ^ CRCTable[(crc ^ (unit >> 8)) & 0xFF];
  }
  return crc;
}

AnsiCRCMethod ChooseAnsiCRCMethod(const CpuFeatures& cpu) {
#ifdef ZEMFO_CARRYLESS
  if (!cpu.ssse3 || !cpu.pclmul) return AnsiCRCMethod::Table;
  return cpu.avx2 && cpu.vpclmulqdq ? AnsiCRCMethod::CarrylessWide : AnsiCRCMethod::Carryless;
#else
  (void)cpu;
  return AnsiCRCMethod::Table;
#endif
}

AnsiCRCMethod MachineAnsiCRCMethod() {
  InitAnsiTables();
#ifdef ZEMFO_CARRYLESS
  return carryless.method;
#else
  return AnsiCRCMethod::Table;
#endif
}

std::uint32_t UpdateAnsiCRC(std::uint32_t crc, const unsigned char* p, std::size_t count) {
  return UpdateAnsiCRCBy(MachineAnsiCRCMethod(), crc, p, count);
}

std::uint32_t UpdateAnsiCRCBy(AnsiCRCMethod method, std::uint32_t crc, const unsigned char* p, std::size_t count) {
  InitAnsiTables();
#ifdef ZEMFO_CARRYLESS
  method = std::min(method, carryless.method);
  // The wide path leaves 64 to 127 bytes to the narrow one, so both run on every
  // long piece.
  if (count >= 6 * kFoldBytes && method == AnsiCRCMethod::CarrylessWide) {
    std::size_t blocks = (count - 2 * kFoldBytes) / (2 * kFoldBytes);
    crc = CarrylessUpdateWide(crc, p, blocks);
    p += blocks * 2 * kFoldBytes;
    count -= blocks * 2 * kFoldBytes;
  }
  if (count >= 2 * kFoldBytes && method != AnsiCRCMethod::Table) {
    std::size_t blocks = count / kFoldBytes;
    crc = CarrylessUpdate(crc, p, blocks);
    p += blocks * kFoldBytes;
    count -= blocks * kFoldBytes;
  }
#else
  (void)method;
#endif
  return TableUpdate(crc, p, count);
}

std::int32_t TextCRC(TextView text) { return Finish(UpdateTextCRC(kStart, text)); }

// A missing path fails to open, which stands in for the existence test.
std::int32_t FullFileCRC(const Text& path) {
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ, kReadShare, win::OPEN_EXISTING);
  if (file == win::INVALID_HANDLE_VALUE) return 0;
  std::vector<unsigned char> buffer(kChunk);
  std::uint32_t crc = kStart;
  bool ok = true;
  for (;;) {
    win::DWORD got = 0;
    if (!win::ReadFile(file, buffer.data(), kChunk, &got)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    crc = UpdateAnsiCRC(crc, buffer.data(), got);
  }
  win::CloseHandle(file);
  return ok ? Finish(crc) : 0;
}

std::int32_t FastCRC(const Text& path, std::int32_t blockSize) {
  if (blockSize <= 0) blockSize = 512;
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ, kReadShare, win::OPEN_EXISTING);
  if (file == win::INVALID_HANDLE_VALUE) return 0;
  std::int64_t size = 0;
  std::uint32_t crc = kStart;
  bool ok = win::GetFileSizeEx(file, &size) && size >= 0;
  std::vector<unsigned char> buffer;
  const std::int64_t block = blockSize;
  if (ok && size <= block) {
    ok = AddFileRange(file, 0, size, crc, buffer);
  } else if (ok) {
    // The tail block starts at 1-based position size - block, so it stops one
    // byte short of the end.
    ok = AddFileRange(file, 0, block, crc, buffer) &&
         AddFileRange(file, size - block - 1, block, crc, buffer);
    if (ok) crc = UpdateTextCRC(crc, LengthText(size));
  }
  win::CloseHandle(file);
  return ok ? Finish(crc) : 0;
}

bool FilesAreEqual(const Text& path1, const Text& path2) {
  std::int64_t length1 = win::GetFileLength(path1).value_or(0);
  std::int64_t length2 = win::GetFileLength(path2).value_or(0);
  if (length1 != length2) return false;
  return FastCRC(path1, 0) == FastCRC(path2, 0);
}

void XorWithKey(Text& data, const Text& key) {
  if (data.empty() || key.empty()) return;
  const std::size_t n = data.size();
  const std::size_t m = std::min(key.size(), n);
  for (std::size_t i = 1; i <= n; ++i) {
    unsigned char k = cp::CharToAnsi(key[i % m]);
    unsigned char c = cp::CharToAnsi(data[i - 1]);
    data[i - 1] = cp::AnsiToChar(static_cast<unsigned char>(k ^ c));
  }
}
