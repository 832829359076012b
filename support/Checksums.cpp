// CRC-32 checksums and the XOR scrambler. Files are checksummed as the text they
// read as: every byte stands for the two UTF-16LE bytes of its ANSI character, so
// the file paths take file bytes, not stream bytes: through tables that fold both
// stream bytes of a byte at once, or widened in vector registers and folded by
// carry-less products where the processor has them.
#include "support/Checksums.h"

#include <algorithm>
#include <vector>

#include "platform/kernel.h"

#include "platform/cpu.h"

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

// The method of this machine: the fastest its processor runs, when the page lets
// the bytes be widened in registers.
AnsiCRCMethod machineMethod = AnsiCRCMethod::Table;
constexpr std::size_t kFoldGroup = 64;  // least file bytes the carry-less paths take
constexpr std::size_t kFoldPiece = 16;  // they take whole pieces of this many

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
  if (cpu::PrepareAnsiCrcFolding()) machineMethod = ChooseAnsiCRCMethod(cpu::Detect());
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

std::int32_t Finish(std::uint32_t crc) { return static_cast<std::int32_t>(~crc); }

// Reads count bytes at offset into the register, in pieces; false when a read
// fails or the file ends early.
bool AddFileRange(win::HANDLE file, std::int64_t offset, std::int64_t count, std::uint32_t& crc,
                  std::vector<unsigned char>& buffer) {
  unsigned char small[1024];  // a fingerprint's blocks need no room from the heap
  while (count > 0) {
    win::DWORD want = static_cast<win::DWORD>(std::min<std::int64_t>(count, kChunk));
    unsigned char* room = small;
    if (want > sizeof small) {
      if (buffer.size() < want) buffer.resize(want);
      room = buffer.data();
    }
    win::DWORD got = 0;
    if (!win::ReadFileAt(file, offset, room, want, &got) || got == 0) return false;
    crc = UpdateAnsiCRC(crc, room, got);
    offset += got;
    count -= got;
  }
  return true;
}

// The length as the plain number-to-text conversion writes it (" 1000"), added to
// the register.
std::uint32_t AddLengthText(std::uint32_t crc, std::int64_t size) {
  char16_t text[24];
  std::size_t at = sizeof text / sizeof text[0];
  do {
    text[--at] = static_cast<char16_t>(u'0' + size % 10);
    size /= 10;
  } while (size > 0);
  text[--at] = u' ';
  return UpdateTextCRC(crc, TextView(text + at, sizeof text / sizeof text[0] - at));
}

// The fingerprint of a file whose bytes are all in memory.
std::int32_t FingerprintOfBytes(const unsigned char* bytes, std::int64_t size, std::int64_t block) {
  std::uint32_t crc = kStart;
  if (size <= block) return Finish(UpdateAnsiCRC(crc, bytes, static_cast<std::size_t>(size)));
  crc = UpdateAnsiCRC(crc, bytes, static_cast<std::size_t>(block));
  crc = UpdateAnsiCRC(crc, bytes + (size - block - 1), static_cast<std::size_t>(block));
  return Finish(AddLengthText(crc, size));
}

constexpr std::size_t kOneRead = 1025;  // both 512-byte blocks of a file, read at once

// The fingerprint of an open file of the given length; nullopt when a read fails
// or the file ends early.
std::optional<std::int32_t> FingerprintOfOpenFile(win::HANDLE file, std::int32_t blockSize, std::int64_t size) {
  if (blockSize <= 0) blockSize = 512;
  std::uint32_t crc = kStart;
  bool ok = false;
  std::vector<unsigned char> buffer;
  const std::int64_t block = blockSize;
  if (size > block && size <= 2 * block + 1 && size <= static_cast<std::int64_t>(kOneRead)) {
    // Both blocks overlap or touch: one request reads them.
    unsigned char bytes[kOneRead];
    win::DWORD got = 0;
    if (!win::ReadFileAt(file, 0, bytes, static_cast<win::DWORD>(size), &got) || got != size) return std::nullopt;
    return FingerprintOfBytes(bytes, size, block);
  }
  if (size <= block) {
    ok = AddFileRange(file, 0, size, crc, buffer);
  } else {
    // The tail block starts at 1-based position size - block, so it stops one
    // byte short of the end.
    ok = AddFileRange(file, 0, block, crc, buffer) && AddFileRange(file, size - block - 1, block, crc, buffer);
    if (ok) crc = AddLengthText(crc, size);
  }
  if (!ok) return std::nullopt;
  return Finish(crc);
}

