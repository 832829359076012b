// The six registry operations: stored form, exact-name lookup, missing keys,
// default root and path, error codes, refused writes, long values.
#include <string>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/registry.h"
#include "support/ProgramState.h"
#include "support/Registry.h"
#include "tests/testing/TempPrefix.h"

namespace {

constexpr std::uint32_t HKCR = win::HKEY_CLASSES_ROOT;
constexpr std::uint32_t HKLM = win::HKEY_LOCAL_MACHINE;

class RegistryOps : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override {
    host::SetRegistryWriteAccess(std::string("HKCR,HKCU,HKLM"));
    RegDefaultRoot = 0;
    RegDefaultPath.clear();
  }
  void TearDown() override {
    host::SetRegistryWriteAccess(std::nullopt);
    RegDefaultRoot = 0;
    RegDefaultPath.clear();
  }
  // The raw value as stored, read past the wrappers.
  static std::optional<std::pair<win::DWORD, std::string>> Raw(std::uint32_t root, const Text& path, const Text& name) {
    win::HKEY key = 0;
    if (win::RegOpenKeyA(root, path, &key) != 0) return std::nullopt;
    unsigned char buf[1024];
    win::DWORD size = sizeof buf, type = 0;
    win::LONG rc = win::RegQueryValueExA(key, name, nullptr, &type, buf, &size);
    win::RegCloseKey(key);
    if (rc != 0) return std::nullopt;
    return std::make_pair(type, std::string(reinterpret_cast<char*>(buf), size));
  }
  static bool KeyExists(std::uint32_t root, const Text& path) {
    win::HKEY key = 0;
    if (win::RegOpenKeyA(root, path, &key) != 0) return false;
    win::RegCloseKey(key);
    return true;
  }
};

TEST_F(RegistryOps, TextIsStoredAsAnsiBytesWithOneNulAndReadsBackExactly) {
  SetRegValue(HKLM, u"SOFTWARE\\T\\New", u"v", u"abc", 0);
  EXPECT_EQ(RegErrorCode, 0);
  auto raw = Raw(HKLM, u"SOFTWARE\\T\\New", u"v");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->first, win::REG_SZ);
  EXPECT_EQ(raw->second, std::string("\x61\x62\x63\x00", 4));
  EXPECT_EQ(GetRegValue(HKLM, u"SOFTWARE\\T\\New", u"v"), u"abc");
  EXPECT_EQ(EnumRegValueData(HKLM, u"SOFTWARE\\T\\New", 0), u"abc");

  struct Case {
    const char16_t* text;
  } cases[] = {{u""}, {u"Привет, мир"}, {u" blanks "}, {u"a\"b\\c"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(cp::ToUtf8(c.text));
    SetRegValue(HKLM, u"SOFTWARE\\T", u"k", c.text, 0);
    EXPECT_EQ(GetRegValue(HKLM, u"SOFTWARE\\T", u"k"), c.text);
    EXPECT_EQ(EnumRegValueData(HKLM, u"SOFTWARE\\T", 0), c.text);
    EXPECT_EQ(RegErrorCode, 0);
  }
  // A character outside the code page is stored as its substitute.
  SetRegValue(HKLM, u"SOFTWARE\\T", u"k", u"a名b", 0);
  EXPECT_EQ(GetRegValue(HKLM, u"SOFTWARE\\T", u"k"), cp::ThroughAnsi(u"a名b"));
}

TEST_F(RegistryOps, DataWrittenWithoutNulByAnotherProgramReadsWhole) {
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyA(HKLM, u"SOFTWARE\\Other", &key), 0);
  ASSERT_EQ(win::RegSetValueExA(key, u"raw", 0, win::REG_SZ, "xyz", 3), 0);
  win::RegCloseKey(key);
  EXPECT_EQ(GetRegValue(HKLM, u"SOFTWARE\\Other", u"raw"), u"xyz");
  EXPECT_EQ(EnumRegValueData(HKLM, u"SOFTWARE\\Other", 0), u"xyz");
}

