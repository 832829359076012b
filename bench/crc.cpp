// Speed of the file checksums: FullFileCRC of a cached 256 MiB file against zlib's
// crc32 over the same file's raw bytes (random bytes, and a sparse file of zero
// bytes), and FastCRC per file over a tree of
// 100,000 small files. Everything lives on a throw-away machine under the temp dir.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "support/Checksums.h"
#include "tests/testing/TempPrefix.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBigFile = std::int64_t{256} << 20;
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr win::DWORD kChunk = 1u << 20;

// A throw-away machine (its own prefix, data folder and home), gone at exit.
struct Scratch {
  std::unique_ptr<testing_support::TempPrefix> machine;
  fs::path root;  // the data folder
  Text bigFile;
  Text randomFile;
  std::vector<Text> smallFiles;
};

Scratch& TheScratch() {
  static Scratch scratch = [] {
    Scratch s;
    s.machine = std::make_unique<testing_support::TempPrefix>();
    s.root = s.machine->Data();
    InitCRCTable();
    return s;
  }();
  return scratch;
}

const Text& BigFile() {
  Scratch& s = TheScratch();
  if (s.bigFile.empty()) {
    // Sparse, so it takes no disk. Its zero bytes take the carry-less paths' ASCII
    // widening; other shapes of bytes are measured in memory below.
    s.machine->MakeSparseFile("big.bin", kBigFile);
    s.bigFile = s.machine->Path("big.bin");
  }
  return s.bigFile;
}

// Real content: random bytes, most of them outside ASCII, as in compressed files.
const Text& RandomFile() {
  Scratch& s = TheScratch();
  if (s.randomFile.empty()) {
    std::mt19937_64 random(1251);
    std::vector<std::uint64_t> block(kChunk / sizeof(std::uint64_t));
    std::ofstream out(s.root / "random.bin", std::ios::binary);
    for (std::int64_t done = 0; done < kBigFile; done += kChunk) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kChunk));
    }
    out.close();
    s.randomFile = s.machine->Path("random.bin");
  }
  return s.randomFile;
}

// Argument 0: the random file; 1: the sparse one.
const Text& FileFor(const benchmark::State& state) { return state.range(0) == 0 ? RandomFile() : BigFile(); }

const std::vector<Text>& SmallFiles() {
  Scratch& s = TheScratch();
  if (s.smallFiles.empty()) {
    std::mt19937 random(866);
    std::uniform_int_distribution<int> length(0, 4000);
    std::string bytes;
    for (int folder = 0; folder < kFolders; ++folder) {
      fs::path dir = s.root / "tree" / ("d" + std::to_string(folder));
      fs::create_directories(dir);
      for (int file = 0; file < kFilesPerFolder; ++file) {
        bytes.resize(static_cast<std::size_t>(length(random)));
        for (char& c : bytes) c = static_cast<char>(random());
        fs::path path = dir / ("f" + std::to_string(file) + ".dat");
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        s.smallFiles.push_back(host::FromHostPath(path.string()));
      }
    }
  }
  return s.smallFiles;
}

// zlib over the raw bytes, read the same way FullFileCRC reads them.
std::uint32_t ZlibFileCrc(const Text& path) {
  win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                      win::OPEN_EXISTING);
  if (file == win::INVALID_HANDLE_VALUE) return 0;
  std::vector<unsigned char> buffer(kChunk);
  uLong crc = crc32(0L, Z_NULL, 0);
  win::DWORD got = 0;
  while (win::ReadFile(file, buffer.data(), kChunk, &got) && got > 0) crc = crc32(crc, buffer.data(), got);
  win::CloseHandle(file);
  return static_cast<std::uint32_t>(crc);
}

void BM_FullFileCRC(benchmark::State& state) {
  const Text& path = FileFor(state);
  benchmark::DoNotOptimize(FullFileCRC(path));  // warm the cache
  for (auto _ : state) benchmark::DoNotOptimize(FullFileCRC(path));
  state.SetBytesProcessed(state.iterations() * kBigFile);
}
BENCHMARK(BM_FullFileCRC)->ArgName("sparse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ZlibCrc32File(benchmark::State& state) {
  const Text& path = FileFor(state);
  benchmark::DoNotOptimize(ZlibFileCrc(path));
  for (auto _ : state) benchmark::DoNotOptimize(ZlibFileCrc(path));
  state.SetBytesProcessed(state.iterations() * kBigFile);
}
BENCHMARK(BM_ZlibCrc32File)->ArgName("sparse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same comparison without the file reads: 1 MiB in memory, of random bytes, or
// of text: plain ASCII, or Russian text (letters, blanks, now and then punctuation
// from 0x80..0xBF such as guillemets and dashes).
enum class Shape { Random, Ascii, Russian };

std::vector<unsigned char> MemoryBlock(Shape shape = Shape::Random) {
  std::vector<unsigned char> bytes(kChunk);
  std::mt19937 random(1251);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned r = static_cast<unsigned>(random());
    switch (shape) {
      case Shape::Random: bytes[i] = static_cast<unsigned char>(r); break;
      case Shape::Ascii: bytes[i] = static_cast<unsigned char>(r % 7 == 0 ? ' ' : 'a' + r % 26); break;
      case Shape::Russian:
        bytes[i] = static_cast<unsigned char>(r % 7 == 0 ? ' ' : r % 401 == 0 ? 0xAB : r % 409 == 0 ? 0x97 : 0xC0 + r % 64);
        break;
    }
  }
  return bytes;
}

void BM_AnsiCRCMemory(benchmark::State& state) {
  TheScratch();
  std::vector<unsigned char> bytes = MemoryBlock();
  for (auto _ : state) benchmark::DoNotOptimize(UpdateAnsiCRC(0xFFFFFFFFu, bytes.data(), bytes.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_AnsiCRCMemory);

// Each folding method alone (0 tables, 1 carry-less, 2 carry-less widening with
// AVX2, 3 wide carry-less), as
// machines without the instructions would run it, over each shape of bytes (0
// random, 1 ASCII, 2 Russian text); a method this processor lacks falls back to
// its best.
void BM_AnsiCRCMethod(benchmark::State& state) {
  TheScratch();
  const auto method = static_cast<AnsiCRCMethod>(state.range(0));
  if (MachineAnsiCRCMethod() < method) state.SetLabel("not on this processor");
  std::vector<unsigned char> bytes = MemoryBlock(static_cast<Shape>(state.range(1)));
  for (auto _ : state)
    benchmark::DoNotOptimize(UpdateAnsiCRCBy(method, 0xFFFFFFFFu, bytes.data(), bytes.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_AnsiCRCMethod)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}});

void BM_ZlibCrc32Memory(benchmark::State& state) {
  std::vector<unsigned char> bytes = MemoryBlock();
  for (auto _ : state)
    benchmark::DoNotOptimize(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ZlibCrc32Memory);

// FastCRC of every file of the tree; the counter gives the time per file.
void BM_FastCRCTree(benchmark::State& state) {
  const std::vector<Text>& files = SmallFiles();
  const auto block = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state)
    for (const Text& file : files) benchmark::DoNotOptimize(FastCRC(file, block));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
  state.counters["per_file"] = benchmark::Counter(static_cast<double>(files.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_FastCRCTree)->Arg(512)->Arg(32768)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TheScratch().machine.reset();
  return 0;
}
