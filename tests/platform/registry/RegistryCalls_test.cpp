// The registry calls: keys and values, order, case, short buffers, write access,
// key deletion by OS family, first-run entries.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/registry.h"
#include "tests/testing/TempPrefix.h"

namespace {

using namespace win;

class RegistryCalls : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override { host::SetRegistryWriteAccess(std::string("HKCR,HKCU,HKLM")); }
  void TearDown() override { host::SetRegistryWriteAccess(std::nullopt); }

  static HKEY Create(HKEY root, const Text& path) {
    HKEY key = 0;
    EXPECT_EQ(RegCreateKeyA(root, path, &key), 0);
    return key;
  }
  static LONG Set(HKEY key, const Text& name, const std::string& bytes, DWORD type = REG_SZ) {
    return RegSetValueExA(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  struct Entry {
    Text name;
    DWORD type;
    std::string data;
  };
  static std::vector<Entry> Values(HKEY key) {
    std::vector<Entry> out;
    for (DWORD i = 0;; ++i) {
      char16_t name[512];
      unsigned char data[512];
      DWORD nameSize = 512, dataSize = 512, type = 0;
      LONG rc = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, 0);
      if (rc) break;
      out.push_back({Text(name, nameSize), type, std::string(reinterpret_cast<char*>(data), dataSize)});
    }
    return out;
  }
  static std::vector<Text> Names(HKEY key) {
    std::vector<Text> out;
    for (const Entry& e : Values(key)) out.push_back(e.name);
    return out;
  }
  static bool KeyExists(HKEY root, const Text& path) {
    HKEY key = 0;
    if (RegOpenKeyA(root, path, &key) != 0) return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_F(RegistryCalls, ValuesKeepTypeBytesAndCreationOrderAndRewritingKeepsThePlace) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Order");
  ASSERT_EQ(Set(key, u"zeta", std::string("z\0", 2)), 0);
  ASSERT_EQ(Set(key, u"alpha", std::string("\x01\x00\xff", 3), REG_BINARY), 0);
  ASSERT_EQ(Set(key, u"", std::string("def\0", 4)), 0);
  ASSERT_EQ(Set(key, u"mid", std::string("no terminator")), 0);
  ASSERT_EQ(Set(key, u"ALPHA", std::string("\x2a\0\0\0", 4), REG_DWORD), 0);

  std::vector<Entry> v = Values(key);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].name, u"zeta");
  EXPECT_EQ(v[1].name, u"alpha");  // the first spelling stays
  EXPECT_EQ(v[1].type, REG_DWORD);
  EXPECT_EQ(v[1].data, std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(v[2].name, u"");
  EXPECT_EQ(v[2].data, std::string("def\0", 4));
  EXPECT_EQ(v[3].data, "no terminator");

  ASSERT_EQ(RegDeleteValueA(key, u"Zeta"), 0);
  EXPECT_EQ(Names(key), (std::vector<Text>{u"alpha", u"", u"mid"}));
  EXPECT_EQ(RegDeleteValueA(key, u"zeta"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(Set(key, u"zeta", "again"), 0);
  EXPECT_EQ(Names(key).back(), u"zeta");
  RegCloseKey(key);
}

TEST_F(RegistryCalls, NamesCompareWithoutCaseAndKeepTheirOwn) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Папка\\Sub");
  ASSERT_EQ(Set(key, u"Имя", std::string("1\0", 2)), 0);
  RegCloseKey(key);

  struct Case {
    const char16_t* path;
    const char16_t* value;
  } cases[] = {{u"software\\папка\\SUB", u"ИМЯ"}, {u"SOFTWARE\\ПАПКА\\sub", u"имя"}, {u"Software\\Папка\\Sub", u"Имя"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(cp::ToUtf8(c.path));
    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, c.path, &k), 0);
    DWORD size = 0, type = 0;
    EXPECT_EQ(RegQueryValueExA(k, c.value, nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(Names(k), (std::vector<Text>{u"Имя"}));
    RegCloseKey(k);
  }
  HKEY soft = 0;
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, u"software", &soft), 0);
  char16_t name[64];
  bool found = false;
  for (DWORD i = 0; RegEnumKeyA(soft, i, name, 64) == 0; ++i) found = found || Text(name) == u"Папка";
  EXPECT_TRUE(found);
  RegCloseKey(soft);
}

TEST_F(RegistryCalls, OpeningFindsOnlyWhatExistsAndCreatingMakesTheWholePath) {
  HKEY key = 0;
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, u"Software\\A\\B\\C", &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\A"));
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\A\\B\\C"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\A\\B"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\A\\B\\C\\"));

  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, u"\\Software", &key), static_cast<LONG>(ERROR_BAD_PATHNAME));
  EXPECT_EQ(RegOpenKeyA(0x80000005u, u"x", &key), static_cast<LONG>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegCloseKey(0x1234567u), static_cast<LONG>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, u"", &key), 0);
  EXPECT_EQ(key, HKEY_CURRENT_USER);
}