TEST_F(RegistryOps, LookupIsByExactNameCaseIncluded) {
  SetRegValue(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"Other", u"1", 0);
  SetRegValue(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize", u"100", 0);
  EXPECT_EQ(GetRegValue(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"emptyfoldersize"), u"");
  EXPECT_EQ(RegErrorCode, -1);
  EXPECT_EQ(GetRegValue(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize"), u"100");
  EXPECT_EQ(RegErrorCode, 0);
}

TEST_F(RegistryOps, TheEmptyNameIsTheUnnamedValue) {
  SetRegValue(HKCR, u".txt", u"", u"txtfile", 0);
  EXPECT_EQ(GetRegValue(HKCR, u".txt", u""), u"txtfile");
  SetRegValue(HKLM, u"SOFTWARE\\NoDefault", u"named", u"x", 0);
  EXPECT_EQ(GetRegValue(HKLM, u"SOFTWARE\\NoDefault", u""), u"");
  EXPECT_EQ(RegErrorCode, -1);
}

TEST_F(RegistryOps, AMissingKeyReadsEmptyAndIsCreatedOnlyByDeletion) {
  EXPECT_EQ(GetRegValue(HKLM, u"SOFTWARE\\Missing\\Key", u"v"), u"");
  EXPECT_EQ(RegErrorCode, -1);
  EXPECT_EQ(EnumRegValueName(HKLM, u"SOFTWARE\\Missing\\Key", 0), u"");
  EXPECT_EQ(RegErrorCode, -1);
  EXPECT_FALSE(KeyExists(HKLM, u"SOFTWARE\\Missing"));

  DeleteRegValue(HKLM, u"SOFTWARE\\Missing\\Key", u"v");
  EXPECT_EQ(RegErrorCode, 0);
  EXPECT_TRUE(KeyExists(HKLM, u"SOFTWARE\\Missing\\Key"));
  EXPECT_EQ(EnumRegValueName(HKLM, u"SOFTWARE\\Missing\\Key", 0), u"");
}

TEST_F(RegistryOps, EnumerationEndsOnePastTheLastValue) {
  SetRegValue(HKLM, u"SOFTWARE\\E", u"first", u"1", 0);
  SetRegValue(HKLM, u"SOFTWARE\\E", u"second", u"2", 0);
  EXPECT_EQ(EnumRegValueName(HKLM, u"SOFTWARE\\E", 1), u"second");
  EXPECT_EQ(EnumRegValueData(HKLM, u"SOFTWARE\\E", 1), u"2");
  EXPECT_EQ(RegErrorCode, 0);
  EXPECT_EQ(EnumRegValueName(HKLM, u"SOFTWARE\\E", 2), u"");
  EXPECT_EQ(RegErrorCode, -1);
  EXPECT_EQ(EnumRegValueData(HKLM, u"SOFTWARE\\E", 2), u"");
  EXPECT_EQ(RegErrorCode, -1);
  EXPECT_EQ(EnumRegValueName(HKLM, u"SOFTWARE\\E", -1), u"");
  DeleteRegValue(HKLM, u"SOFTWARE\\E", u"FIRST");  // the registry itself ignores case
  EXPECT_EQ(EnumRegValueName(HKLM, u"SOFTWARE\\E", 0), u"second");
}

TEST_F(RegistryOps, DeleteRegKeyDeletesTheLastComponentUnderItsParent) {
  SetRegValue(HKCR, u"exefile\\Shell\\Отключить в Punto\\command", u"", u"x", 0);
  DeleteRegKey(HKCR, u"exefile\\Shell\\Отключить в Punto\\command");
  DeleteRegKey(HKCR, u"exefile\\Shell\\Отключить в Punto");
  EXPECT_FALSE(KeyExists(HKCR, u"exefile\\Shell\\Отключить в Punto"));
  EXPECT_TRUE(KeyExists(HKCR, u"exefile\\Shell"));

  SetRegValue(HKCR, u"TopLevel", u"", u"x", 0);
  DeleteRegKey(HKCR, u"TopLevel");
  EXPECT_FALSE(KeyExists(HKCR, u"TopLevel"));

  // A missing parent is created (empty) by the opening with creation.
  DeleteRegKey(HKCR, u"NoSuch\\Parent\\Leaf");
  EXPECT_TRUE(KeyExists(HKCR, u"NoSuch\\Parent"));
  EXPECT_EQ(RegErrorCode, 0);
}

TEST_F(RegistryOps, RootZeroAndEmptyPathUseTheDefaultsOnceSet) {
  SetRegValue(0, u"SOFTWARE\\Holvenar\\Zemfo", u"v", u"early", 0);
  EXPECT_EQ(RegErrorCode, 2);
  EXPECT_EQ(GetRegValue(0, u"SOFTWARE\\Holvenar\\Zemfo", u"v"), u"");
  EXPECT_EQ(RegErrorCode, 2);
  SetRegValue(HKLM, u"", u"v", u"early", 0);
  EXPECT_EQ(RegErrorCode, 5);
  EXPECT_FALSE(KeyExists(HKLM, u"SOFTWARE\\Holvenar"));

  RegDefaultRoot = HKLM;
  RegDefaultPath = u"SOFTWARE\\Holvenar\\Zemfo";
  SetRegValue(0, u"", u"v", u"set", 0);
  EXPECT_EQ(RegErrorCode, 0);
  EXPECT_EQ(Raw(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"v")->second, std::string("set\0", 4));
  EXPECT_EQ(GetRegValue(0, u"", u"v"), u"set");
  DeleteRegValue(0, u"", u"v");
  EXPECT_FALSE(Raw(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"v"));
}

TEST_F(RegistryOps, WithoutWriteAccessWritesChangeNothingAndReportNothing) {
  SetRegValue(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize", u"10", 0);
  SetRegValue(HKCR, u"Doomed", u"", u"x", 0);
  host::SetRegistryWriteAccess(std::string("HKCU"));

  SetRegValue(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize", u"20", 0);
  EXPECT_EQ(RegErrorCode, 0);
  SetRegValue(HKLM, u"SOFTWARE\\Holvenar\\Fresh", u"v", u"1", 0);
  DeleteRegValue(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize");
  EXPECT_EQ(RegErrorCode, 0);
  DeleteRegKey(HKCR, u"Doomed");
  EXPECT_EQ(RegErrorCode, 0);

  EXPECT_EQ(GetRegValue(HKLM, u"SOFTWARE\\Holvenar\\Zemfo", u"EmptyFolderSize"), u"10");
  EXPECT_FALSE(KeyExists(HKLM, u"SOFTWARE\\Holvenar\\Fresh"));
  EXPECT_TRUE(KeyExists(HKCR, u"Doomed"));
}

TEST_F(RegistryOps, LongNamesAndDataDoNotEndAnEnumeration) {
  const Text key = u"SOFTWARE\\Long";
  Text longName(300, u'n');
  Text longData(600, u'd');
  Text name255(255, u'q');
  Text data254(254, u'w');  // 255 bytes with the NUL
  SetRegValue(HKLM, key, longName, u"short", 0);
  SetRegValue(HKLM, key, u"short", longData, 0);
  SetRegValue(HKLM, key, name255, data254, 0);
  SetRegValue(HKLM, key, u"after", u"found", 0);

  EXPECT_EQ(EnumRegValueName(HKLM, key, 0), longName);
  EXPECT_EQ(EnumRegValueData(HKLM, key, 1), longData);
  EXPECT_EQ(EnumRegValueName(HKLM, key, 2), name255);
  EXPECT_EQ(EnumRegValueData(HKLM, key, 2), data254);
  EXPECT_EQ(RegErrorCode, 0);
  EXPECT_EQ(GetRegValue(HKLM, key, u"after"), u"found");
  EXPECT_EQ(GetRegValue(HKLM, key, u"short"), longData);
  EXPECT_EQ(GetRegValue(HKLM, key, longName), u"short");
}

}  // namespace
