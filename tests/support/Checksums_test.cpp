// The CRC-32 checksums of texts and files, the equality test and the XOR scrambler.
#include <gtest/gtest.h>
#include <unistd.h>


#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "support/Checksums.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/TempPrefix.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeldByAnotherProgram;

class ChecksumFiles : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override { InitCRCTable(); }
  fs::path Host(const std::string& name) const { return machine.Host(name); }
  Text Path(const std::string& name) const { return machine.Path(name); }
  Text Write(const std::string& name, const std::string& bytes) const {
    machine.MakeFile(name, bytes);
    return machine.Path(name);
  }
};

std::string Pattern(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::int32_t CrcOfBytes(const std::string& bytes) { return TextCRC(cp::FromAnsi(bytes)); }

TEST(CRCTable, HoldsThePublishedEntries) {
  InitCRCTable();
  EXPECT_TRUE(CRCTableReady);
  EXPECT_EQ(CRCTable[0], 0u);
  EXPECT_EQ(CRCTable[1], 0x77073096u);
  EXPECT_EQ(CRCTable[2], 0xEE0E612Cu);
  EXPECT_EQ(CRCTable[255], 0x2D02EF8Du);
}

TEST(TextCRC, KnownValues) {
  struct Case {
    Text text;
    std::int32_t crc;
  } cases[] = {
      {u"", 0},
      {u"abc", -1382712656},
      {u"\u0098", -129953043},
      {u"Программа установлена", -932936683},
  };
  for (const auto& c : cases) EXPECT_EQ(TextCRC(c.text), c.crc) << cp::ToUtf8(c.text);
}

// Every byte value as its Windows-1251 character (0x98 as U+0098), checked against
// an independently computed value.
TEST(AnsiCRC, AllByteValuesGiveTheReferenceValue) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  std::uint32_t crc = UpdateAnsiCRC(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  EXPECT_EQ(static_cast<std::int32_t>(~crc), 36559015);
  EXPECT_EQ(CrcOfBytes(bytes), 36559015);
}

// The wide loop and the byte-at-a-time tail agree with the plain text CRC for any
// length and any split of the stream into pieces.
TEST(AnsiCRC, PiecesAndLengthsAgreeWithTextCRC) {
  const std::string bytes = Pattern(300, 7);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 300u}) {
    const std::int32_t expected = CrcOfBytes(bytes.substr(0, length));
    for (std::size_t split : {0u, 1u, 5u, 16u, 29u}) {
      if (split > length) continue;
      std::uint32_t crc = UpdateAnsiCRC(0xFFFFFFFFu, data, split);
      crc = UpdateAnsiCRC(crc, data + split, length - split);
      EXPECT_EQ(static_cast<std::int32_t>(~crc), expected) << length << " split " << split;
    }
  }
}

// The tables alone against the byte-by-byte text CRC, at every alignment.
TEST(AnsiCRC, TablesAgreeWithTextCRC) {
  const std::string bytes = Pattern(340, 17);
  for (std::size_t offset = 0; offset < 33; ++offset)
    for (std::size_t length = 0; length <= 300; ++length) {
      const std::uint32_t crc = UpdateAnsiCRCBy(
          AnsiCRCMethod::Table, 0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(bytes.data()) + offset, length);
      ASSERT_EQ(static_cast<std::int32_t>(~crc), CrcOfBytes(bytes.substr(offset, length)))
          << "offset " << offset << " length " << length;
    }
}

// Each carry-less method gives the tables' register for every length, starting
// register and alignment, so no checksum depends on the processor it was taken on.
class AnsiCRCMethods : public testing::TestWithParam<AnsiCRCMethod> {};