TEST_F(RegistryCalls, EnumerationAnswersShortBuffersAsWindowsDoes) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Short");
  ASSERT_EQ(Set(key, u"name", std::string("0123456789\0", 11)), 0);

  char16_t name[16] = u"xxxxxxxxxxxxxxx";
  unsigned char data[16] = {};
  DWORD nameSize = 4, dataSize = 16, type = 0;  // "name" and its NUL need 5
  EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, &type, data, &dataSize),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(nameSize, 4u);
  EXPECT_EQ(dataSize, 16u);
  EXPECT_EQ(name[0], u'x');

  nameSize = 16;
  dataSize = 5;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, &type, data, &dataSize),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(dataSize, 11u);
  EXPECT_EQ(Text(name, nameSize), u"name");

  nameSize = 16;
  dataSize = 0;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, &type, nullptr, &dataSize), 0);
  EXPECT_EQ(dataSize, 11u);
  EXPECT_EQ(type, REG_SZ);

  nameSize = 16;
  EXPECT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, &type, data, &dataSize),
            static_cast<LONG>(ERROR_NO_MORE_ITEMS));
  RegCloseKey(key);
}

TEST_F(RegistryCalls, WithoutWriteAccessNothingChanges) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\Child");
  ASSERT_EQ(Set(key, u"v", std::string("old\0", 4)), 0);
  RegCloseKey(key);

  host::SetRegistryWriteAccess(std::string("HKCU"));
  HKEY created = 0;
  EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked", &created), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", &created), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, u".new", &created), static_cast<LONG>(ERROR_ACCESS_DENIED));
  HKEY open = 0;
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\Child", &open), 0);
  EXPECT_EQ(Set(open, u"v", std::string("new\0", 4)), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Set(open, u"w", std::string("new\0", 4)), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteValueA(open, u"v"), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\Child"), static_cast<LONG>(ERROR_ACCESS_DENIED));

  std::vector<Entry> v = Values(open);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].data, std::string("old\0", 4));
  RegCloseKey(open);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New"));
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Mine"));  // the user's own root stays writable
}

