// The duplicate window: load and close, the mask box, the search and grouping, and
// the tree's commands (deletion of ticked files, selection by mask, opening files).
#include "duplicates/frmDoubles.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "duplicates/DuplicateGroups.h"
#include "duplicates/FingerprintAhead.h"
#include "duplicates/SourceFolders.h"
#include "duplicates/frmSources.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/inputbox/frmInputBox.h"
#include "support/Checksums.h"
#include "support/FileFinder.h"
#include "support/PathText.h"
#include "support/ProgramLocations.h"
#include "support/ProgramState.h"
#include "support/Registry.h"
#include "support/ShellServices.h"
#include "support/Wildcard.h"
#include "support/mdlRegList.h"

UI_DEFINE_DEFAULT_INSTANCE(frmDoubles)

namespace {

constexpr std::int32_t kFingerprintBlock = 32768;
const Text kLoadingText = u"Обработка ... обзор каталогов";
const Text kDeletedMark = u"Удален ";

// Clears a flag when the command that set it ends, however it ends.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
};

Text WindowCaption() { return AppTitle + u" -  Дубликаты файлов каталога " + ShortenPath(StartPath); }

}  // namespace

frmDoubles::frmDoubles() : ui::Form("frmDoubles", u"Дубликаты") {
  SetBorderStyle(ui::vbFixedToolWindow);
  SetMinButton(false);
  SetMaxButton(false);
  SetStartUpPosition(ui::vbStartUpOwner);
  SetIcon(true);
  SetClientSize(10080, 5940);
  rmPattern.SetCaption(u"Тип файлов");
  rmPattern.Move(75, 75, 5040, 615);
  rmPattern.SetTabIndex(1);
  cbPattern.SetContainer(&rmPattern);
  cbPattern.SetStyle(ui::vbComboDropdown);
  cbPattern.SetText(u"*.*");
  cbPattern.Move(75, 225, 4140, 315);
  cbPattern.SetTabIndex(2);
  btFind.SetContainer(&rmPattern);
  btFind.SetCaption(u"Найти");
  btFind.Move(4275, 225, 690, 315);
  btFind.SetTabIndex(0);
  tvMain.SetCheckboxes(true);
  tvMain.Move(0, 750, 10065, 5190);
  tvMain.SetTabIndex(3);
  btKill.SetCaption(u"Удалить выделенные");
  btKill.Move(7650, 150, 2340, 540);
  btKill.SetTabIndex(4);
  btSources.SetCaption(u"Искать в каталогах ...");
  btSources.Move(5250, 150, 2340, 540);
  btSources.SetTabIndex(5);
  mnMain.SetCaption(u"HideMenu");
  mnMain.SetVisible(false);
  mnSelByMask[0].SetCaption(u"Выделить содержащие ...");
  mnSelByMask[1].SetCaption(u"Снять выделение у содержащих ...");
  mnReSel.SetCaption(u"Инвертировать выделение");
  mnUnselect.SetCaption(u"Снять выделение");
  mnMain.AddItem(mnSelByMask[0]);
  mnMain.AddItem(mnSelByMask[1]);
  mnMain.AddItem(mnReSel);
  mnMain.AddItem(mnUnselect);

  btFind.OnClick = [this] { btFind_Click(); };
  btKill.OnClick = [this] { btKill_Click(); };
  btSources.OnClick = [this] { btSources_Click(); };
  cbPattern.OnKeyDown = [this](int& keyCode, int shift) { cbPattern_KeyDown(keyCode, shift); };
  mnSelByMask[0].OnClick = [this] { mnSelByMask_Click(0); };
  mnSelByMask[1].OnClick = [this] { mnSelByMask_Click(1); };
  mnReSel.OnClick = [this] { mnReSel_Click(); };
  mnUnselect.OnClick = [this] { mnUnselect_Click(); };
  tvMain.OnKeyDown = [this](int& keyCode, int shift) { tvMain_KeyDown(keyCode, shift); };
  tvMain.OnMouseUp = [this](int button, int shift, float x, float y) { tvMain_MouseUp(button, shift, x, y); };
}

