// CRC-32 checksums of texts and files (whole file and fast fingerprint), the
// equality test built on them, and the XOR scrambler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/cpu.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "support/FileIdentity.h"

// The published CRC-32 table (reflected polynomial 0xEDB88320), filled once.
extern std::array<std::uint32_t, 256> CRCTable;
extern bool CRCTableReady;

void InitCRCTable();

// CRC-32 over the UTF-16LE code units of the text, as a signed number.
std::int32_t TextCRC(TextView text);

// CRC of a whole file read as text through the ANSI page; 0 when the file is
// missing, a folder, empty or cannot be read.
std::int32_t FullFileCRC(const Text& path);

// CRC of the file's fingerprint: its first block, the block that ends one byte
// before its end, and its decimal length after a blank; a file no longer than the
// block is taken whole. A block of 0 or less means 512. 0 when the file is missing,
// a folder, empty or cannot be read.
std::int32_t FastCRC(const Text& path, std::int32_t blockSize);
// The same with the file's length as win::GetFileLength gives it (when wantLength),
// taken through the same open.
struct FastCRCResult {
  std::int32_t crc = 0;
  std::optional<std::int64_t> length;
  // The fingerprint's bytes were read: crc is the file's own, not the 0 of a failure.
  bool read = false;
};
FastCRCResult FastCRCAndLength(const Text& path, std::int32_t blockSize, bool wantLength = true);
// The fast checksum of a file already open for reading.
std::int32_t FastCRCOfFile(win::HANDLE file, std::int32_t blockSize);
// The same for a file whose length was just taken from the handle.
std::int32_t FastCRCOfFileOfLength(win::HANDLE file, std::int32_t blockSize, std::int64_t size);
// FastCRCAndLength with the identity of the file whose bytes were read, both taken
// through the read handle. A file that cannot be opened for reading has the identity
// and the length its path reaches; one that changes length while it is read has no
// fingerprint (read stays false).
struct FastCRCIdentityResult : FastCRCResult {
  std::optional<FileIdentity> identity;
};
FastCRCIdentityResult FastCRCAndIdentity(const Text& path, std::int32_t blockSize);

// Equal lengths (a missing file counts as 0) and equal 512-byte fingerprints.
bool FilesAreEqual(const Text& path1, const Text& path2);
// True when both files can be read and hold the same bytes, compared whole.
bool FilesHoldSameBytes(const Text& path1, const Text& path2);

// Each character's ANSI code exclusive-or'ed with the key's, the key used from its
// second character on and cycling; its own inverse.
void XorWithKey(Text& data, const Text& key);

// The running CRC register (before the final complement) over file bytes read as
// text: each byte stands for the two UTF-16LE bytes of its ANSI character. Start
// with 0xFFFFFFFF and complement at the end; pieces may be fed one after another.
std::uint32_t UpdateAnsiCRC(std::uint32_t crc, const unsigned char* bytes, std::size_t count);
// The same register over UTF-16 code units.
std::uint32_t UpdateTextCRC(std::uint32_t crc, TextView text);

// The ways file bytes are folded into the register: through tables, or by
// carry-less products in 128-bit registers (x86 with SSSE3 and PCLMUL; with AVX2
// the bytes are widened 32 at a time), or in 256-bit registers (AVX2 with
// VPCLMULQDQ). Each gives the same register as the tables.
enum class AnsiCRCMethod { Table, Carryless, CarrylessAvx2, CarrylessWide };
using CpuFeatures = cpu::Features;
// The fastest method a processor with these features can run (always the tables
// in a build for another processor family).
AnsiCRCMethod ChooseAnsiCRCMethod(const CpuFeatures& cpu);
// The method UpdateAnsiCRC uses on this machine.
AnsiCRCMethod MachineAnsiCRCMethod();
// UpdateAnsiCRC by the given method, or by the machine's when it cannot run that one.
std::uint32_t UpdateAnsiCRCBy(AnsiCRCMethod method, std::uint32_t crc, const unsigned char* bytes, std::size_t count);
