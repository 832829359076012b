// "/WTH ": the monitor strip shows a drive's free space, the memory load or a folder's
// size every two seconds, with a scale of 71 ticks and a marker.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <regex>

#include "support/DiskSpace.h"
#include "support/MemoryStatus.h"
#include "tests/e2e/foldertools_e2e.h"

namespace {

using foldertools_e2e::Json;
using foldertools_e2e::kAppTitle;

constexpr long long kTickColor = 255 + 128 * 256;
constexpr long long kMarkerColor = 255 + 224 * 256 + 192 * 65536;

class MonitorStrip : public foldertools_e2e::FolderToolRun {
 protected:
  // The x of every marker line drawn on the strip in that dump.
  std::vector<long long> Markers(int n) const {
    std::vector<long long> xs;
    const Json* form = Form("frmWatchFolderSize", n);
    if (!form) return {-1};
    for (const Json& line : (*form)["lines"].items)
      if (line["color"].Int() == kMarkerColor) xs.push_back(line["points"][0].Int());
    return xs;
  }
  std::string Figure(int n) const { return ControlText("frmWatchFolderSize", "frSizeMB", n); }
};

TEST_F(MonitorStrip, TheStartPathChoosesTheMode) {
  Folder("data");
  File("file.txt", "x");
  struct Case {
    std::string arguments;
    const char* mode;
  };
  const Case cases[] = {{"/WTH C:\\", "диска"},      {"/WTH C:", "диска"},           {"/WTH c:\\", "диска"},
                        {"/WTH ", "памяти"},         {"/WTH    ", "памяти"},         {"/WTH " + T("data"), "папки"},
                        {"/WTH c", "папки"},         {"/WTH \\\\server\\share", "папки"}, {"/WTH " + T("file.txt"), "папки"}};
  for (const Case& c : cases) {
    auto result = Run(c.arguments, {"dump"});
    EXPECT_EQ(result.exitCode, 0) << c.arguments;
    EXPECT_EQ(ControlText("frmWatchFolderSize", "frRights", 0), kAppTitle + " - мониторинг " + c.mode) << c.arguments;
    EXPECT_EQ(Figure(0), "...") << c.arguments;  // until the first refresh
  }
}

TEST_F(MonitorStrip, TheStripIsTranslucentRoundedAndDrawsItsScaleBeforeItShows) {
  Folder("data");
  Run("/WTH " + T("data"), {"dump", "wait 2000", "dump"});
  const Json* form = Form("frmWatchFolderSize", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["alpha"].Int(), 150);
  EXPECT_EQ((*form)["borderStyle"].Int(), 0);
  EXPECT_EQ((*form)["width"].Int(), 4440);
  EXPECT_EQ((*form)["height"].Int(), 690);
  ASSERT_EQ((*form)["region"].size(), 6u);
  EXPECT_EQ((*form)["region"][4].Int(), 5);
  EXPECT_EQ((*form)["caption"].text, "Мониторинг размера папки");
  const auto& lines = (*form)["lines"].items;
  ASSERT_EQ(lines.size(), 71u);
  EXPECT_EQ(lines.front()["points"][0].Int(), 120);
  EXPECT_EQ(lines.back()["points"][0].Int(), 4320);
  EXPECT_EQ(lines.back()["points"][1].Int(), 525);
  EXPECT_EQ(lines.back()["points"][3].Int(), 555);
  EXPECT_EQ(lines.back()["color"].Int(), kTickColor);
  EXPECT_TRUE((*Form("frmWatchFolderSize", 1))["topmost"].boolean);
}

TEST_F(MonitorStrip, DiskModeShowsTheVolumeItsTotalAndItsFreeSpace) {
  alsoQt_ = false;  // the free space of the host's disk changes between the two runs
  auto result = Run("/WTH T:\\", {"wait 2000", "dump"});
  EXPECT_EQ(result.exitCode, 0);
  const std::int64_t total = GetDiskSpace(u"T:\\").TotalBytes / 1048576;
  EXPECT_EQ(ControlText("frmWatchFolderSize", "frFolder", 0),
            "Диск T:\\ [Tests]  Объем: " + std::to_string(total) + " Mb");
  EXPECT_TRUE(std::regex_match(Figure(0), std::regex(" [0-9]+ Mb"))) << Figure(0);
  // A drive without a volume: totals of 0 and empty brackets.
  Run("/WTH Q:", {"wait 2000", "dump"});
  EXPECT_EQ(ControlText("frmWatchFolderSize", "frFolder", 0), "Диск Q: []  Объем: 0 Mb");
  EXPECT_EQ(Figure(0), " 0 Mb");
}

TEST_F(MonitorStrip, MemoryModeShowsTheTotalInThousandsOfKilobytesAndTheLoadInPercent) {
  alsoQt_ = false;  // the memory load of the host changes between the two runs
  Run("/WTH ", {"wait 2000", "dump"});
  EXPECT_EQ(ControlText("frmWatchFolderSize", "frFolder", 0),
            "Оперативная память. Всего " + std::to_string(GetMemoryStatus().TotalPhysKB / 1000) + " Mb");
  EXPECT_TRUE(std::regex_match(Figure(0), std::regex(" [0-9]{1,3} %"))) << Figure(0);
  EXPECT_EQ(Markers(0), std::vector<long long>{});  // the load always gives the first tick
}

TEST_F(MonitorStrip, FolderModeShowsWholeMebibytesAndTheMarkerMovesPerTick) {
  struct Case {
    std::int64_t size;
    const char* figure;
    std::vector<long long> markers;
  };
  const Case cases[] = {
      {0, " 0 Mb", {}},
      {149795, " 0 Mb", {}},
      {149796, " 0 Mb", {180}},
      {5 * 149796, " 0 Mb", {420}},
      {10485759, " 9 Mb", {4320}},
      {10485760, " 10 Mb", {}},
      {3LL << 30, " 3072 Mb", {960}},  // 2 MiB past the 307th sweep: tick 14
  };
  for (const Case& c : cases) {
    std::string folder = "f" + std::to_string(c.size);
    Folder(folder);
    if (c.size > 0) machine_.MakeSparseFile(folder + "/sub/data.bin", c.size);
    Run("/WTH " + T(folder), {"wait 2000", "dump"});
    EXPECT_EQ(ControlText("frmWatchFolderSize", "frFolder", 0), "T:\\...\\" + folder);
    EXPECT_EQ(Figure(0), c.figure) << c.size;
    EXPECT_EQ(Markers(0), c.markers) << c.size;
    // Moving off the first tick wipes the old place and draws its tick again.
    if (!c.markers.empty()) {
      const auto& lines = (*Form("frmWatchFolderSize", 0))["lines"].items;
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[lines.size() - 3]["color"].Int(), 0);
      EXPECT_EQ(lines[lines.size() - 3]["points"][0].Int(), 120);
      EXPECT_EQ(lines[lines.size() - 2]["color"].Int(), kTickColor);
      EXPECT_EQ(lines[lines.size() - 2]["points"][0].Int(), 120);
    }
  }
}

