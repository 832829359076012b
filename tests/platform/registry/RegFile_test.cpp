// REGEDIT4 export and import: a tree with Cyrillic names and every value form
// goes out and comes back unchanged, in process and through zemforeg.
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/registry.h"
#include "tests/testing/RunProgram.h"
#include "tests/testing/TempPrefix.h"

namespace {

using namespace win;

class RegFile : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override { host::SetRegistryWriteAccess(std::string("HKCR,HKCU,HKLM")); }
  void TearDown() override { host::SetRegistryWriteAccess(std::nullopt); }

  static void Put(const Text& path, const Text& name, const std::string& bytes, DWORD type) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &key), 0);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), 0);
    RegCloseKey(key);
  }
  // A tree with every value form the export must carry.
  static void MakeTree() {
    Put(u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize", std::string("100\0", 4), REG_SZ);
    Put(u"SOFTWARE\\Holvenar\\Zemfo", u"", cp::ToAnsi(u"умолчание") + '\0', REG_SZ);
    Put(u"SOFTWARE\\Holvenar\\Zemfo\\Последние пути", u"C:\\Мои \"файлы\"",
        cp::ToAnsi(u"C:\\Мои \"файлы\"") + '\0', REG_SZ);
    Put(u"SOFTWARE\\Holvenar\\Zemfo\\Последние пути", u"no nul", "raw", REG_SZ);
    Put(u"SOFTWARE\\Holvenar\\Zemfo\\Последние пути", u"lines", std::string("a\r\nb\0", 5), REG_SZ);
    Put(u"SOFTWARE\\Holvenar\\Zemfo\\Bin", u"bytes", std::string("\x00\x01\xfe\xff", 4), REG_BINARY);
    Put(u"SOFTWARE\\Holvenar\\Zemfo\\Bin", u"number", std::string("\x2a\x00\x00\x80", 4), REG_DWORD);
    Put(u"SOFTWARE\\Holvenar\\Zemfo\\Bin", u"multi", std::string("a\0b\0\0", 5), REG_MULTI_SZ);
    Put(u"SOFTWARE\\Holvenar\\Zemfo\\Bin", u"long", std::string(200, '\x41'), REG_BINARY);
    Put(u"SOFTWARE\\Holvenar\\Zemfo\\Empty", u"nothing", std::string(), REG_SZ);
  }
  static void DropTree() {
    std::string error;
    ASSERT_TRUE(host::ImportRegistry("REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar]\r\n", error)) << error;
    HKEY key = 0;
    ASSERT_NE(RegOpenKeyA(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Holvenar", &key), 0);
  }
};

TEST_F(RegFile, ATreeGoesOutAndComesBackUnchanged) {
  MakeTree();
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ANSI");
    std::string first;
    ASSERT_TRUE(host::ExportRegistry(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar", first, utf8));
    EXPECT_EQ(first.rfind("REGEDIT4\r\n", 0), 0u);
    std::string cyrillic = utf8 ? cp::ToUtf8(u"Последние пути") : cp::ToAnsi(u"Последние пути");
    EXPECT_NE(first.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar\\Zemfo\\" + cyrillic + "]"), std::string::npos);
    EXPECT_NE(first.find("\"EmptyFolderSize\"=\"100\""), std::string::npos);
    EXPECT_NE(first.find("\"number\"=dword:8000002a"), std::string::npos);
    EXPECT_NE(first.find("\"bytes\"=hex:00,01,fe,ff"), std::string::npos);
    DropTree();
    std::string error;
    ASSERT_TRUE(host::ImportRegistry(first, error, utf8)) << error;
    std::string second;
    ASSERT_TRUE(host::ExportRegistry(u"HKLM\\software\\holvenar", second, utf8));
    EXPECT_EQ(second, first);
  }
}

TEST_F(RegFile, ImportDeletesValuesAndRefusesBadTextWhole) {
  MakeTree();
  std::string error;
  ASSERT_TRUE(host::ImportRegistry("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar\\Zemfo]\n\"EmptyFolderSize\"=-\n",
                                   error))
      << error;
  EXPECT_FALSE(host::ReadRegistryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize"));

  const char* bad[] = {
      "not a registry file\n",
      "REGEDIT4\n[HKEY_NOWHERE\\X]\n",
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar\\Zemfo]\n\"a\"=\"unterminated\n",
      "REGEDIT4\n\"outside\"=\"any key\"\n",
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar\\Zemfo]\n\"d\"=dword:123456789\n",
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar\\Zemfo]\n\"h\"=hex:0g\n",
      // A valid change before the fault must not survive it.
      ("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Partial]\n\"x\"=\"1\"\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar]\n"
       "\"h\"=hex(zz):00\n"),
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    std::string before, after;
    ASSERT_TRUE(host::ExportRegistry(u"HKLM\\SOFTWARE", before));
    error.clear();
    EXPECT_FALSE(host::ImportRegistry(text, error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(host::ExportRegistry(u"HKLM\\SOFTWARE", after));
    EXPECT_EQ(after, before);
  }
}

TEST_F(RegFile, AKeyThatCannotBeDeletedFailsTheImport) {
  MakeTree();
  host::SetRegistryWriteAccess(std::string("HKCU"));
  std::string error;
  EXPECT_FALSE(host::ImportRegistry("REGEDIT4\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar]\n", error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_TRUE(host::ReadRegistryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize"));
  // A key that is not there is no fault.
  EXPECT_TRUE(host::ImportRegistry("REGEDIT4\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing]\n", error)) << error;
}

TEST_F(RegFile, TheToolExportsAndImportsAPrefix) {
#ifndef ZEMFOREG_EXE
  GTEST_SKIP() << "zemforeg is not built";
#else
  MakeTree();
  std::string file = machine.Host("tree.reg");
  zemfo_test::RunOptions options;
  options.environment["ZEMFO_PREFIX"] = machine.Prefix();
  options.environment["HOME"] = machine.Home();
  options.arguments = {"export", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar", "-o", file};
  zemfo_test::RunResult out = zemfo_test::RunProgram(ZEMFOREG_EXE, options);
  ASSERT_EQ(out.exitCode, 0) << out.standardError;
  std::string exported = machine.ReadFile("tree.reg");
  std::string expected;
  ASSERT_TRUE(host::ExportRegistry(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar", expected));
  EXPECT_EQ(exported, expected);

  DropTree();
  options.arguments = {"import", file};
  zemfo_test::RunResult in = zemfo_test::RunProgram(ZEMFOREG_EXE, options);
  ASSERT_EQ(in.exitCode, 0) << in.standardError;
  std::string again;
  ASSERT_TRUE(host::ExportRegistry(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar", again));
  EXPECT_EQ(again, expected);

  options.arguments = {"import", "-", "--utf8"};
  options.standardInput = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Ввод]\n\"имя\"=\"значение\"\n";
  zemfo_test::RunResult piped = zemfo_test::RunProgram(ZEMFOREG_EXE, options);
  ASSERT_EQ(piped.exitCode, 0) << piped.standardError;
  EXPECT_EQ(host::ReadRegistryString(HKEY_CURRENT_USER, u"Software\\ввод", u"ИМЯ"), std::optional<Text>(u"значение"));

  options.arguments = {"export", "HKLM\\SOFTWARE\\Nothing"};
  EXPECT_NE(zemfo_test::RunProgram(ZEMFOREG_EXE, options).exitCode, 0);
#endif
}

#ifdef ZEMFOREG_EXE
// zemforeg with its standard output on a pseudo-terminal in raw mode (no line-end
// translation): what it wrote, or nullopt when no terminal could be had.
std::optional<std::string> RunOnTerminal(const std::vector<std::string>& arguments,
                                         const testing_support::TempPrefix& machine) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return std::nullopt;
  std::string slaveName = ::ptsname(master);
  pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::setsid();
    int slave = ::open(slaveName.c_str(), O_RDWR);
    if (slave < 0) ::_exit(120);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::dup2(slave, STDOUT_FILENO);
    ::setenv("ZEMFO_PREFIX", machine.Prefix().c_str(), 1);
    ::setenv("HOME", machine.Home().c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(ZEMFOREG_EXE)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ZEMFOREG_EXE, argv.data());
    ::_exit(121);
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) out.append(buffer, static_cast<std::size_t>(got));
    else if (got < 0 && errno == EINTR) continue;
    else break;  // EIO once the child has closed the terminal
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::string("exit ") + std::to_string(status);
  return out;
}
#endif

// The format's code page wherever the text goes to a file or a program, UTF-8 where
// a person reads it on a terminal or asks for it.
TEST_F(RegFile, TheToolWritesTheCodePageToFilesAndPipesAndUtf8ToATerminal) {
#ifndef ZEMFOREG_EXE
  GTEST_SKIP() << "zemforeg is not built";
#else
  MakeTree();
  const Text key = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar";
  std::string ansi, utf8;
  ASSERT_TRUE(host::ExportRegistry(key, ansi, false));
  ASSERT_TRUE(host::ExportRegistry(key, utf8, true));
  ASSERT_NE(ansi, utf8);
  const std::string file = machine.Host("out.reg");
  enum class To { File, Pipe, Terminal };
  struct Case {
    const char* name;
    To to;
    bool askUtf8;
    const std::string& expected;
  } cases[] = {
      {"file", To::File, false, ansi},
      {"file, --utf8", To::File, true, utf8},
      {"pipe", To::Pipe, false, ansi},
      {"pipe, --utf8", To::Pipe, true, utf8},
      {"terminal", To::Terminal, false, utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"export", cp::ToUtf8(key)};
    if (c.to == To::File) arguments.insert(arguments.end(), {"-o", file});
    if (c.askUtf8) arguments.push_back("--utf8");
    std::string written;
    if (c.to == To::Terminal) {
      std::optional<std::string> shown = RunOnTerminal(arguments, machine);
      if (!shown) {
        GTEST_SKIP() << "no pseudo-terminal can be opened here";
      }
      written = *shown;
    } else {
      zemfo_test::RunOptions options;
      options.environment["ZEMFO_PREFIX"] = machine.Prefix();
      options.environment["HOME"] = machine.Home();
      options.arguments = arguments;
      zemfo_test::RunResult run = zemfo_test::RunProgram(ZEMFOREG_EXE, options);
      ASSERT_EQ(run.exitCode, 0) << run.standardError;
      if (c.to == To::File) {
        EXPECT_EQ(run.standardOutput, "");
        written = machine.ReadFile("out.reg");
      } else {
        written = run.standardOutput;
      }
    }
    EXPECT_EQ(written, c.expected);
  }

  // -o without a file name is a usage error and writes nothing.
  zemfo_test::RunOptions options;
  options.environment["ZEMFO_PREFIX"] = machine.Prefix();
  options.environment["HOME"] = machine.Home();
  options.arguments = {"export", cp::ToUtf8(key), "-o"};
  zemfo_test::RunResult bad = zemfo_test::RunProgram(ZEMFOREG_EXE, options);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.standardOutput, "");
#endif
}

// REGEDIT4 is read in the code page, even where its bytes happen to be valid UTF-8;
// UTF-8 only with its byte-order mark or when --utf8 says so.
TEST_F(RegFile, TheToolReadsTheCodePageUnlessTheTextSaysUtf8) {
#ifndef ZEMFOREG_EXE
  GTEST_SKIP() << "zemforeg is not built";
#else
  enum class Code { Ansi, Utf8WithMark, Utf8Asked };
  struct Case {
    const char* name;
    Code code;
    Text key, value, data;
  } cases[] = {
      // Л Ё В № and С Ё, Ж Ё are the pairs C2..DF 80..BF in the code page.
      {"code page, valid as UTF-8", Code::Ansi, u"Software\\ЛЁВ№", u"СЁ", u"ЖЁ"},
      {"code page", Code::Ansi, u"Software\\Ввод", u"имя", u"значение"},
      {"UTF-8 with its mark", Code::Utf8WithMark, u"Software\\Ключ", u"имя", u"значение"},
      {"UTF-8, --utf8", Code::Utf8Asked, u"Software\\Ещё ключ", u"имя", u"значение"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Text text = u"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + c.key + u"]\r\n\"" + c.value + u"\"=\"" + c.data +
                      u"\"\r\n";
    std::string bytes = c.code == Code::Ansi ? cp::ToAnsi(text) : cp::ToUtf8(text);
    if (c.code == Code::Utf8WithMark) bytes.insert(0, "\xEF\xBB\xBF");
    if (c.key == u"Software\\ЛЁВ№") {
      // The fixture is what it claims: read as UTF-8 it would name other keys.
      ASSERT_EQ(cp::ToUtf8(cp::FromUtf8(bytes)), bytes);
      ASSERT_NE(cp::FromUtf8(bytes), text);
    }
    const std::string file = machine.Host("in.reg");
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    zemfo_test::RunOptions options;
    options.environment["ZEMFO_PREFIX"] = machine.Prefix();
    options.environment["HOME"] = machine.Home();
    options.arguments = {"import", file};
    if (c.code == Code::Utf8Asked) options.arguments.push_back("--utf8");
    zemfo_test::RunResult run = zemfo_test::RunProgram(ZEMFOREG_EXE, options);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(host::ReadRegistryString(HKEY_CURRENT_USER, c.key, c.value), std::optional<Text>(c.data));
  }
#endif
}

}  // namespace
