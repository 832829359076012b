// The duplicate window in-process: what the progress node says while the search
// lets messages through, commands given meanwhile, trees beyond 32,767 nodes, and
// files of other lengths whose fast checksums agree.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "duplicates/SourceFolders.h"
#include "duplicates/frmDoubles.h"
#include "platform/machine.h"
#include "platform/ui/toolkit.h"
#include "support/Checksums.h"
#include "support/ProgramState.h"
#include "tests/testing/TempPrefix.h"

namespace {

// length ASCII bytes whose fast checksum (block 32768: the whole file, read as
// text) is target. The checksum is affine in the bits of the text, so the low seven
// bits of the last eight bytes, chosen by elimination, reach any value.
std::string WithFastChecksum(std::size_t length, std::int32_t target, char fill) {
  InitCRCTable();
  std::string bytes(length, fill);
  const std::size_t start = length - 8;
  auto crc = [](const std::string& b) { return static_cast<std::uint32_t>(TextCRC(Text(b.begin(), b.end()))); };
  for (std::size_t i = start; i < length; ++i) bytes[i] = 0;
  const std::uint32_t base = crc(bytes);
  // basis[k]: a combination of bits whose effect has k as its highest bit.
  std::uint32_t effect[32] = {};
  std::uint64_t bits[32] = {};
  for (int j = 0; j < 56; ++j) {
    std::string flipped = bytes;
    flipped[start + j / 7] = static_cast<char>(1 << (j % 7));
    std::uint32_t e = crc(flipped) ^ base;
    std::uint64_t b = std::uint64_t{1} << j;
    for (int k = 31; k >= 0 && e != 0; --k) {
      if (!(e >> k & 1)) continue;
      if (effect[k] == 0) {
        effect[k] = e;
        bits[k] = b;
        e = 0;
        break;
      }
      e ^= effect[k];
      b ^= bits[k];
    }
  }
  std::uint32_t want = base ^ static_cast<std::uint32_t>(target);
  std::uint64_t chosen = 0;
  for (int k = 31; k >= 0; --k) {
    if (!(want >> k & 1) || effect[k] == 0) continue;
    want ^= effect[k];
    chosen ^= bits[k];
  }
  for (int j = 0; j < 56; ++j)
    if (chosen >> j & 1) bytes[start + j / 7] = static_cast<char>(bytes[start + j / 7] | (1 << (j % 7)));
  return bytes;
}

class Probe : public ui::Form {
 public:
  Probe() : ui::Form("frmProbe", u"probe") {}
  ui::Timer tmr{*this, "tmr"};
};

class DoublesWindow : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override {
    ui::StartOptions options;
    options.backend = "headless";
    options.scriptLines = std::vector<std::string>{};
    options.quietLastDump = true;
    ASSERT_TRUE(ui::Start(options));
    RegDefaultRoot = 0x80000002u;
    RegDefaultPath = u"SOFTWARE\\Holvenar\\Zemfo";
    DoublesPatternListKey = RegDefaultPath + u"\\Doubles Pattern List";
    DoublesSourcesKey = RegDefaultPath + u"\\Doubles Sources";
    SourceFolders.clear();
    StartPath = machine.Path();
  }
  // Runs watch at every servicing of the queue from now on.
  void Watch(const std::function<void()>& watch) {
    probe_.Load();
    probe_.tmr.SetInterval(1);
    probe_.tmr.SetEnabled(true);
    probe_.tmr.OnTimer = [watch] {
      watch();
      ui::AdvanceClock(5);  // due again at the next servicing
    };
    ui::AdvanceClock(5);
  }
  Probe probe_;
};

