// Every window the program opens by its switch, drawn by the Qt backend offscreen:
// the same script as headless gives the same trace, Qt does not warn, and the
// window's picture (written into the build folder, ui-shots/) has the inner size
// the window is designed with. A window that lands later joins by one line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/checksums_e2e.h"

namespace {

using checksums_e2e::ReadBytes;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;

struct WindowCase {
  const char* name;  // of the picture, ui-shots/NAME.png
  const char* form;
  int width, height;  // inner size in pixels (twips / 15)
  bool settings;       // the settings key may be written (the remembered lists live there)
  // Lays out the data folder and gives the command line and the script before the shot.
  std::function<void(const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script)>
      prepare;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

// A list written by the writer itself, so the comparison reads a real one.
void WriteList(const std::filesystem::path& root, const std::filesystem::path& folder, const std::filesystem::path& list) {
  zemfo_test::ZemfoRun run;
  run.root = (root / "writer").string();
  std::filesystem::create_directories(run.root);
  WriteBytes(root / "writer" / "script.txt", "answer save " + WinPath(list) + "\n");
  run.arguments = {"/CRL " + WinPath(folder)};
  run.script = (root / "writer" / "script.txt").string();
  zemfo_test::RunZemfo(run);
}

const WindowCase kWindows[] = {
    {"frmCRC", "frmCRC", 611, 381, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "a" / "one.txt", "one");
       WriteBytes(data / "a" / "sub" / "two.txt", "two two");
       arguments = "/CRC " + WinPath(data / "a");
       script = {"select frmCRC.lvMain 2"};
     }},
    {"frmCRC-compare-folders", "frmCRC", 611, 381, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "a" / "same.txt", "same");
       WriteBytes(data / "a" / "changed.txt", "before");
       WriteBytes(data / "b" / "same.txt", "same");
       WriteBytes(data / "b" / "changed.txt", "after");
       arguments = "/CPR " + WinPath(data / "a");
       script = {"answer folder " + WinPath(data / "b")};
     }},
    {"frmCRC-compare-lists", "frmCRC", 611, 381, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "a" / "kept.txt", "kept");
       WriteBytes(data / "a" / "gone.txt", "gone");
       WriteList(data.parent_path(), data / "a", data / "one.zfl");
       std::filesystem::remove(data / "a" / "gone.txt");
       WriteBytes(data / "a" / "new.txt", "new");
       WriteList(data.parent_path(), data / "a", data / "two.zfl");
       arguments = "/CML " + WinPath(data / "one.zfl");
       script = {"answer open " + WinPath(data / "two.zfl")};
     }},
    {"frmFileCRC", "frmFileCRC", 229, 97, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "file.bin", checksums_e2e::AsciiBytes(3000, 1));
       arguments = "/FCR " + WinPath(data / "file.bin");
       script = {"click frmFileCRC.frCRC(0)"};
     }},
    {"frmCreateFileList", "frmCreateFileList", 362, 53, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "a" / "one.txt", "one");
       arguments = "/CRL " + WinPath(data / "a");
       script = {"answer save " + WinPath(data / "list.zfl")};
     }},
    {"frmEraser", "frmEraser", 541, 251, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "tree" / "a.txt", "a");
       WriteBytes(data / "tree" / "sub" / "b.txt", "b");
       arguments = "/DRE " + WinPath(data / "tree");
       script = {"answer msgbox yes"};
     }},
    {"frmMain", "frmMain", 376, 174, true,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "src" / "a.txt", "a");
       arguments = "/SCH " + WinPath(data / "src");
       script = {};
     }},
    {"frmMain-expanded", "frmMain", 376, 364, true,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "src" / "a.txt", "a");
       arguments = "/SCH " + WinPath(data / "src");
       script = {"click frmMain.pbOtherOptions", "check frmMain.opNewFilesToNewFolder 1"};
     }},
    {"frmMain-report", "frmMain", 376, 364, true,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "src" / "a.txt", "a");
       WriteBytes(data / "src" / "sub" / "b.txt", "b");
       arguments = "/SCH " + WinPath(data / "src");
       script = {"click frmMain.pbOtherOptions", "set frmMain.cbOut " + WinPath(data / "dst"),
                 "check frmMain.cxReport 1", "click frmMain.btStart"};
     }},
    {"frmMain-job", "frmMain", 376, 174, true,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "src" / "a.txt", "a");
       WriteBytes(data / "job.txt", "FolderCopy\r\nfrom:" + WinPath(data / "src") + "\r\nto:" + WinPath(data / "dst") + "\r\n");
       arguments = "/SYF " + WinPath(data / "job.txt");
       script = {};
     }},
    {"frmDoubles", "frmDoubles", 672, 396, true,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "d" / "one.txt", "same");
       WriteBytes(data / "d" / "sub" / "two.txt", "same");
       WriteBytes(data / "d" / "other.txt", "other");
       arguments = "/DBL " + WinPath(data / "d");
       script = {"click frmDoubles.btFind"};
     }},
    {"frmSources", "frmSources", 416, 234, true,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       std::filesystem::create_directories(data / "more");
       arguments = "/DBL " + WinPath(data / "d");
       script = {"click frmDoubles.btSources", "answer folder " + WinPath(data / "more"), "click frmSources.btAddSource",
                 "tick frmSources.lbSources 0 1"};
     }},
    {"frmInputBox", "frmInputBox", 415, 38, true,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "d" / "one.txt", "same");
       WriteBytes(data / "d" / "two.txt", "same");
       arguments = "/DBL " + WinPath(data / "d");
       script = {"click frmDoubles.btFind", "menu frmDoubles.mnSelByMask(0)"};
     }},
    {"frmEmptyFolders", "frmEmptyFolders", 612, 398, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       std::filesystem::create_directories(data / "e" / "empty" / "deeper");
       WriteBytes(data / "e" / "full" / "file.txt", "content");
       arguments = "/EFD " + WinPath(data / "e");
       script = {};
     }},
    {"frmFileBase", "frmFileBase", 411, 331, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "src" / "one.txt", "one");
       arguments = "/TOB " + WinPath(data / "src");
       script = {};
     }},
    {"frmEraser-file", "frmEraser", 541, 251, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "gone.txt", "gone");
       arguments = "/FLE " + WinPath(data / "gone.txt");
       script = {"answer msgbox yes"};
     }},
    {"frmFileLock", "frmFileLock", 476, 46, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "locked.bin", "data");
       arguments = "/LCK " + WinPath(data / "locked.bin");
       script = {};
     }},
    {"frmSearchText", "frmSearchText", 716, 330, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "s" / "one.txt", "hello world");
       WriteBytes(data / "s" / "two.txt", "nothing here");
       arguments = "/SRT " + WinPath(data / "s");
       script = {"set frmSearchText.txMain hello", "click frmSearchText.btFind"};
     }},
    {"frmWatchFolderSize", "frmWatchFolderSize", 296, 46, false,
     [](const std::filesystem::path& data, std::string& arguments, std::vector<std::string>& script) {
       WriteBytes(data / "watched" / "file.bin", std::string(5000, 'x'));
       arguments = "/WTH " + WinPath(data / "watched");
       script = {"wait 2000"};
     }},
};

