// Program locations: names normalised for App Paths, the entries read and written,
// and files opened as programs or with their class's program.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/ui/toolkit.h"
#include "support/ProgramLocations.h"
#include "support/Registry.h"
#include "tests/testing/TempPrefix.h"
#include "tests/testing/Trace.h"

namespace {

constexpr std::uint32_t HKCR = win::HKEY_CLASSES_ROOT;
constexpr std::uint32_t HKLM = win::HKEY_LOCAL_MACHINE;
const Text kAppPaths = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

TEST(NormalizeExeNameTest, ProgramPartWithExeOrCom) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"explorer.exe", u"explorer.exe"},
      {u"explorer", u"explorer.exe"},
      {u"explorer ", u"explorer .exe"},
      {u"C:\\WINDOWS\\Explorer.EXE /e,/select", u"C:\\WINDOWS\\Explorer.EXE"},
      {u"a.exe b.exe c", u"a.exe b.exe"},
      {u"command.com /c", u"command.com"},
      {u"x.exe.com y", u"x.exe"},  // the cut after ".exe" comes first
      {u"", u""},
  };
  for (const auto& c : cases) {
    Text name = c.in;
    NormalizeExeName(name);
    EXPECT_EQ(name, c.out) << cp::ToUtf8(c.in);
  }
}

class ProgramLocations : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override { host::SetRegistryWriteAccess(std::string("HKCR,HKCU,HKLM")); }
  void TearDown() override { host::SetRegistryWriteAccess(std::nullopt); }
  // A host program at the program path that writes its arguments to out.txt.
  void MakeRecorder(const Text& programPath) {
    std::string host = *host::ToHostPath(programPath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::remove(host);
    std::FILE* f = std::fopen(host.c_str(), "w");
    std::string out = machine.Host("out.txt");
    std::fprintf(f, "#!/bin/sh\n{ for a in \"$@\"; do printf '[%%s]\\n' \"$a\"; done; } > \"%s.part\"\nmv \"%s.part\" \"%s\"\n",
                 out.c_str(), out.c_str(), out.c_str());
    std::fclose(f);
    ::chmod(host.c_str(), 0755);
  }
  std::string Output() {
    for (int i = 0; i < 1000 && !machine.Exists("out.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return machine.Exists("out.txt") ? machine.ReadFile("out.txt") : std::string();
  }
};

TEST_F(ProgramLocations, AppPathOfExplorerResolvesTheWindowsFolder) {
  EXPECT_EQ(GetAppPath(u"explorer"), u"C:\\WINDOWS\\explorer.exe");
  EXPECT_EQ(GetAppPath(u"C:\\Somewhere\\EXPLORER.EXE /n"), u"C:\\WINDOWS\\explorer.exe");
  EXPECT_EQ(GetAppPath(u"nosuchprogram"), Text());
  EXPECT_EQ(GetAppPath(u""), Text());
}

TEST_F(ProgramLocations, SetAppPathWritesUnderTheWholeName) {
  SetAppPath(u"tool", u"%SystemRoot%\\tool.exe");
  EXPECT_EQ(GetRegValue(HKLM, kAppPaths + u"tool.exe", u""), u"%SystemRoot%\\tool.exe");
  EXPECT_EQ(GetAppPath(u"TOOL.exe"), u"C:\\WINDOWS\\tool.exe");
  // No folder is stripped when writing, only when reading.
  SetAppPath(u"C:\\x\\other.exe", u"C:\\x\\other.exe");
  EXPECT_EQ(GetRegValue(HKLM, kAppPaths + u"C:\\x\\other.exe", u""), u"C:\\x\\other.exe");
  EXPECT_EQ(GetAppPath(u"other"), Text());
}

TEST_F(ProgramLocations, DocumentOpensInItsClassesProgramFromTheSystemFolder) {
  MakeRecorder(u"C:\\WINDOWS\\system32\\NOTEPAD.EXE");
  machine.MakeFile("my notes.txt", "notes");
  RunFile(machine.Path("my notes.txt"));
  EXPECT_EQ(Output(), "[" + cp::ToUtf8(machine.Path("my notes.txt")) + "]\n");
}

TEST_F(ProgramLocations, FourLetterExtensionLooksUpItsLastThreeLetters) {
  MakeRecorder(u"C:\\Viewer\\view.exe");
  SetRegValue(HKCR, u".tml", u"", u"tmlfile", 0);
  SetRegValue(HKCR, u"tmlfile\\Shell\\Open\\Command", u"", u"\"C:\\Viewer\\view.exe\" \"%1\"", 0);
  machine.MakeFile("page.html", "<p>");
  RunFile(machine.Path("page.html"));
  EXPECT_EQ(Output(), "[" + cp::ToUtf8(machine.Path("page.html")) + "]\n");
}

// Every program started is noted in the window toolkit's trace as it starts, so
// the trace tells that the others started nothing, without waiting to see.
TEST_F(ProgramLocations, ProgramsStartThemselvesAndMissingOrUnknownFilesDoNothing) {
  const std::string trace = machine.Host("trace.jsonl");
  ui::StartOptions options;
  options.backend = "headless";
  options.scriptLines = std::vector<std::string>{};
  options.traceFile = trace;
  options.quietLastDump = true;
  ASSERT_TRUE(ui::Start(options));
  auto launches = [&] {
    std::vector<std::string> commands;
    for (const testing_support::Json& record : testing_support::ReadTrace(trace))
      if (record["event"].text == "launch") commands.push_back(record["command"].text);
    return commands;
  };
  MakeRecorder(machine.Path("tool.exe"));
  RunFile(machine.Path("tool.exe"));
  EXPECT_EQ(Output(), "");  // started with no arguments: nothing printed, but the file written
  EXPECT_TRUE(machine.Exists("out.txt"));
  EXPECT_EQ(launches(), std::vector<std::string>{"\"" + cp::ToUtf8(machine.Path("tool.exe")) + "\""});

  MakeRecorder(u"C:\\WINDOWS\\system32\\NOTEPAD.EXE");
  machine.MakeFile("noext");
  machine.MakeFile("data.zzz");
  RunFile(machine.Path("missing.txt"));
  RunFile(machine.Path("noext"));
  RunFile(machine.Path("data.zzz"));
  // An upper-case ".EXE" is no program here: its class (exefile) names no program file.
  machine.MakeFile("UPPER.EXE");
  RunFile(machine.Path("UPPER.EXE"));
  EXPECT_EQ(launches().size(), 1u);
}

}  // namespace