TEST_F(DoublesWindow, ProgressNodeCountsTheFilesInSteps) {
  struct Case {
    int files;
    std::vector<Text> texts;
  };
  const Case cases[] = {
      {101, {u"Обработка ... обзор каталогов", u"Обработка ... 0 %", u"Обработка ... 50 %", u"Обработка ... 100 %"}},
      // 1 of 1 file: no quotient, the first text stays.
      {1, {u"Обработка ... обзор каталогов"}},
      // 50 of 70 files: 71.4 % is written without its fraction.
      {71, {u"Обработка ... обзор каталогов", u"Обработка ... 0 %", u"Обработка ... 71 %"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    std::string folder = "set" + std::to_string(c.files);
    for (int i = 0; i < c.files; ++i) machine.MakeFile(folder + "/f" + std::to_string(1000 + i) + ".txt", std::to_string(i));
    StartPath = machine.Path(folder);
    class frmDoubles form;
    form.Load();
    std::vector<Text> seen;
    Watch([&form, &seen] {
      const ui::Node* first = form.tvMain.Nodes().Item(1);
      Text text = first ? first->GetText() : u"(none)";
      if (seen.empty() || seen.back() != text) seen.push_back(text);
    });
    form.btFind_Click();
    probe_.tmr.SetEnabled(false);
    EXPECT_EQ(seen, c.texts);
    EXPECT_EQ(form.tvMain.Nodes().Count(), 0);  // every file differs
  }
}

TEST_F(DoublesWindow, CommandsGivenDuringTheSearchWaitForItsEnd) {
  for (int i = 0; i < 120; ++i) machine.MakeFile("f" + std::to_string(100 + i) + ".txt", i % 2 ? "odd" : "even");
  class frmDoubles form;
  form.Load();
  int given = 0;
  Watch([&] {
    // Another search, the tick commands and a deletion while the progress node stands.
    if (form.tvMain.Nodes().Count() == 0 || form.tvMain.Nodes().Item(1)->Key() != u"Load") return;
    ++given;
    form.btFind_Click();
    form.mnReSel_Click();
    form.mnUnselect_Click();
    form.btKill_Click();
  });
  form.btFind_Click();
  probe_.tmr.SetEnabled(false);
  EXPECT_GT(given, 0);
  ui::Nodes& nodes = form.tvMain.Nodes();
  ASSERT_EQ(nodes.Count(), 120);  // two groups of 60 files
  EXPECT_NE(nodes.Item(1)->Key(), u"Load");
  int ticked = 0;
  for (const auto& node : nodes) ticked += node->Checked() ? 1 : 0;
  EXPECT_EQ(ticked, 118);  // the copies, as a fresh result has them
  EXPECT_EQ(form.Caption().find(u"удалено"), Text::npos);
}

TEST_F(DoublesWindow, TreeShowsEveryNodeBeyondSixteenBits) {
  // 11,000 groups of three files: 33,000 nodes.
  const int groups = 11000;
  for (int g = 0; g < groups; ++g)
    for (int copy = 0; copy < 3; ++copy)
      machine.MakeFile("d" + std::to_string(g % 50) + "/g" + std::to_string(g) + "-" + std::to_string(copy), "group " + std::to_string(g));
  class frmDoubles form;
  form.Load();
  form.btFind_Click();
  ui::Nodes& nodes = form.tvMain.Nodes();
  ASSERT_EQ(nodes.Count(), 3 * groups);
  int tops = 0;
  for (const auto& node : nodes) tops += node->Parent() == nullptr ? 1 : 0;
  EXPECT_EQ(tops, groups);
  EXPECT_EQ(nodes.Item(3 * groups)->Parent()->Children(), 2);
}

// A file of 100 bytes and one of 101 whose fast checksums collide are no copies of
// each other: each groups with its own copy alone, and the group shown second has
// a key of its own.
TEST_F(DoublesWindow, FilesOfOtherLengthsWithOneChecksumAreNeverGrouped) {
  const std::string a = std::string(92, 'a') + "12345678";
  InitCRCTable();
  const std::string b = WithFastChecksum(101, TextCRC(Text(a.begin(), a.end())), 'b');
  machine.MakeFile("1a.txt", a);
  machine.MakeFile("2b.txt", b);
  ASSERT_EQ(FastCRC(machine.Path("1a.txt"), 32768), FastCRC(machine.Path("2b.txt"), 32768));
  const Text key = u"k" + cp::Ascii(std::to_string(FastCRC(machine.Path("1a.txt"), 32768)));
  class frmDoubles form;
  form.Load();
  form.btFind_Click();
  EXPECT_EQ(form.tvMain.Nodes().Count(), 0);

  machine.MakeFile("3a.txt", a);
  machine.MakeFile("4b.txt", b);
  form.btFind_Click();
  struct Row {
    Text key, text, parent;
  };
  const Row expected[] = {{key, machine.Path("1a.txt"), u""},
                          {key + u" 2", machine.Path("3a.txt"), key},
                          {key + u"_101", machine.Path("2b.txt"), u""},
                          {key + u"_101 3", machine.Path("4b.txt"), key + u"_101"}};
  ui::Nodes& nodes = form.tvMain.Nodes();
  ASSERT_EQ(nodes.Count(), 4);
  for (int i = 1; i <= 4; ++i) {
    const ui::Node* node = nodes.Item(i);
    const Row& row = expected[i - 1];
    EXPECT_EQ(node->Key(), row.key);
    EXPECT_EQ(node->GetText(), row.text);
    EXPECT_EQ(node->Parent() ? node->Parent()->Key() : Text(), row.parent);
  }
}

// Another program keeps replacing a file, between one content of the first file's
// length and a longer one of the same fast checksum, while searches run: whatever
// each search saw, the file never joins the first file's group.
TEST_F(DoublesWindow, AFileChangingLengthDuringTheSearchJoinsNoGroupOfAnotherLength) {
  const std::string a = std::string(92, 'a') + "12345678";
  InitCRCTable();
  const std::string longer = WithFastChecksum(101, TextCRC(Text(a.begin(), a.end())), 'b');
  const std::string other(100, 'o');
  machine.MakeFile("1a.txt", a);
  machine.MakeFile("3a.txt", a);
  machine.MakeFile("2b.txt", other);
  for (int i = 0; i < 300; ++i) machine.MakeFile("d/f" + std::to_string(i), std::to_string(i % 100) + "x");
  const std::string target = machine.Host("2b.txt");
  const std::string spare = machine.Host("2b.tmp");
  std::atomic<bool> done{false};
  std::atomic<int> changes{0};
  std::thread changer([&] {
    for (int n = 0; !done.load(); ++n) {
      std::ofstream(spare, std::ios::binary | std::ios::trunc) << (n % 2 ? longer : other);
      std::error_code ec;
      std::filesystem::rename(spare, target, ec);
      if (!ec) ++changes;
    }
  });
  class frmDoubles form;
  form.Load();
  const Text changing = machine.Path("2b.txt");
  int wrong = 0;
  for (int round = 0; round < 40; ++round) {
    form.btFind_Click();
    for (const auto& node : form.tvMain.Nodes()) {
      const ui::Node* top = node->Parent() ? node->Parent() : node.get();
      if (node->GetText() == changing && top->GetText() == machine.Path("1a.txt")) ++wrong;
    }
  }
  done.store(true);
  changer.join();
  EXPECT_GT(changes.load(), 0);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