// Width and height from a PNG's header, 0 x 0 when it is none.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto at = [&](std::size_t i) {
    return (std::uint32_t(std::uint8_t(bytes[i])) << 24) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[i + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[i + 3]));
  };
  return {at(16), at(20)};
}

class QtWindows : public checksums_e2e::ChecksumRun, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(QtWindows, DrawsAtItsSizeWithTheSameTraceAsHeadless) {
  const WindowCase& c = GetParam();
  std::string arguments;
  std::vector<std::string> script;
  c.prepare(data_, arguments, script);
  std::filesystem::path shots = std::filesystem::path(ZEMFO_BINARY_DIR) / "ui-shots";
  std::filesystem::create_directories(shots);
  std::filesystem::path shot = shots / (std::string(c.name) + ".png");
  std::filesystem::remove(shot);
  script.push_back("dump");
  script.push_back("shot " + std::string(c.form) + " " + shot.string());
  // Run() runs the script on both backends and compares what they did.
  auto result = Run(arguments, script, c.settings ? std::map<std::string, std::string>{{"ZEMFO_REGISTRY_WRITE", "HKCU, HKLM"}}
                                                  : std::map<std::string, std::string>{});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  ASSERT_FALSE(Events("shot").empty());
  EXPECT_FALSE((*Events("shot")[0])["written"].boolean) << "the headless backend draws nothing";
  ASSERT_TRUE(std::filesystem::exists(shot)) << "the qt run wrote no picture of " << c.form;
  auto [width, height] = PngSize(ReadBytes(shot));
  EXPECT_EQ(width, static_cast<std::uint32_t>(c.width));
  EXPECT_EQ(height, static_cast<std::uint32_t>(c.height));
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, QtWindows, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& param) {
                           std::string name = param.param.name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