// Files up to this long are read whole by one request; longer ones give their
// head and tail blocks alone.
constexpr std::int64_t kWholeRead = 8192;

// A reader that shares everything: the walks hold nobody back while they read.
constexpr win::DWORD kReadShare = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE;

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

AnsiCRCMethod ChooseAnsiCRCMethod(const CpuFeatures& features) {
  if (!cpu::kCarrylessBuilt || !features.ssse3 || !features.pclmul) return AnsiCRCMethod::Table;
  if (!features.avx2) return AnsiCRCMethod::Carryless;
  return features.vpclmulqdq ? AnsiCRCMethod::CarrylessWide : AnsiCRCMethod::CarrylessAvx2;
}

AnsiCRCMethod MachineAnsiCRCMethod() {
  InitAnsiTables();
  return machineMethod;
}

std::uint32_t UpdateAnsiCRC(std::uint32_t crc, const unsigned char* p, std::size_t count) {
  return UpdateAnsiCRCBy(MachineAnsiCRCMethod(), crc, p, count);
}

std::uint32_t UpdateAnsiCRCBy(AnsiCRCMethod method, std::uint32_t crc, const unsigned char* p, std::size_t count) {
  InitAnsiTables();
  method = std::min(method, machineMethod);
  if (count >= kFoldGroup && method != AnsiCRCMethod::Table) {
    if (method == AnsiCRCMethod::CarrylessWide && count >= 2 * kFoldGroup)
      crc = cpu::FoldAnsiCrcWide(crc, p, count);
    else if (method >= AnsiCRCMethod::CarrylessAvx2)
      crc = cpu::FoldAnsiCrcAvx2(crc, p, count);
    else
      crc = cpu::FoldAnsiCrc(crc, p, count);
    p += count & ~(kFoldPiece - 1);
    count &= kFoldPiece - 1;
  }
  return TableUpdate(crc, p, count);
}

std::int32_t TextCRC(TextView text) { return Finish(UpdateTextCRC(kStart, text)); }

// A missing path fails to open, which stands in for the existence test. The file
// is read up to the length it had when opened: one that keeps growing meanwhile
// would otherwise never end.
std::int32_t FullFileCRC(const Text& path) {
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ, kReadShare, win::OPEN_EXISTING);
  if (file == win::INVALID_HANDLE_VALUE) return 0;
  std::int64_t size = 0;
  std::uint32_t crc = kStart;
  std::vector<unsigned char> buffer;
  bool ok = win::GetFileSizeEx(file, &size) && size >= 0;
  for (std::int64_t offset = 0; ok && offset < size;) {
    win::DWORD want = static_cast<win::DWORD>(std::min<std::int64_t>(size - offset, kChunk));
    if (buffer.size() < want) buffer.resize(want);
    win::DWORD got = 0;
    ok = win::ReadFileAt(file, offset, buffer.data(), want, &got);
    if (!ok || got == 0) break;  // got 0: the file became shorter meanwhile
    crc = UpdateAnsiCRC(crc, buffer.data(), got);
    offset += got;
  }
  win::CloseHandle(file);
  return ok ? Finish(crc) : 0;
}

std::int32_t FastCRC(const Text& path, std::int32_t blockSize) { return FastCRCAndLength(path, blockSize, false).crc; }

// The length is the one the open learned, so a walk asks each file once; one that
// cannot be opened is still looked up by its path. A file that fits one read is read
// whole, and where the reading ended is its length (it may have shrunk meanwhile).
FastCRCResult FastCRCAndLength(const Text& path, std::int32_t blockSize, bool wantLength) {
  FastCRCResult result;
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ, kReadShare, win::OPEN_EXISTING);
  if (file == win::INVALID_HANDLE_VALUE) {
    if (wantLength) result.length = win::GetFileLength(path);
    return result;
  }
  const std::int64_t block = blockSize <= 0 ? 512 : blockSize;
  std::int64_t size = 0;
  if (!win::GetFileSizeAsOpened(file, &size) || size < 0) {
    result.crc = 0;
    if (wantLength) result.length = win::GetFileLength(path);
  } else if (size <= kWholeRead) {
    unsigned char bytes[kWholeRead];
    win::DWORD got = 0;
    if (size == 0 || win::ReadFileAt(file, 0, bytes, static_cast<win::DWORD>(size), &got)) {
      result.crc = FingerprintOfBytes(bytes, got, block);
      result.read = true;
      if (wantLength) result.length = got;
    } else if (wantLength) {
      result.length = size;
    }
  } else {
    std::optional<std::int32_t> crc = FingerprintOfOpenFile(file, blockSize, size);
    result.crc = crc.value_or(0);
    result.read = crc.has_value();
    if (wantLength) result.length = size;
  }
  win::CloseHandle(file);
  return result;
}