TEST_F(RegistryCalls, WriteAccessComesFromTheEnvironmentThenPlatformConf) {
  host::SetRegistryWriteAccess(std::nullopt);
  const char* saved = std::getenv("ZEMFO_REGISTRY_WRITE");
  std::string savedValue = saved ? saved : "";
  unsetenv("ZEMFO_REGISTRY_WRITE");

  // A new machine's platform.conf: its owner is its administrator.
  EXPECT_TRUE(host::RegistryRootWritable(HKEY_CURRENT_USER));
  EXPECT_TRUE(host::RegistryRootWritable(HKEY_LOCAL_MACHINE));
  EXPECT_TRUE(host::RegistryRootWritable(HKEY_CLASSES_ROOT));

  // A platform.conf without the line (a machine made before): a plain user.
  machine.WriteConfig("[system]\nfamily = nt\n");
  EXPECT_TRUE(host::RegistryRootWritable(HKEY_CURRENT_USER));
  EXPECT_FALSE(host::RegistryRootWritable(HKEY_LOCAL_MACHINE));
  EXPECT_FALSE(host::RegistryRootWritable(HKEY_CLASSES_ROOT));
  machine.WriteConfig("[registry]\nwrite = HKCU\n");
  EXPECT_FALSE(host::RegistryRootWritable(HKEY_LOCAL_MACHINE));

  machine.WriteConfig("[registry]\nwrite = HKLM, HKEY_CLASSES_ROOT\n");
  EXPECT_TRUE(host::RegistryRootWritable(HKEY_LOCAL_MACHINE));
  EXPECT_TRUE(host::RegistryRootWritable(HKEY_CLASSES_ROOT));
  EXPECT_FALSE(host::RegistryRootWritable(HKEY_CURRENT_USER));

  setenv("ZEMFO_REGISTRY_WRITE", "none", 1);
  EXPECT_FALSE(host::RegistryRootWritable(HKEY_LOCAL_MACHINE));
  EXPECT_FALSE(host::RegistryRootWritable(HKEY_CURRENT_USER));

  host::SetRegistryWriteAccess(std::string("hkcu"));
  EXPECT_TRUE(host::RegistryRootWritable(HKEY_CURRENT_USER));

  if (saved) setenv("ZEMFO_REGISTRY_WRITE", savedValue.c_str(), 1);
  else unsetenv("ZEMFO_REGISTRY_WRITE");
}

TEST_F(RegistryCalls, KeyWithSubkeysIsNotDeletedOnNt) {
  OSVERSIONINFO info;
  ASSERT_TRUE(GetVersionExA(info));
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) GTEST_SKIP() << "the prefix is not of the NT family";
  RegCloseKey(Create(HKEY_CLASSES_ROOT, u"exefile\\Shell\\Verb\\command"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, u"exefile\\Shell\\Verb"), static_cast<LONG>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"exefile\\Shell\\Verb\\command"));

  HKEY leaf = Create(HKEY_CLASSES_ROOT, u"exefile\\Shell\\Verb\\command");
  ASSERT_EQ(Set(leaf, u"", std::string("x\0", 2)), 0);
  HKEY shell = Create(HKEY_CLASSES_ROOT, u"exefile\\Shell");
  EXPECT_EQ(RegDeleteKeyA(shell, u"Verb\\COMMAND"), 0);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"exefile\\Shell\\Verb\\command"));
  EXPECT_EQ(Set(leaf, u"", "y"), static_cast<LONG>(ERROR_KEY_DELETED));
  EXPECT_EQ(RegDeleteKeyA(shell, u"Verb"), 0);
  EXPECT_EQ(RegDeleteKeyA(shell, u"Verb"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(leaf);
  RegCloseKey(shell);

  // Recreated, the key has no values of the deleted one.
  HKEY again = Create(HKEY_CLASSES_ROOT, u"exefile\\Shell\\Verb\\command");
  EXPECT_TRUE(Values(again).empty());
  RegCloseKey(again);
}

TEST_F(RegistryCalls, KeyWithSubkeysIsDeletedWholeOn9x) {
  machine.WriteConfig("[system]\nfamily = 9x\n");
  OSVERSIONINFO info;
  ASSERT_TRUE(GetVersionExA(info));
  if (info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) GTEST_SKIP() << "the 9x family cannot be configured";
  HKEY deep = Create(HKEY_CLASSES_ROOT, u"exefile\\Shell\\Verb\\command");
  ASSERT_EQ(Set(deep, u"", std::string("x\0", 2)), 0);
  RegCloseKey(deep);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, u"exefile\\Shell\\Verb"), 0);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"exefile\\Shell\\Verb"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"exefile\\Shell"));
}

TEST_F(RegistryCalls, NamesOutsideTheCodePageArriveAsTheirSubstitutes) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\中文");
  ASSERT_EQ(Set(key, Text(u"名\u0000hidden", 8), std::string("d\0", 2)), 0);
  std::vector<Text> names = Names(key);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], cp::ThroughAnsi(u"名"));
  RegCloseKey(key);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, cp::ThroughAnsi(u"Software\\中文")));
}

