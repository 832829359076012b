// REGEDIT4 export and import: a tree with Cyrillic names and every value form
// goes out and comes back unchanged, in process and through zemforeg.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/host.h"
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
    ASSERT_TRUE(host::ImportRegistry(first, error)) << error;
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
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Partial]\n\"x\"=\"1\"\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar]\n"
      "\"h\"=hex(zz):00\n",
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
  options.arguments = {"export", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Holvenar", file};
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

  options.arguments = {"import", "-"};
  options.standardInput = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Ввод]\n\"имя\"=\"значение\"\n";
  zemfo_test::RunResult piped = zemfo_test::RunProgram(ZEMFOREG_EXE, options);
  ASSERT_EQ(piped.exitCode, 0) << piped.standardError;
  EXPECT_EQ(host::ReadRegistryString(HKEY_CURRENT_USER, u"Software\\ввод", u"ИМЯ"), std::optional<Text>(u"значение"));

  options.arguments = {"export", "HKLM\\SOFTWARE\\Nothing"};
  EXPECT_NE(zemfo_test::RunProgram(ZEMFOREG_EXE, options).exitCode, 0);
#endif
}

}  // namespace