std::int32_t FastCRCOfFile(win::HANDLE file, std::int32_t blockSize) {
  std::int64_t size = 0;
  bool ok = win::GetFileSizeEx(file, &size) && size >= 0;
  return ok ? FastCRCOfFileOfLength(file, blockSize, size) : 0;
}

std::int32_t FastCRCOfFileOfLength(win::HANDLE file, std::int32_t blockSize, std::int64_t size) {
  return FingerprintOfOpenFile(file, blockSize, size).value_or(0);
}

FastCRCIdentityResult FastCRCAndIdentity(const Text& path, std::int32_t blockSize) {
  FastCRCIdentityResult result;
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ, kReadShare, win::OPEN_EXISTING);
  if (file == win::INVALID_HANDLE_VALUE) {
    // Held by another program or without read rights: still a file, of a length.
    result.identity = GetFileIdentity(path);
    if (result.identity) result.length = win::GetFileLength(path);
    return result;
  }
  win::BY_HANDLE_FILE_INFORMATION info;
  if (!win::GetFileInformationByHandle(file, info)) {
    win::CloseHandle(file);
    return result;
  }
  FileIdentity id;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  result.identity = id;
  const std::int64_t size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                                      info.nFileSizeLow);
  result.length = size;
  const std::int64_t block = blockSize <= 0 ? 512 : blockSize;
  if (size <= 2 * block + 1 && size <= static_cast<std::int64_t>(kChunk)) {
    // Everything the fingerprint covers in one request.
    thread_local std::vector<unsigned char> bytes;
    if (bytes.size() <= static_cast<std::size_t>(size)) bytes.resize(static_cast<std::size_t>(size) + 1);
    win::DWORD got = 0;
    if (win::ReadFileAt(file, 0, bytes.data(), static_cast<win::DWORD>(size), &got) && got == size) {
      result.crc = FingerprintOfBytes(bytes.data(), size, block);
      result.read = true;
    }
  } else {
    std::optional<std::int32_t> crc = FingerprintOfOpenFile(file, blockSize, size);
    result.crc = crc.value_or(0);
    result.read = crc.has_value();
  }
  win::CloseHandle(file);
  return result;
}

bool FilesAreEqual(const Text& path1, const Text& path2) {
  std::int64_t length1 = win::GetFileLength(path1).value_or(0);
  std::int64_t length2 = win::GetFileLength(path2).value_or(0);
  if (length1 != length2) return false;
  return FastCRC(path1, 0) == FastCRC(path2, 0);
}

bool FilesHoldSameBytes(const Text& path1, const Text& path2) {
  constexpr win::DWORD kShareAll = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE;
  win::HANDLE a = win::CreateFileA(path1, win::GENERIC_READ, kShareAll, win::OPEN_EXISTING);
  win::HANDLE b = win::CreateFileA(path2, win::GENERIC_READ, kShareAll, win::OPEN_EXISTING);
  bool same = a != win::INVALID_HANDLE_VALUE && b != win::INVALID_HANDLE_VALUE;
  std::int64_t sizeA = 0, sizeB = 0;
  same = same && win::GetFileSizeEx(a, &sizeA) && win::GetFileSizeEx(b, &sizeB) && sizeA == sizeB;
  std::vector<unsigned char> bufA(same ? kChunk : 0), bufB(same ? kChunk : 0);
  for (std::int64_t offset = 0; same;) {
    win::DWORD readA = 0, readB = 0;
    same = win::ReadFileAt(a, offset, bufA.data(), kChunk, &readA) &&
           win::ReadFileAt(b, offset, bufB.data(), kChunk, &readB) && readA == readB;
    if (!same) break;
    if (readA == 0) {
      same = offset == sizeA;
      break;
    }
    same = std::equal(bufA.begin(), bufA.begin() + readA, bufB.begin());
    offset += readA;
  }
  if (a != win::INVALID_HANDLE_VALUE) win::CloseHandle(a);
  if (b != win::INVALID_HANDLE_VALUE) win::CloseHandle(b);
  return same;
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