TEST_P(AnsiCRCMethods, AgreeWithTheTables) {
  const AnsiCRCMethod method = GetParam();
  const std::string bytes = Pattern(70000, 23);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::mt19937 random(41);
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 300; ++length) lengths.push_back(length);
  for (std::size_t length : {511u, 1000u, 4095u, 4096u, 4097u, 65536u + 13u}) lengths.push_back(length);
  for (std::size_t offset = 0; offset < 33; ++offset)
    for (std::size_t length : lengths) {
      const std::uint32_t start = offset == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(random());
      ASSERT_EQ(UpdateAnsiCRCBy(method, start, data + offset, length),
                UpdateAnsiCRCBy(AnsiCRCMethod::Table, start, data + offset, length))
          << "offset " << offset << " length " << length;
    }
  // Runs of one byte value, each byte class in every lane.
  for (int value = 0; value < 256; ++value) {
    const std::string run(257, static_cast<char>(value));
    const auto* p = reinterpret_cast<const unsigned char*>(run.data());
    ASSERT_EQ(UpdateAnsiCRCBy(method, 0xFFFFFFFFu, p, run.size()),
              UpdateAnsiCRCBy(AnsiCRCMethod::Table, 0xFFFFFFFFu, p, run.size()))
        << "byte " << value;
  }
  if (MachineAnsiCRCMethod() < method) GTEST_SKIP() << "this processor lacks the method; its fallback was checked";
}

// Blocks are widened by the cheapest rule that fits all their bytes (plain ASCII;
// ASCII and letters from 0xC0 on; anything), so one byte of another class at any
// place of an otherwise plain block must switch the rule for the whole block.
TEST_P(AnsiCRCMethods, OneOddByteAnywhereInAPlainBlock) {
  const AnsiCRCMethod method = GetParam();
  std::string ascii(300, 'a'), letters(300, '\xE0');
  for (std::size_t i = 0; i < letters.size(); i += 3) letters[i] = static_cast<char>(i % 5 == 0 ? ' ' : 0xC0 + i % 64);
  for (const std::string& base : {ascii, letters})
    for (unsigned char odd : {0x00, 0x7F, 0x80, 0x98, 0xA8, 0xB9, 0xBF, 0xC0, 0xFF})
      for (std::size_t at = 0; at < 260; ++at) {
        std::string bytes = base;
        bytes[at] = static_cast<char>(odd);
        for (std::size_t offset : {0u, 3u}) {
          const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
          const std::size_t length = bytes.size() - offset;
          ASSERT_EQ(UpdateAnsiCRCBy(method, 0x12345678u, p, length),
                    UpdateAnsiCRCBy(AnsiCRCMethod::Table, 0x12345678u, p, length))
              << "byte " << int{odd} << " at " << at << " offset " << offset << (&base == &ascii ? " ascii" : " letters");
        }
      }
  // Russian text with its punctuation, checked against the plain text CRC.
  const std::string text = "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 \xAB\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0\xBB \x97 "
                           "\xB8\xEB\xEA\xE0, \xB9 12; plain ASCII too. ";
  std::string page;
  while (page.size() < 1000) page += text;
  const auto* p = reinterpret_cast<const unsigned char*>(page.data());
  EXPECT_EQ(static_cast<std::int32_t>(~UpdateAnsiCRCBy(method, 0xFFFFFFFFu, p, page.size())), CrcOfBytes(page));
}

INSTANTIATE_TEST_SUITE_P(Methods, AnsiCRCMethods,
                         testing::Values(AnsiCRCMethod::Carryless, AnsiCRCMethod::CarrylessAvx2,
                                         AnsiCRCMethod::CarrylessWide),
                         [](const testing::TestParamInfo<AnsiCRCMethod>& param) {
                           switch (param.param) {
                             case AnsiCRCMethod::Carryless: return "Carryless";
                             case AnsiCRCMethod::CarrylessAvx2: return "CarrylessAvx2";
                             default: return "CarrylessWide";
                           }
                         });

