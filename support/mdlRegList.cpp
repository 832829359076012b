// Remembered lists in the registry: loading them into keyed lists or list
// controls and saving them back, one value per entry in list order.
#include "support/mdlRegList.h"

#include <algorithm>

#include "platform/registry.h"
#include "support/ProgramState.h"
#include "support/Registry.h"

namespace {

// Indexes are 16-bit: entries 0 to 32767 are read.
constexpr int kMaxEntries = 32768;

Text Trim(const Text& text) {
  std::size_t first = text.find_first_not_of(u' ');
  if (first == Text::npos) return Text();
  std::size_t last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

bool IsBlank(const Text& text) { return text.find_first_not_of(u' ') == Text::npos; }

// Removes the unnamed value and every named one. A value that stays first after
// its deletion cannot be deleted (no write access): the clearing ends there.
void ClearListKey(std::uint32_t root, const Text& keyPath) {
  DeleteRegValue(root, keyPath, Text());
  Text previous;
  bool deletedOne = false;
  for (;;) {
    Text name = EnumRegValueName(root, keyPath, 0);
    // Blank names are deleted too: left first, they would end every later load.
    if (name.empty()) break;
    if (deletedOne && name == previous) break;
    DeleteRegValue(root, keyPath, name);
    previous = name;
    deletedOne = true;
  }
}

}  // namespace

void LoadCollectionFromRegistry(std::uint32_t root, const Text& keyPath, Collection& values, Collection& names) {
  // One snapshot: a save by another process shows whole or not at all.
  win::RegTransaction snapshot(false);
  values = Collection();
  names = Collection();
  for (int index = 0; index < kMaxEntries; ++index) {
    auto i = static_cast<std::int16_t>(index);
    Text name = Trim(EnumRegValueName(root, keyPath, i));
    Text data = EnumRegValueData(root, keyPath, i);
    if (!name.empty()) {
      values.Add(data, u"k" + name);
      names.Add(name, u"k" + data);
    } else if (IsBlank(data)) {
      break;
    }
  }
}

void SaveCollectionToRegistry(std::uint32_t root, const Text& keyPath, const Collection& values,
                              const Collection& names) {
  bool namedByNames = names.Count() == values.Count() && values.Count() >= 1;
  std::vector<Text> items = values.Items();
  std::vector<Text> valueNames;
  valueNames.reserve(items.size());
  for (int i = 1; i <= static_cast<int>(items.size()); ++i)
    valueNames.push_back(namedByNames ? names.Item(i) : u"k" + vb::Format(i, u"000000"));

  // The whole save is one change: a killed process or a second process saving at
  // the same moment never leaves a half-written or mixed list.
  win::RegTransaction save(true);
  ClearListKey(root, keyPath);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (IsBlank(valueNames[i])) continue;
    SetRegValue(root, keyPath, valueNames[i], items[i], 0);
  }
  save.Commit();
}

void LoadListFromRegistry(ui::ListControl& control, std::uint32_t root, const Text& keyPath) {
  (void)keyPath;  // the list read is always the pattern list
  win::RegTransaction snapshot(false);
  std::vector<Text> entries;
  for (int index = 0; index < kMaxEntries; ++index) {
    Text name = Trim(EnumRegValueName(root, DoublesPatternListKey, static_cast<std::int16_t>(index)));
    if (name.empty()) break;
    entries.push_back(name);
  }
  snapshot.Commit();
  for (const Text& entry : entries) control.AddItem(entry);
}

void SaveListToRegistry(const ui::ListControl& control, std::uint32_t root, const Text& keyPath) {
  Text text = control.GetText();
  std::vector<Text> items;
  items.reserve(static_cast<std::size_t>(std::max(control.ListCount(), 0)));
  for (int i = 0; i < control.ListCount(); ++i) items.push_back(control.List(i));

  win::RegTransaction save(true);
  ClearListKey(root, keyPath);
  if (!IsBlank(text)) SetRegValue(root, keyPath, text, text, 0);
  // A blank item would be stored as an entry that ends every later load.
  for (const Text& item : items)
    if (!IsBlank(item)) SetRegValue(root, keyPath, item, item, 0);
  save.Commit();
}
