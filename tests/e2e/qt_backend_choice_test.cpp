// Which backend draws the windows: the Qt one when a display is there (DISPLAY or
// WAYLAND_DISPLAY), headless otherwise, and ZEMFO_UI forces either. A window's
// picture tells them apart: only the Qt backend draws one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/e2e/checksums_e2e.h"

namespace {

using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;

struct ChoiceCase {
  const char* name;
  std::map<std::string, std::string> environment;  // "" leaves a variable out
  bool drawn;  // by the Qt backend
  bool saysNoDisplay = false;  // Qt asked for, no display to draw on
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

// Stands for an X display that no server serves on this machine.
constexpr const char* kFreeX11 = "FREE-X11";

// An X display number without a server: no socket file, no lock file and no socket
// of that name (abstract ones included) in the kernel's list.
std::string FreeX11Display() {
  std::ifstream list("/proc/net/unix");
  const std::string sockets((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
  for (int n = 77; n < 10000; ++n) {
    const std::string number = std::to_string(n);
    const std::string socket = "/tmp/.X11-unix/X" + number;
    std::error_code error;
    if (std::filesystem::exists(socket, error) || std::filesystem::exists("/tmp/.X" + number + "-lock", error))
      continue;
    bool listed = false;
    for (std::size_t at = sockets.find(socket); at != std::string::npos && !listed; at = sockets.find(socket, at + 1)) {
      const std::size_t end = at + socket.size();
      listed = end == sockets.size() || sockets[end] == '\n';
    }
    if (!listed) return ":" + number;
  }
  return ":77";
}

// The displays named need no server: Qt draws offscreen where QT_QPA_PLATFORM says so.
const ChoiceCase kChoices[] = {
    {"NoDisplay", {{"QT_QPA_PLATFORM", ""}}, false},
    {"X11Display", {{"DISPLAY", kFreeX11}, {"QT_QPA_PLATFORM", "offscreen"}}, true},
    {"WaylandDisplay", {{"WAYLAND_DISPLAY", "wayland-77"}, {"QT_QPA_PLATFORM", "offscreen"}}, true},
    {"HeadlessForcedOnADisplay",
     {{"DISPLAY", kFreeX11}, {"ZEMFO_UI", "headless"}, {"QT_QPA_PLATFORM", "offscreen"}},
     false},
    {"QtForcedWithoutADisplay", {{"ZEMFO_UI", "qt"}, {"QT_QPA_PLATFORM", "offscreen"}}, true},
    // Where no display can be opened: headless, and it says so (Qt would end the process).
    {"QtForcedWithNothingToDrawOn", {{"ZEMFO_UI", "qt"}, {"QT_QPA_PLATFORM", ""}}, false, true},
    {"X11DisplayThatIsNotThere", {{"DISPLAY", kFreeX11}, {"QT_QPA_PLATFORM", ""}}, false, true},
    {"WaylandDisplayThatIsNotThere", {{"WAYLAND_DISPLAY", "wayland-77"}, {"QT_QPA_PLATFORM", ""}}, false, true},
};

class BackendChoice : public checksums_e2e::ChecksumRun, public ::testing::WithParamInterface<ChoiceCase> {
 protected:
  void SetUp() override {
    ChecksumRun::SetUp();
    alsoQt_ = false;
  }
};

TEST_P(BackendChoice, FollowsTheDisplayUnlessZemfoUiSaysOtherwise) {
  const ChoiceCase& c = GetParam();
  WriteBytes(data_ / "a" / "one.txt", "one");
  std::filesystem::path picture = root_ / "window.png";
  std::filesystem::path runtime = root_ / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  std::map<std::string, std::string> environment = {{"ZEMFO_UI", ""}, {"XDG_RUNTIME_DIR", runtime.string()}};
  for (const auto& [name, value] : c.environment) environment[name] = value == kFreeX11 ? FreeX11Display() : value;
  zemfo_test::RunResult result = Run("/CRC " + WinPath(data_ / "a"), {"shot frmCRC " + picture.string()}, environment);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  std::vector<const checksums_e2e::Json*> shots = Events("shot");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ((*shots[0])["written"].boolean, c.drawn);
  EXPECT_EQ(std::filesystem::exists(picture), c.drawn);
  EXPECT_EQ(result.standardError.find("no display for the qt backend") != std::string::npos, c.saysNoDisplay)
      << result.standardError;
}

INSTANTIATE_TEST_SUITE_P(Environments, BackendChoice, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<ChoiceCase>& param) { return std::string(param.param.name); });

// Zemfo.exe opens the Qt backend's module only when it draws with Qt: beside the
// program, else where the build put it (a copy of the program elsewhere). A module
// there that cannot be opened runs the windows headless, and it says so.
struct ModuleCase {
  const char* name;
  const char* besideTheCopy;  // nullptr: no module beside the copy of the program
  bool drawn;
};

void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.name; }

const ModuleCase kModules[] = {
    {"NoneBesideACopy", nullptr, true},
    {"BrokenBesideACopy", "not a module", false},
};

class BackendModule : public checksums_e2e::ChecksumRun, public ::testing::WithParamInterface<ModuleCase> {
 protected:
  void SetUp() override {
    ChecksumRun::SetUp();
    alsoQt_ = false;
  }
};

TEST_P(BackendModule, IsFoundBesideTheProgramElseInTheBuild) {
  const ModuleCase& c = GetParam();
  WriteBytes(data_ / "a" / "one.txt", "one");
  std::filesystem::path elsewhere = root_ / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::copy_file(ZEMFO_EXE, elsewhere / "Zemfo.exe");
  if (c.besideTheCopy) WriteBytes(elsewhere / "zemfo-qt.so", c.besideTheCopy);
  program_ = (elsewhere / "Zemfo.exe").string();
  std::filesystem::path picture = root_ / "window.png";
  zemfo_test::RunResult result = Run("/CRC " + WinPath(data_ / "a"), {"shot frmCRC " + picture.string()},
                                     {{"ZEMFO_UI", "qt"}, {"QT_QPA_PLATFORM", "offscreen"}});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(std::filesystem::exists(picture), c.drawn) << result.standardError;
  std::string says = "ZEMFO_UI: the qt backend (" + (elsewhere / "zemfo-qt.so").string() + ") cannot be opened";
  EXPECT_EQ(result.standardError.find(says) != std::string::npos, !c.drawn) << result.standardError;
}

INSTANTIATE_TEST_SUITE_P(Places, BackendModule, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<ModuleCase>& param) { return std::string(param.param.name); });

}  // namespace
