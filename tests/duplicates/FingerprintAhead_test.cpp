// Which files of the list the duplicate search may group: plain files whose content
// is known, empty ones included; not special files nor files that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "duplicates/FingerprintAhead.h"
#include "support/Checksums.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/HostFixtures.h"
#include "tests/testing/TempPrefix.h"

namespace {

using testing_support::SpecialKind;

class FingerprintAheadTest : public testing_support::TempPrefixTest {};

TEST_F(FingerprintAheadTest, OnlyPlainFilesOfKnownContentAreKnown) {
  struct Case {
    const char* name;
    std::function<std::string(const testing_support::TempPrefix&, const std::string& host)> make;
    bool known;
  };
  auto file = [](const std::string& content, mode_t mode) {
    return [content, mode](const testing_support::TempPrefix& m, const std::string& host) {
      m.MakeFile(host.substr(m.Data().size() + 1), content);
      return ::chmod(host.c_str(), mode) == 0 ? std::string() : std::string("chmod refused");
    };
  };
  auto special = [](SpecialKind kind) {
    return [kind](const testing_support::TempPrefix&, const std::string& host) {
      return testing_support::MakeSpecial(kind, host);
    };
  };
  const Case cases[] = {
      {"plain.txt", file("some content", 0644), true},
      {"large.bin", file(std::string(100000, 'x'), 0644), true},
      {"empty.txt", file("", 0644), true},
      // Without read rights the bytes are unknown; an empty file has none to know.
      {"unreadable.txt", file(std::string(50 * 1024, 'u'), 0), false},
      {"unreadable-empty.txt", file("", 0), true},
      {"fifo", special(SpecialKind::Fifo), false},
      {"socket", special(SpecialKind::Socket), false},
      {"device", special(SpecialKind::CharDevice), false},
      {"folder",
       [](const testing_support::TempPrefix& m, const std::string&) {
         m.MakeFolder("folder");
         return std::string();
       },
       false},
      {"missing", [](const testing_support::TempPrefix&, const std::string&) { return std::string(); }, false},
  };
  std::vector<Text> files;
  std::vector<bool> expected;
  for (const Case& c : cases) {
    std::string why = c.make(machine, machine.Host(c.name));
    if (!why.empty()) {
      std::cerr << "left out of the fixture: " << c.name << ": " << why << "\n";
      continue;
    }
    files.push_back(machine.Path(c.name));
    expected.push_back(c.known);
  }
  // Root reads a file without read rights all the same: the check runs as a user.
  std::optional<std::string> report = machine.RunUnprivileged([&]() -> std::string {
    std::string wrong;
    FingerprintAhead fingerprints(files, 32768, 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (fingerprints.Known(i) != expected[i])
        wrong += cp::ToUtf8(files[i]) + (expected[i] ? " unknown; " : " known; ");
      // What is known has its identity and the file's own fast checksum.
      if (expected[i] && !fingerprints.Identity(i)) wrong += cp::ToUtf8(files[i]) + " has no identity; ";
      if (expected[i] && fingerprints.Checksum(i) != FastCRC(files[i], 32768))
        wrong += cp::ToUtf8(files[i]) + " has another checksum; ";
    }
    return wrong;
  });
  if (!report) GTEST_SKIP() << "no unprivileged child can be made here";
  EXPECT_EQ(*report, "");
}

// Held by another program of the layer without shared reading, a file is closed to
// every reader, root included.
TEST_F(FingerprintAheadTest, AFileHeldByAnotherProgramIsUnknown) {
  machine.MakeFile("held.txt", "content nobody can read now");
  machine.MakeFile("free.txt", "content anybody can read");
  testing_support::HeldByAnotherProgram held(machine.Path("held.txt"));
  ASSERT_TRUE(held.Held());
  const std::vector<Text> files{machine.Path("held.txt"), machine.Path("free.txt")};
  FingerprintAhead fingerprints(files, 32768, 0);
  EXPECT_FALSE(fingerprints.Known(0));
  EXPECT_TRUE(fingerprints.Known(1));
  EXPECT_TRUE(fingerprints.Identity(0));
}

// With helpers the answers are those worked out one by one, whatever order the
// search asks in; a search that stops early ends without waiting for the rest.
TEST_F(FingerprintAheadTest, HelpersGiveTheAnswersOfTheSearchAlone) {
  std::vector<Text> files;
  for (int i = 0; i < 1500; ++i) {
    // Sizes on both sides of the one-read limit, some contents repeated.
    std::string name = "d" + std::to_string(i / 100) + "/f" + std::to_string(i);
    std::size_t size = static_cast<std::size_t>(i * 47 % 70001);
    machine.MakeFile(name, std::string(size, static_cast<char>('a' + i % 7)) + (i % 5 == 0 ? "" : name));
    files.push_back(machine.Path(name));
  }
  files.push_back(machine.Path("missing"));
  files.push_back(files[3]);  // one file listed twice
  std::vector<std::int32_t> checksums;
  std::vector<std::int64_t> lengths;
  std::vector<std::optional<FileIdentity>> identities;
  std::vector<bool> known;
  {
    FingerprintAhead alone(files, 32768, 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
      checksums.push_back(alone.Checksum(i));
      lengths.push_back(alone.Length(i));
      identities.push_back(alone.Identity(i));
      known.push_back(alone.Known(i));
      ASSERT_EQ(checksums.back(), FastCRC(files[i], 32768)) << i;
      if (known.back()) {
        ASSERT_EQ(lengths.back(), win::GetFileLength(files[i]).value_or(-1)) << i;
      }
    }
  }
  // Every third file wanted: the others are left unread and unknown.
  std::vector<char> some(files.size(), 0);
  for (std::size_t i = 0; i < files.size(); i += 3) some[i] = 1;
  for (bool backwards : {false, true}) {
    for (bool all : {true, false}) {
      SCOPED_TRACE(std::string(backwards ? "asked from the end" : "asked in list order") +
                   (all ? ", every file wanted" : ", every third file wanted"));
      FingerprintAhead helped(files, 32768, 8, all ? std::vector<char>() : some);
      for (std::size_t n = 0; n < files.size(); ++n) {
        std::size_t i = backwards ? files.size() - 1 - n : n;
        if (!all && !some[i]) {
          ASSERT_FALSE(helped.Known(i)) << i;
          continue;
        }
        ASSERT_EQ(helped.Known(i), known[i]) << i;
        ASSERT_EQ(helped.Checksum(i), checksums[i]) << i;
        ASSERT_EQ(helped.Length(i), lengths[i]) << i;
        ASSERT_EQ(helped.Identity(i), identities[i]) << i;
      }
    }
  }
  FingerprintAhead stopped(files, 32768, 8);
  EXPECT_EQ(stopped.Checksum(0), checksums[0]);
}

// Lengths the listing could not tell are taken from the paths; files share a length
// only where another listed file has the same, one file listed twice included.
TEST_F(FingerprintAheadTest, LengthsTellWhichFilesShareOne) {
  machine.MakeFile("a", "12345");
  machine.MakeFile("b", "12345");
  machine.MakeFile("c", "123");
  machine.MakeFile("empty", "");
  struct Case {
    const char* name;
    std::int64_t listed;  // -1: the listing could not tell
    std::int64_t length;
    bool shared;
  };
  const Case cases[] = {
      {"a", 5, 5, true},      {"b", -1, 5, true},         {"c", -1, 3, true},      {"c", 3, 3, true},
      {"empty", 0, 0, false}, {"missing", -1, -1, false}, {"gone", -1, -1, false},
  };
  std::vector<Text> files;
  std::vector<std::int64_t> lengths, expected;
  std::vector<char> shared;
  for (const Case& c : cases) {
    files.push_back(machine.Path(c.name));
    lengths.push_back(c.listed);
    expected.push_back(c.length);
    shared.push_back(c.shared);
  }
  CompleteLengths(files, lengths);
  EXPECT_EQ(lengths, expected);
  EXPECT_EQ(SharedLengths(lengths), shared);
}

}  // namespace
