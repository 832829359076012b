// Remembered lists in the registry: stored form and order, keyed lists, list
// controls, refused writes, long and blank entries, two processes saving at once.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/registry.h"
#include "support/ProgramState.h"
#include "support/Registry.h"
#include "support/mdlRegList.h"
#include "tests/testing/TempPrefix.h"

namespace {

constexpr std::uint32_t HKLM = win::HKEY_LOCAL_MACHINE;

class FakeList : public ui::ListControl {
 public:
  Text text;
  std::vector<Text> items;
  Text GetText() const override { return text; }
  int ListCount() const override { return static_cast<int>(items.size()); }
  Text List(int index) const override { return items.at(static_cast<std::size_t>(index)); }
  void AddItem(const Text& item) override { items.push_back(item); }
};

struct Stored {
  Text name, data;
  bool operator==(const Stored&) const = default;
};

class RegList : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override {
    host::SetRegistryWriteAccess(std::string("HKCU,HKLM"));
    RegDefaultRoot = HKLM;
    RegDefaultPath = u"SOFTWARE\\Holvenar\\Zemfo";
    RecentPathKey = RegDefaultPath + u"\\Recent Path";
    RecentMaskKey = RegDefaultPath + u"\\Recent Mask";
    DoublesPatternListKey = RegDefaultPath + u"\\Doubles Pattern List";
  }
  void TearDown() override {
    host::SetRegistryWriteAccess(std::nullopt);
    RegDefaultRoot = 0;
    RegDefaultPath.clear();
    RecentPathKey.clear();
    RecentMaskKey.clear();
    DoublesPatternListKey.clear();
  }
  static Collection Keyed(std::initializer_list<const char16_t*> texts) {
    Collection c;
    for (const char16_t* t : texts) c.Add(t, Text(u"k") + t);
    return c;
  }
  static Collection Plain(std::initializer_list<const char16_t*> texts) {
    Collection c;
    for (const char16_t* t : texts) c.Add(t);
    return c;
  }
  // Every value of the key in order, straight from the registry.
  static std::vector<Stored> StoredValues(const Text& key) {
    std::vector<Stored> out;
    win::HKEY k = 0;
    if (win::RegOpenKeyA(HKLM, key, &k) != 0) return out;
    for (win::DWORD i = 0;; ++i) {
      char16_t name[1024];
      unsigned char data[1024];
      win::DWORD ns = 1024, ds = 1024;
      if (win::RegEnumValueA(k, i, name, &ns, nullptr, nullptr, data, &ds) != 0) break;
      std::string bytes(reinterpret_cast<char*>(data), ds);
      if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
      out.push_back({Text(name, ns), cp::FromAnsi(bytes)});
    }
    win::RegCloseKey(k);
    return out;
  }
  static std::vector<std::pair<Text, Text>> ItemsAndKeys(const Collection& c) {
    std::vector<std::pair<Text, Text>> out;
    for (const auto& e : c) out.emplace_back(e.item, e.key);
    return out;
  }
};

TEST_F(RegList, ACollectionSavedAndLoadedKeepsItsOrderAndKeys) {
  Collection list = Keyed({u"C:\\A", u"D:\\B"});
  SaveCollectionToRegistry(HKLM, RecentPathKey, list, list);
  EXPECT_EQ(StoredValues(RecentPathKey), (std::vector<Stored>{{u"C:\\A", u"C:\\A"}, {u"D:\\B", u"D:\\B"}}));

  Collection values, names;
  LoadCollectionFromRegistry(HKLM, RecentPathKey, values, names);
  std::vector<std::pair<Text, Text>> expected = {{u"C:\\A", u"kC:\\A"}, {u"D:\\B", u"kD:\\B"}};
  EXPECT_EQ(ItemsAndKeys(values), expected);
  EXPECT_EQ(ItemsAndKeys(names), expected);

  // The callers hand one list as both: it is replaced, each entry once.
  Collection same = Keyed({u"old"});
  LoadCollectionFromRegistry(HKLM, RecentPathKey, same, same);
  EXPECT_EQ(same.Items(), (std::vector<Text>{u"C:\\A", u"D:\\B"}));
}