void frmDoubles::btFind_Click() { FindDoubles(); }

void frmDoubles::btKill_Click() {
  if (busy_ || tvMain.Nodes().Count() == 0) return;
  std::int32_t count = 0;
  // Kept wide: files of several gigabytes add up past the 32 bits of a signed total.
  std::int64_t total = 0;
  int nodes = tvMain.Nodes().Count();
  for (int i = 1; i <= nodes; ++i) {
    ui::Node* node = tvMain.Nodes().Item(i);
    if (node == nullptr || !node->Checked()) continue;
    Text path = node->GetText();
    if (!StillFound(*node)) continue;
    std::int64_t size = win::GetFileLength(path).value_or(0);
    DeleteToRecycleBin(path);
    if (StillFound(*node)) continue;
    node->SetText(kDeletedMark + path);
    total += size;
    ++count;
  }
  SetCaption(WindowCaption() + u" - " + vb::Str(count) + u" удалено. Их размер" + vb::Str(total / 1024) + u" Kb");
}

void frmDoubles::btSources_Click() { frmSources().Show(ui::vbModeless, this); }

void frmDoubles::cbPattern_KeyDown(int& keyCode, int shift) {
  if (keyCode == ui::vbKeyReturn) {
    keyCode = 0;
    FindDoubles();
  } else if (keyCode == ui::vbKeyDelete && shift == ui::vbCtrlMask) {
    Text text = cbPattern.GetText();
    for (int i = 0; i < cbPattern.ListCount(); ++i) {
      if (cbPattern.List(i) != text) continue;
      DeleteRegValue(0, DoublesPatternListKey, text);
      cbPattern.RemoveItem(i);
      break;
    }
    keyCode = 0;
  }
}

void frmDoubles::Form_Load() {
  SetCaption(WindowCaption());
  LoadListFromRegistry(cbPattern, win::HKEY_LOCAL_MACHINE, DoublesPatternListKey);
  SetVisible(true);
  if (StartPath.empty()) btFind.SetEnabled(false);
}

void frmDoubles::FindDoubles() {
  // The search keeps its progress node first and the tree whole until it ends.
  if (busy_) return;
  BusyScope busy(busy_);
  SaveListToRegistry(cbPattern, win::HKEY_LOCAL_MACHINE, DoublesPatternListKey);
  ui::Nodes& nodes = tvMain.Nodes();
  nodes.Clear();
  found_.clear();
  nodes.Add(u"Load", kLoadingText);

  std::vector<Text> files;
  // Each file's length as the walk saw it.
  std::vector<std::int64_t> lengths;
  FindFilesWithLengths(StartPath, cbPattern.GetText(), files, lengths);
  // The list as it stood at the start: the source window may replace it meanwhile.
  const std::vector<Text> sources = SourceFolders;
  for (const Text& source : sources) {
    Text folder = source;
    FindFilesWithLengths(folder, cbPattern.GetText(), files, lengths);
  }
  if (files.empty()) return;

  // Files of different lengths are never copies of each other, so a file whose length
  // no other file shares is not read. The group is decided by what was read: a file
  // that changed meanwhile is grouped by its length then.
  CompleteLengths(files, lengths);
  FingerprintAhead fingerprints(files, kFingerprintBlock, FingerprintAhead::DefaultWorkers(), SharedLengths(lengths));
  DuplicateGrouper grouper(files, [&fingerprints](std::size_t i) { return fingerprints.Identity(i); });
  const std::int64_t last = static_cast<std::int64_t>(files.size()) - 1;
  for (std::int64_t i = 0; i <= last; ++i) {
    const std::size_t position = static_cast<std::size_t>(i);
    if (i % 50 == 0) {
      if (last > 0) {
        double percent = static_cast<double>(i) / static_cast<double>(last) * 100.0;
        if (ui::Node* progress = nodes.Item(1))
          progress->SetText(u"Обработка ..." + vb::Str(static_cast<std::int64_t>(std::trunc(percent))) + u" %");
      }
      ui::DoEvents();
    }
    // Whose content is unknown has no place in a group: it would join the empty files.
    if (!fingerprints.Known(position)) continue;
    GroupStep step = grouper.Add(position, fingerprints.Length(position), fingerprints.Checksum(position));
    if (step.kind != GroupStep::Copy) continue;
    const Text& key = step.key;
    ui::Node* group = step.newGroup ? nodes.Add(key, files[step.groupPosition]) : nodes.Item(key);
    if (group == nullptr) continue;
    if (step.newGroup) {
      group->SetExpanded(true);
      if (auto id = fingerprints.Identity(step.groupPosition)) found_[key] = *id;
    }
    Text copyKey = CopyKey(key, i);
    if (ui::Node* copy = nodes.Add(group, ui::tvwChild, copyKey, files[position])) {
      copy->SetChecked(true);
      if (auto id = fingerprints.Identity(position)) found_[copyKey] = *id;
    }
  }
  nodes.Remove(1);
}