// A processor without the instructions takes the tables; each wider method needs
// the narrower one's instructions too.
TEST(AnsiCRC, MethodFollowsTheProcessorFeatures) {
  using M = AnsiCRCMethod;
  struct Case {
    bool ssse3, pclmul, avx2, vpclmulqdq;
    M method;
  } cases[] = {
      {false, false, false, false, M::Table},     {true, false, false, false, M::Table},
      {false, true, false, false, M::Table},      {false, true, true, true, M::Table},
      {true, false, true, true, M::Table},        {true, true, false, false, M::Carryless},
      {true, true, true, false, M::CarrylessAvx2}, {true, true, false, true, M::Carryless},
      {true, true, true, true, M::CarrylessWide},
  };
  for (const auto& c : cases) {
    CpuFeatures cpu;
    cpu.ssse3 = c.ssse3;
    cpu.pclmul = c.pclmul;
    cpu.avx2 = c.avx2;
    cpu.vpclmulqdq = c.vpclmulqdq;
#if defined(__x86_64__)
    const M expected = c.method;
#else
    const M expected = M::Table;
#endif
    EXPECT_EQ(ChooseAnsiCRCMethod(cpu), expected) << c.ssse3 << c.pclmul << c.avx2 << c.vpclmulqdq;
  }
#if defined(__x86_64__)
  __builtin_cpu_init();
  CpuFeatures here;
  here.ssse3 = __builtin_cpu_supports("ssse3");
  here.pclmul = __builtin_cpu_supports("pclmul");
  here.avx2 = __builtin_cpu_supports("avx2");
  here.vpclmulqdq = __builtin_cpu_supports("vpclmulqdq");
  EXPECT_EQ(MachineAnsiCRCMethod(), ChooseAnsiCRCMethod(here));
#else
  EXPECT_EQ(MachineAnsiCRCMethod(), AnsiCRCMethod::Table);
#endif
}

TEST_F(ChecksumFiles, FullFileCRCReadsTheFileAsText) {
  const std::string bytes = Pattern(3 * 1024 * 1024 + 7, 11);  // more than one read block
  EXPECT_EQ(FullFileCRC(Write("big.bin", bytes)), CrcOfBytes(bytes));
  EXPECT_EQ(FullFileCRC(Write("cyr.txt", "\xC0\xE0")), -1367354699);
  EXPECT_EQ(FullFileCRC(Write("98.bin", "\x98")), -129953043);
}

// A file another program keeps making longer while it is read: the checksum ends,
// and covers the bytes the file had when it was opened. The growth starts once the
// file is open and its length taken; without the limit the reader would chase it.
// Whether this process has the file open.
bool OpenHere(const std::string& path) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (fs::read_symlink(fd.path(), linkError) == path) return true;
  }
  return false;
}