TEST_F(RegList, AnEntryTwiceIsStoredOnceAtItsFirstPlace) {
  Collection list = Plain({u"C:\\A", u"X", u"c:\\a"});
  SaveCollectionToRegistry(HKLM, RecentPathKey, list, list);
  EXPECT_EQ(StoredValues(RecentPathKey), (std::vector<Stored>{{u"C:\\A", u"c:\\a"}, {u"X", u"X"}}));
  Collection values, names;
  LoadCollectionFromRegistry(HKLM, RecentPathKey, values, names);
  EXPECT_EQ(values.Count(), 2);
}

TEST_F(RegList, BlanksAroundAnEntryStayInValuesAndGoInNames) {
  Collection list = Plain({u" mid "});
  SaveCollectionToRegistry(HKLM, DoublesPatternListKey, list, list);
  Collection values, names;
  LoadCollectionFromRegistry(HKLM, DoublesPatternListKey, values, names);
  EXPECT_EQ(ItemsAndKeys(values), (std::vector<std::pair<Text, Text>>{{u" mid ", u"kmid"}}));
  EXPECT_EQ(ItemsAndKeys(names), (std::vector<std::pair<Text, Text>>{{u"mid", u"k mid "}}));
  FakeList control;
  LoadListFromRegistry(control, HKLM, DoublesPatternListKey);
  EXPECT_EQ(control.items, (std::vector<Text>{u"mid"}));
}

TEST_F(RegList, UnevenNamesGiveNumberedValueNames) {
  Collection values = Plain({u"one", u"two", u"three"});
  Collection names = Plain({u"a", u"b"});
  SaveCollectionToRegistry(HKLM, RecentMaskKey, values, names);
  EXPECT_EQ(StoredValues(RecentMaskKey),
            (std::vector<Stored>{{u"k000001", u"one"}, {u"k000002", u"two"}, {u"k000003", u"three"}}));
  Collection none;
  SaveCollectionToRegistry(HKLM, RecentMaskKey, Plain({u"only"}), none);
  EXPECT_EQ(StoredValues(RecentMaskKey), (std::vector<Stored>{{u"k000001", u"only"}}));
}

TEST_F(RegList, SaveListStoresTheTextFirstThenTheItems) {
  struct Case {
    const char16_t* text;
    std::vector<Text> items;
    std::vector<Text> stored;
  } cases[] = {
      {u"A", {u"B", u"A"}, {u"A", u"B"}},
      {u"", {u"B", u"C"}, {u"B", u"C"}},
      {u"   ", {u"B"}, {u"B"}},
      {u"new", {u"b", u"  ", u"", u"c"}, {u"new", u"b", u"c"}},  // blank items would cut later loads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp::ToUtf8(c.text));
    FakeList control;
    control.text = c.text;
    control.items = c.items;
    SaveListToRegistry(control, HKLM, DoublesPatternListKey);
    FakeList loaded;
    loaded.items = {u"kept"};
    LoadListFromRegistry(loaded, HKLM, DoublesPatternListKey);
    std::vector<Text> expected = {u"kept"};
    expected.insert(expected.end(), c.stored.begin(), c.stored.end());
    EXPECT_EQ(loaded.items, expected);
    EXPECT_EQ(loaded.text, u"");
  }
}

TEST_F(RegList, LoadListReadsThePatternListWhateverKeyItIsGiven) {
  SaveCollectionToRegistry(HKLM, DoublesPatternListKey, Plain({u"*.jpg"}), Plain({u"*.jpg"}));
  SaveCollectionToRegistry(HKLM, RecentMaskKey, Plain({u"*.txt"}), Plain({u"*.txt"}));
  FakeList control;
  LoadListFromRegistry(control, HKLM, RecentMaskKey);
  EXPECT_EQ(control.items, (std::vector<Text>{u"*.jpg"}));
}

TEST_F(RegList, AnUnnamedValueIsNoEntryAndTheNextSaveDeletesIt) {
  SetRegValue(HKLM, RecentPathKey, u"", u"", 0);
  Collection values, names;
  LoadCollectionFromRegistry(HKLM, RecentPathKey, values, names);
  EXPECT_TRUE(values.Empty());
  SetRegValue(HKLM, RecentPathKey, u"", u"data", 0);
  SetRegValue(HKLM, RecentPathKey, u"real", u"real", 0);
  LoadCollectionFromRegistry(HKLM, RecentPathKey, values, names);
  EXPECT_EQ(values.Items(), (std::vector<Text>{u"real"}));
  SaveCollectionToRegistry(HKLM, RecentPathKey, Plain({u"x"}), Plain({u"x"}));
  EXPECT_EQ(StoredValues(RecentPathKey), (std::vector<Stored>{{u"x", u"x"}}));
}