void frmDoubles::Form_QueryUnload(int&, int) { QuitProgram(); }

void frmDoubles::mnReSel_Click() {
  if (busy_) return;
  BusyScope busy(busy_);
  int count = tvMain.Nodes().Count();
  for (int i = 1; i <= count; ++i) {
    if (ui::Node* node = tvMain.Nodes().Item(i)) node->SetChecked(!node->Checked());
    if (i % 64 == 0) ui::DoEvents();
  }
}

void frmDoubles::mnSelByMask_Click(int index) {
  if (busy_) return;
  BusyScope busy(busy_);
  ui::Node* selected = tvMain.SelectedItem();
  Text defaultText = selected ? selected->GetText() : Text();
  Text prompt = u"Введите маску для " + Text(index == 0 ? u"выделения..." : u"снятия выделения");
  Text answer = AskInput(prompt, defaultText);
  Text pattern = u"*" + answer + u"*";
  bool value = index == 0;
  int count = tvMain.Nodes().Count();
  for (int i = 1; i <= count; ++i) {
    ui::Node* node = tvMain.Nodes().Item(i);
    if (node && MatchesWildcard(node->GetText(), pattern)) node->SetChecked(value);
    if (i % 64 == 0) ui::DoEvents();
  }
}

void frmDoubles::mnUnselect_Click() {
  if (busy_) return;
  for (const auto& node : tvMain.Nodes()) node->SetChecked(false);
}

void frmDoubles::tvMain_KeyDown(int& keyCode, int) {
  if (keyCode != ui::vbKeyDelete || busy_) return;
  ui::Node* node = tvMain.SelectedItem();
  if (node == nullptr) return;
  Text path = node->GetText();
  if (!StillFound(*node)) return;
  DeleteToRecycleBin(path);
  if (!StillFound(*node)) node->SetText(kDeletedMark + path);
}

bool frmDoubles::StillFound(const ui::Node& node) const {
  auto it = found_.find(node.Key());
  if (it == found_.end()) return false;
  std::optional<FileIdentity> now = GetFileIdentity(node.GetText());
  return now && *now == it->second;
}

void frmDoubles::tvMain_MouseUp(int button, int shift, float, float) {
  ui::Node* node = tvMain.SelectedItem();
  if (shift == ui::vbShiftMask) {
    if (node == nullptr) return;
    Text path = node->GetText();
    if (button == ui::vbLeftButton) RunFile(path);
    else if (button == ui::vbRightButton) vb::Shell(u"Explorer " + FolderOf(path), vb::vbNormalFocus);
    tvMain.SetToolTipText(vb::Str(static_cast<std::int64_t>(FullFileCRC(path))));
  } else if (button == ui::vbRightButton) {
    PopupMenu(mnMain);
  }
}