TEST_F(RegistryCalls, AFreshMachineHasTheFileClassesAndExplorerEntries) {
  struct Case {
    HKEY root;
    const char16_t* path;
    const char16_t* expected;
  } cases[] = {
      {HKEY_CLASSES_ROOT, u".txt", u"txtfile"},
      {HKEY_CLASSES_ROOT, u".lnk", u"lnkfile"},
      {HKEY_CLASSES_ROOT, u".exe", u"exefile"},
      {HKEY_CLASSES_ROOT, u"txtfile\\Shell\\Open\\Command", u"%SystemRoot%\\system32\\NOTEPAD.EXE %1"},
      {HKEY_CLASSES_ROOT, u"exefile\\Shell\\Open\\Command", u"\"%1\" %*"},
      {HKEY_CLASSES_ROOT, u"Drive\\shell\\find\\command", u"%SystemRoot%\\Explorer.exe"},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\explorer.exe",
       u"%SystemRoot%\\explorer.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp::ToUtf8(c.path));
    EXPECT_EQ(host::ReadRegistryString(c.root, c.path, u""), std::optional<Text>(c.expected));
  }
  EXPECT_FALSE(host::ReadRegistryString(HKEY_CLASSES_ROOT, u".txt", u"missing").has_value());
}

TEST_F(RegistryCalls, FirstRunEntriesAreNotWrittenAgainOverTheUsersChanges) {
  HKEY txt = Create(HKEY_CLASSES_ROOT, u".txt");
  ASSERT_EQ(Set(txt, u"", std::string("myeditor\0", 9)), 0);
  RegCloseKey(txt);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, u".lnk"), 0);
  ASSERT_TRUE(machine.Start());
  EXPECT_EQ(host::ReadRegistryString(HKEY_CLASSES_ROOT, u".txt", u""), std::optional<Text>(u"myeditor"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u".lnk"));
}

TEST_F(RegistryCalls, ManyValuesEnumerateInOrderToTheLast) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Many");
  const int count = 40000;
  {
    host::RegistryTransaction group(true);
    for (int i = 0; i < count; ++i) Set(key, cp::Ascii("v" + std::to_string(i)), "x");
    ASSERT_TRUE(group.Commit());
  }
  char16_t name[32];
  for (int i : {0, 1, 31, 32, 33, 32767, 32768, 39999}) {
    DWORD size = 32;
    ASSERT_EQ(RegEnumValueA(key, static_cast<DWORD>(i), name, &size, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Text(name, size), cp::Ascii("v" + std::to_string(i)));
  }
  DWORD size = 32;
  EXPECT_EQ(RegEnumValueA(key, count, name, &size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_NO_MORE_ITEMS));
  // A deletion shows at once, also in a long key.
  ASSERT_EQ(RegDeleteValueA(key, u"v100"), 0);
  size = 32;
  ASSERT_EQ(RegEnumValueA(key, 100, name, &size, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Text(name, size), u"v101");
  RegCloseKey(key);
}

TEST_F(RegistryCalls, AGroupRolledBackLeavesNoTraceInLaterEnumerations) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Undone");
  for (int i = 0; i < 40; ++i) ASSERT_EQ(Set(key, cp::Ascii("v" + std::to_string(i)), "x"), 0);
  {
    host::RegistryTransaction group(true);
    ASSERT_EQ(RegDeleteValueA(key, u"v10"), 0);
    char16_t name[32];
    DWORD size = 32;
    ASSERT_EQ(RegEnumValueA(key, 35, name, &size, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Text(name, size), u"v36");
  }  // not committed: v10 stays
  ASSERT_EQ(Set(key, u"new", "x"), 0);
  std::vector<Text> expected;
  expected.reserve(41);
  for (int i = 0; i < 40; ++i) expected.push_back(cp::Ascii("v" + std::to_string(i)));
  expected.push_back(u"new");
  EXPECT_EQ(Names(key), expected);
  RegCloseKey(key);
}

}  // namespace