TEST_F(RegList, ASaveClearsABlankNamedValueLeftFirstByAnotherProgram) {
  // Left in place, such a value would end every later load before the new entries.
  SetRegValue(HKLM, RecentPathKey, u"  ", u"", 0);
  SetRegValue(HKLM, RecentPathKey, u"old", u"old", 0);
  SaveCollectionToRegistry(HKLM, RecentPathKey, Plain({u"new"}), Plain({u"new"}));
  EXPECT_EQ(StoredValues(RecentPathKey), (std::vector<Stored>{{u"new", u"new"}}));
  Collection values, names;
  LoadCollectionFromRegistry(HKLM, RecentPathKey, values, names);
  EXPECT_EQ(values.Items(), (std::vector<Text>{u"new"}));
}

TEST_F(RegList, AMissingListLoadsEmptyWithoutCreatingItsKey) {
  Collection values = Plain({u"stale"}), names;
  LoadCollectionFromRegistry(HKLM, RecentPathKey, values, names);
  EXPECT_TRUE(values.Empty());
  win::HKEY k = 0;
  EXPECT_NE(win::RegOpenKeyA(HKLM, RecentPathKey, &k), 0);
}

TEST_F(RegList, WithoutWriteAccessASaveEndsAndLeavesTheListAsItWas) {
  Collection list = Plain({u"one", u"two"});
  SaveCollectionToRegistry(HKLM, RecentPathKey, list, list);
  host::SetRegistryWriteAccess(std::string("HKCU"));
  SaveCollectionToRegistry(HKLM, RecentPathKey, Plain({u"three"}), Plain({u"three"}));
  FakeList control;
  control.text = u"four";
  SaveListToRegistry(control, HKLM, RecentPathKey);
  EXPECT_EQ(StoredValues(RecentPathKey), (std::vector<Stored>{{u"one", u"one"}, {u"two", u"two"}}));
}

TEST_F(RegList, LongEntriesAreReadWholeAndClearedBySaves) {
  Text longEntry(300, u'L');
  Collection list = Plain({u"first", longEntry.c_str(), u"last"});
  SaveCollectionToRegistry(HKLM, RecentPathKey, list, list);
  Collection values, names;
  LoadCollectionFromRegistry(HKLM, RecentPathKey, values, names);
  EXPECT_EQ(values.Items(), (std::vector<Text>{u"first", longEntry, u"last"}));
  SaveCollectionToRegistry(HKLM, RecentPathKey, Plain({u"fresh"}), Plain({u"fresh"}));
  EXPECT_EQ(StoredValues(RecentPathKey), (std::vector<Stored>{{u"fresh", u"fresh"}}));
}

TEST_F(RegList, AtMost32768EntriesAreRead) {
  Collection list;
  for (int i = 0; i < 32800; ++i) list.Add(cp::Ascii("e" + std::to_string(i)));
  SaveCollectionToRegistry(HKLM, RecentPathKey, list, list);
  Collection values, names;
  LoadCollectionFromRegistry(HKLM, RecentPathKey, values, names);
  ASSERT_EQ(values.Count(), 32768);
  EXPECT_EQ(values.Item(32768), u"e32767");
}

TEST_F(RegList, TwoProcessesSavingAtOnceLeaveOneWholeList) {
  // Fill the key first so the children's clearing and writing take a while.
  auto make = [](char tag, int n) {
    Collection c;
    for (int i = 0; i < n; ++i) c.Add(cp::Ascii(std::string(1, tag) + std::to_string(i)));
    return c;
  };
  Collection a = make('a', 150), b = make('b', 150);
  SaveCollectionToRegistry(HKLM, RecentPathKey, a, a);
  std::vector<pid_t> children;
  for (const Collection* mine : {&a, &b}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int round = 0; round < 8; ++round) SaveCollectionToRegistry(HKLM, RecentPathKey, *mine, *mine);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Collection values, names;
  LoadCollectionFromRegistry(HKLM, RecentPathKey, values, names);
  std::vector<Text> got = values.Items();
  EXPECT_TRUE(got == a.Items() || got == b.Items()) << "a mixed list of " << got.size() << " entries";
}

}  // namespace