TEST_F(ChecksumFiles, FullFileCRCOfAGrowingFileEndsAtItsOpeningLength) {
  constexpr off_t kGiB = off_t(1) << 30;
  const std::string tail = Pattern(1 << 20, 5);
  for (const char* name : {"still.bin", "growing.bin"}) {
    machine.MakeSparseFile(name, kGiB);
    std::ofstream(Host(name), std::ios::binary | std::ios::app) << tail;
  }
  const std::int32_t expected = FullFileCRC(Path("still.bin"));
  const std::string growing = Host("growing.bin");
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 30000 && !stop && !OpenHere(growing); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    off_t size = static_cast<off_t>(fs::file_size(growing));
    for (int i = 0; i < 32 && !stop; ++i) {
      size += kGiB;
      ASSERT_EQ(::truncate(growing.c_str(), size), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const std::int32_t crc = FullFileCRC(Path("growing.bin"));
  stop = true;
  writer.join();
  EXPECT_GT(fs::file_size(growing), static_cast<std::uintmax_t>(kGiB) + tail.size()) << "the file never grew";
  EXPECT_EQ(crc, expected);
}

TEST_F(ChecksumFiles, FastCRCFingerprints) {
  const std::string bytes = Pattern(70000, 3);
  struct Case {
    std::size_t length;
    std::int32_t block;
    std::string fingerprint;  // as bytes; the length text is appended below
    bool withLength;
  } cases[] = {
      {512, 512, bytes.substr(0, 512), false},                        // exactly one block: whole
      {513, 512, bytes.substr(0, 512) + bytes.substr(0, 512), true},  // tail starts at byte 1
      {1000, 512, bytes.substr(0, 512) + bytes.substr(487, 512), true},
      {1000, 0, bytes.substr(0, 512) + bytes.substr(487, 512), true},
      {1000, -7, bytes.substr(0, 512) + bytes.substr(487, 512), true},
      {1000, 100, bytes.substr(0, 100) + bytes.substr(899, 100), true},
      {300, 512, bytes.substr(0, 300), false},
      {1, 1, bytes.substr(0, 1), false},
      {2, 1, bytes.substr(0, 1) + bytes.substr(0, 1), true},
      // Around the length a first read takes whole, and blocks larger than it.
      {8191, 512, bytes.substr(0, 512) + bytes.substr(8191 - 513, 512), true},
      {8192, 512, bytes.substr(0, 512) + bytes.substr(8192 - 513, 512), true},
      {8193, 512, bytes.substr(0, 512) + bytes.substr(8193 - 513, 512), true},
      {8194, 512, bytes.substr(0, 512) + bytes.substr(8194 - 513, 512), true},
      {20000, 512, bytes.substr(0, 512) + bytes.substr(20000 - 513, 512), true},
      {20000, 5000, bytes.substr(0, 5000) + bytes.substr(20000 - 5001, 5000), true},
      {8000, 8500, bytes.substr(0, 8000), false},
      {8193, 4096, bytes.substr(0, 4096) + bytes.substr(8193 - 4097, 4096), true},
      // Around the span of both blocks, which one read of the whole file covers.
      {1024, 512, bytes.substr(0, 512) + bytes.substr(1024 - 513, 512), true},
      {1025, 512, bytes.substr(0, 512) + bytes.substr(1025 - 513, 512), true},
      {1026, 512, bytes.substr(0, 512) + bytes.substr(1026 - 513, 512), true},
      {32768, 32768, bytes.substr(0, 32768), false},
      {32769, 32768, bytes.substr(0, 32768) + bytes.substr(0, 32768), true},
      {65536, 32768, bytes.substr(0, 32768) + bytes.substr(65536 - 32769, 32768), true},
      {65537, 32768, bytes.substr(0, 32768) + bytes.substr(65537 - 32769, 32768), true},
      {65538, 32768, bytes.substr(0, 32768) + bytes.substr(65538 - 32769, 32768), true},
      {0, 32768, "", false},
  };
  for (const auto& c : cases) {
    const Text path = Write("f" + std::to_string(c.length), bytes.substr(0, c.length));
    Text expected = cp::FromAnsi(c.fingerprint);
    if (c.withLength) expected += u" " + cp::Ascii(std::to_string(c.length));
    EXPECT_EQ(FastCRC(path, c.block), TextCRC(expected)) << c.length << " block " << c.block;
    FastCRCIdentityResult withIdentity = FastCRCAndIdentity(path, c.block);
    EXPECT_EQ(withIdentity.crc, TextCRC(expected)) << c.length << " block " << c.block << " with identity";
    EXPECT_TRUE(withIdentity.read) << c.length << " block " << c.block;
    win::HANDLE open = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING);
    ASSERT_NE(open, win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(FastCRCOfFile(open, c.block), TextCRC(expected)) << c.length << " block " << c.block << " open";
    win::CloseHandle(open);
  }
  // With block 512 a file of at most 512 bytes has the same fast and full checksum.
  const Text small = Write("small", bytes.substr(0, 400));
  EXPECT_EQ(FastCRC(small, 512), FullFileCRC(small));
}

TEST_F(ChecksumFiles, FastCRCIgnoresTheLastByteAndTheMiddle) {
  std::string a = Pattern(5000, 5);
  std::string lastByte = a;
  lastByte.back() ^= 0x55;
  std::string middle = a;
  middle[2500] ^= 0x55;
  std::string inTail = a;
  inTail[5000 - 2] ^= 0x55;
  const Text pathA = Write("a", a);
  EXPECT_EQ(FastCRC(pathA, 512), FastCRC(Write("last", lastByte), 512));
  EXPECT_EQ(FastCRC(pathA, 512), FastCRC(Write("middle", middle), 512));
  EXPECT_NE(FastCRC(pathA, 512), FastCRC(Write("tail", inTail), 512));
  EXPECT_TRUE(FilesAreEqual(pathA, Path("middle")));
  EXPECT_FALSE(FilesAreEqual(pathA, Path("tail")));
}

// A sparse file beyond 2 GiB: its head, the block before its last byte, and the
// full decimal length.
TEST_F(ChecksumFiles, FastCRCOfAFileBeyondTwoGiB) {
  const std::int64_t size = (std::int64_t{2} << 30) + 1000;
  const fs::path host = Host("huge.bin");
  const std::string head = Pattern(512, 21), tail = Pattern(512, 22);
  machine.MakeSparseFile("huge.bin", size);
  {
    std::fstream out(host, std::ios::binary | std::ios::in | std::ios::out);
    out.write(head.data(), 512);
    out.seekp(size - 513);
    out.write(tail.data(), 512);
    out.put('\x7F');  // the last byte, which the fingerprint leaves out
  }
  ASSERT_EQ(fs::file_size(host), static_cast<std::uintmax_t>(size));
  const Text expected = cp::FromAnsi(head + tail) + u" 2147484648";
  EXPECT_EQ(FastCRC(Path("huge.bin"), 512), TextCRC(expected));
}

TEST_F(ChecksumFiles, UnreadableOrEmptyFilesGiveZero) {
  Write("empty", "");
  machine.MakeFolder("folder");
  for (const char* name : {"missing", "empty", "folder"}) {
    EXPECT_EQ(FastCRC(Path(name), 512), 0) << name;
    EXPECT_EQ(FullFileCRC(Path(name)), 0) << name;
  }
}

TEST_F(ChecksumFiles, FileHeldWithoutSharingGivesZero) {
  const Text path = Write("held", "some content");
  const std::int32_t fast = FastCRC(path, 512), full = FullFileCRC(path);
  ASSERT_NE(fast, 0);
  {
    HeldByAnotherProgram other(path);
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(FastCRC(path, 512), 0);
    EXPECT_EQ(FullFileCRC(path), 0);
  }
  EXPECT_EQ(FastCRC(path, 512), fast);
  EXPECT_EQ(FullFileCRC(path), full);
}

// One open gives both: the same checksum as FastCRC and the same length as
// GetFileLength, for every kind of file; a file that cannot be opened still has
// its length, and a missing one has none.
TEST_F(ChecksumFiles, FastCRCAndLengthAgreeWithTheSeparateCalls) {
  Write("small", "abc");
  Write("large", Pattern(5000, 7));
  Write("page", Pattern(8192, 7));
  Write("larger", Pattern(20000, 7));
  Write("empty", "");
  machine.MakeFolder("folder");
  // The duplicate finder's block is read by requests of its own, not in the first one.
  for (std::int32_t block : {512, 32768}) {
    for (const char* name : {"small", "large", "page", "larger", "empty", "folder", "missing"}) {
      SCOPED_TRACE(std::string(name) + " in blocks of " + std::to_string(block));
      FastCRCResult both = FastCRCAndLength(Path(name), block);
      EXPECT_EQ(both.crc, FastCRC(Path(name), block));
      EXPECT_EQ(both.length, win::GetFileLength(Path(name)));
      // Only what was read is told apart from the 0 of a failure.
      EXPECT_EQ(both.read, std::string(name) != "folder" && std::string(name) != "missing");
      EXPECT_FALSE(FastCRCAndLength(Path(name), block, false).length);
    }
  }
  const Text held = Write("held", "some content");
  HeldByAnotherProgram other(held);
  ASSERT_TRUE(other.Held());
  FastCRCResult both = FastCRCAndLength(held, 512);
  EXPECT_EQ(both.crc, 0);
  EXPECT_FALSE(both.read);
  EXPECT_EQ(both.length, std::optional<std::int64_t>(12));
}

// The identity comes from the handle the bytes were read through: the same as the
// path's for every readable file, shared by hard links; a file that cannot be read
// still has the identity and length of what its path reaches.
TEST_F(ChecksumFiles, FastCRCAndIdentityNamesTheFileRead) {
  Write("small", "abc");
  Write("large", Pattern(70000, 5));
  Write("empty", "");
  Write("other", "abc");
  machine.MakeFolder("folder");
  ASSERT_EQ(::link(Host("small").c_str(), Host("link").c_str()), 0);
  for (const char* name : {"small", "large", "empty", "other", "link", "folder", "missing"}) {
    SCOPED_TRACE(name);
    const bool file = std::string(name) != "folder" && std::string(name) != "missing";
    FastCRCIdentityResult both = FastCRCAndIdentity(Path(name), 32768);
    EXPECT_EQ(both.identity, GetFileIdentity(Path(name)));
    EXPECT_EQ(both.identity.has_value(), file);
    EXPECT_EQ(both.length, file ? win::GetFileLength(Path(name)) : std::nullopt);
    EXPECT_EQ(both.read, file);
    EXPECT_EQ(both.crc, FastCRC(Path(name), 32768));
  }
  EXPECT_EQ(FastCRCAndIdentity(Path("link"), 512).identity, FastCRCAndIdentity(Path("small"), 512).identity);
  EXPECT_NE(FastCRCAndIdentity(Path("other"), 512).identity, FastCRCAndIdentity(Path("small"), 512).identity);

  const Text held = Write("held", "some content");
  HeldByAnotherProgram program(held);
  ASSERT_TRUE(program.Held());
  FastCRCIdentityResult both = FastCRCAndIdentity(held, 512);
  EXPECT_EQ(both.crc, 0);
  EXPECT_FALSE(both.read);
  EXPECT_EQ(both.length, std::optional<std::int64_t>(12));
  EXPECT_TRUE(both.identity);
  EXPECT_EQ(both.identity, GetFileIdentity(held));
}

TEST_F(ChecksumFiles, FilesAreEqualByLengthAndFingerprint) {
  Write("one", "same bytes");
  Write("two", "same bytes");
  Write("other", "same byteZ");
  Write("longer", "same bytes!");
  Write("empty", "");
  EXPECT_TRUE(FilesAreEqual(Path("one"), Path("two")));
  EXPECT_FALSE(FilesAreEqual(Path("one"), Path("other")));
  EXPECT_FALSE(FilesAreEqual(Path("one"), Path("longer")));
  EXPECT_TRUE(FilesAreEqual(Path("empty"), Path("missing")));
  EXPECT_FALSE(FilesAreEqual(Path("one"), Path("missing")));
}

TEST(XorWithKey, Cases) {
  struct Case {
    Text data, key, result;
  } cases[] = {
      {u"", u"key", u""},
      {u"data", u"", u"data"},
      {u"AB", u"xyz", u"8:"},                     // key from its second character, only n of it
      {u"AAA", u"x", u"999"},                     // one character: used everywhere
      {u"abc", u"\x01\x02", u"cca"},              // 'a'^2, 'b'^1, 'c'^2
      {u"\u0430", u"\u0430", Text(1, u'\0')},     // Cyrillic by its ANSI code
      {u"a", u"\u044F", u"\u045B"},               // 0x61 ^ 0xFF = 0x9E
      {u"\u4E2D", u"A", u"~"},                    // outside the page: '?' (63) ^ 65
  };
  for (const auto& c : cases) {
    Text data = c.data;
    XorWithKey(data, c.key);
    EXPECT_EQ(data, c.result) << cp::ToUtf8(c.data) << " / " << cp::ToUtf8(c.key);
  }
}

TEST(XorWithKey, TwiceRestoresTheData) {
  const Text original = u"Программа установлена, 0x98 \u0098 and more";
  for (const Text& key : {Text(u"k"), Text(u"ключ"), Text(u"a much longer key than the data itself, surely longer")}) {
    Text data = original;
    XorWithKey(data, key);
    EXPECT_NE(data, original);
    XorWithKey(data, key);
    EXPECT_EQ(data, original);
  }
}

}  // namespace