TEST_F(MonitorStrip, AMissingFolderShowsNoFolderUntilItComesBack) {
  alsoQt_ = false;  // the test changes the machine while the run goes on, which a second run would not see alike
  File("w/data.bin", std::string(149796, 'a'));
  File("plain.txt", "x");
  // The run holds its script at each "await" until the machine has been changed, so
  // every change falls between two refreshes, whatever the speed of either side.
  const std::string removed = machine_.Root() + "/removed", back = machine_.Root() + "/back";
  auto run = std::async(std::launch::async, [&] {
    return RunNamed("watch", "/WTH " + T("w"),
                    {"wait 2000", "dump", "await " + removed, "wait 2000", "dump", "await " + back, "wait 2000",
                     "dump"});
  });
  ASSERT_TRUE(WaitForDumps("watch", 1, run));
  std::filesystem::remove_all(Host("w"));
  std::ofstream(removed).put('1');
  ASSERT_TRUE(WaitForDumps("watch", 2, run));
  File("w/data.bin", std::string(2 * 1048576, 'a'));
  std::ofstream(back).put('1');
  auto done = run.get();
  trace_ = std::move(done.trace);
  EXPECT_EQ(Figure(0), " 0 Mb");
  EXPECT_EQ(Figure(1), "нет папки");
  EXPECT_EQ(Figure(2), " 2 Mb");
  // A path that names a file is watched as a folder whose size cannot be read.
  Run("/WTH " + T("plain.txt"), {"wait 2000", "dump"});
  EXPECT_EQ(Figure(0), " 0 Mb");
}

TEST_F(MonitorStrip, EscOrTheClosePictureEndsTheProgramAndPressesDragTheStrip) {
  Folder("w");
  for (const char* close : {"key frmWatchFolderSize press 27", "click frmWatchFolderSize.pbExit"}) {
    auto result = Run("/WTH " + T("w"), {"key frmWatchFolderSize press 65", close, "dump"});
    EXPECT_EQ(result.exitCode, 0) << close;
    EXPECT_EQ(EndCode(), 0) << close;
    EXPECT_EQ(Form("frmWatchFolderSize", 0), nullptr) << close;  // ended before the dump
  }
  Run("/WTH " + T("w"), {"mouse frmWatchFolderSize down left", "mouse frmWatchFolderSize.frRights down right",
                         "click frmWatchFolderSize.frFolder", "click frmWatchFolderSize.frSizeMB",
                         "mouse frmWatchFolderSize.frSizeMB down left"});
  EXPECT_EQ(Events("drag").size(), 4u);
}

}  // namespace
