// The simple controls: labels, text boxes, buttons, check boxes, list and combo
// boxes, frames, lines, pictures, timers, menus, status and progress bars, up-downs.
#include <algorithm>

#include "platform/ui/backend.h"

namespace ui {

// ---------------------------------------------------------------- Control
Control::Control(Form& form, std::string name, int index) : form_(&form), name_(std::move(name)), index_(index) {
  form.Register(this);
}

Control::~Control() { form_->Unregister(this); }

std::string Control::FullName() const {
  if (index_ < 0) return name_;
  return name_ + "(" + std::to_string(index_) + ")";
}

void Control::Changed() {
  if (form_->Loaded() && TK().backend) TK().backend->Changed(*form_);
}

void Control::SetLeft(int twips) {
  left_ = twips;
  Changed();
}
void Control::SetTop(int twips) {
  top_ = twips;
  Changed();
}
bool Control::SetWidth(int twips) {
  if (twips < 0) return false;
  width_ = twips;
  Changed();
  return true;
}
bool Control::SetHeight(int twips) {
  if (twips < 0) return false;
  height_ = twips;
  Changed();
  return true;
}
bool Control::Move(int left, int top, int width, int height) {
  if (width < 0 || height < 0) return false;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
  return true;
}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  if (!visible && form_->focus_ == this) form_->focus_ = nullptr;
  Changed();
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled && form_->focus_ == this) form_->focus_ = nullptr;
  Changed();
}

bool Control::SetFocus() {
  if (!form_->Loaded() || !form_->Visible() || !visible_ || !enabled_ || !CanTakeFocus()) return false;
  if (form_->focus_ == this) return true;
  Control* old = form_->focus_;
  form_->focus_ = this;
  // The backend's window moves its focus too.
  Changed();
  if (old && old->OnLostFocus) old->OnLostFocus();
  if (OnGotFocus) OnGotFocus();
  return true;
}

bool Control::HasFocus() const { return form_->focus_ == this; }

void Control::Refresh() {
  if (form_->Loaded() && TK().backend) TK().backend->Changed(*form_);
}

void Control::WriteState(StateWriter& out) const {
  out.Field("kind", Text(cp::Ascii(Kind())));
  out.Flag("visible", visible_);
  out.Flag("enabled", enabled_);
  out.Field("left", left_);
  out.Field("top", top_);
  out.Field("width", width_);
  out.Field("height", height_);
  if (!toolTip_.empty()) out.Field("tooltip", toolTip_);
  if (container_) out.Field("container", cp::FromUtf8(container_->FullName()));
}

void Control::UserClick() {
  if (CanTakeFocus()) SetFocus();
  if (OnClick) OnClick();
}

void Control::UserDblClick() {
  if (OnDblClick) OnDblClick();
}

// ---------------------------------------------------------------- Label
Label::Label(Form& form, std::string name, int index) : Control(form, std::move(name), index) {}
void Label::SetCaption(const Text& caption) {
  caption_ = caption;
  Changed();
}
void Label::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", caption_);
  out.Field("color", look().foreColor);
}

// ---------------------------------------------------------------- TextBox
TextBox::TextBox(Form& form, std::string name, int index) : Control(form, std::move(name), index) {
  SetTabStop(true);
  // What the user types into lies on the window colour, as in a list.
  look().backColor = vbWindowBackground;
}
void TextBox::SetText(const Text& text) {
  if (text == text_) return;
  text_ = text;
  selStart_ = 0;
  selLength_ = 0;
  Changed();
  if (OnChange) OnChange();
}
bool TextBox::UserType(const Text& text) {
  if (locked_) return false;
  SetFocus();
  SetText(text);
  return true;
}
void TextBox::SetSelStart(int position) {
  int len = static_cast<int>(text_.size());
  selStart_ = std::clamp(position, 0, len);
  selLength_ = 0;
}
void TextBox::SetSelLength(int length) {
  int len = static_cast<int>(text_.size());
  selLength_ = std::clamp(length, 0, len - selStart_);
}
Text TextBox::SelText() const { return text_.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_)); }
void TextBox::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", text_);
  out.Field("selStart", selStart_);
  out.Field("selLength", selLength_);
  out.Flag("locked", locked_);
}

// ---------------------------------------------------------------- CommandButton
CommandButton::CommandButton(Form& form, std::string name, int index) : Control(form, std::move(name), index) {
  SetTabStop(true);
}
void CommandButton::SetCaption(const Text& caption) {
  caption_ = caption;
  Changed();
}
void CommandButton::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", caption_);
}

// ---------------------------------------------------------------- CheckBox
CheckBox::CheckBox(Form& form, std::string name, int index) : Control(form, std::move(name), index) {
  SetTabStop(true);
}
void CheckBox::SetCaption(const Text& caption) {
  caption_ = caption;
  Changed();
}
void CheckBox::SetValue(int value) {
  if (value < vbUnchecked || value > vbGrayed || value == value_) return;
  value_ = value;
  Changed();
  if (OnClick) OnClick();
}
void CheckBox::UserClick() {
  SetFocus();
  SetValue(value_ == vbChecked ? vbUnchecked : vbChecked);
}
void CheckBox::UserSetChecked(bool checked) {
  SetFocus();
  SetValue(checked ? vbChecked : vbUnchecked);
}
void CheckBox::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", caption_);
  out.Field("value", value_);
}

// ---------------------------------------------------------------- ListBase
ListBase::ListBase(Form& form, std::string name, int index) : Control(form, std::move(name), index) {
  SetTabStop(true);
  look().backColor = vbWindowBackground;
}
Text ListBase::List(int index) const {
  if (index < 0 || index >= ListCount()) return Text();
  return items_[static_cast<std::size_t>(index)];
}
bool ListBase::SetList(int index, const Text& item) {
  if (index < 0 || index >= ListCount()) return false;
  items_[static_cast<std::size_t>(index)] = item;
  Changed();
  return true;
}
void ListBase::AddItem(const Text& item) { AddItem(item, ListCount()); }
bool ListBase::AddItem(const Text& item, int index) {
  if (index < 0 || index > ListCount()) return false;
  items_.insert(items_.begin() + index, item);
  if (listIndex_ >= index) ++listIndex_;
  newIndex_ = index;
  ItemInserted(index);
  Changed();
  return true;
}
bool ListBase::RemoveItem(int index) {
  if (index < 0 || index >= ListCount()) return false;
  items_.erase(items_.begin() + index);
  if (listIndex_ == index)
    listIndex_ = -1;
  else if (listIndex_ > index)
    --listIndex_;
  ItemRemoved(index);
  Changed();
  return true;
}
void ListBase::Clear() {
  items_.clear();
  listIndex_ = -1;
  newIndex_ = -1;
  ItemsCleared();
  Changed();
}
bool ListBase::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) return false;
  bool changed = index != listIndex_;
  listIndex_ = index;
  IndexChanged();
  Changed();
  if (changed && OnClick) OnClick();
  return true;
}
void ListBase::ItemInserted(int) {}
void ListBase::ItemRemoved(int) {}
void ListBase::ItemsCleared() {}
void ListBase::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", GetText());
  out.Texts("items", items_);
  out.Field("index", listIndex_);
}

// ---------------------------------------------------------------- ComboBox
ComboBox::ComboBox(Form& form, std::string name, int index) : ListBase(form, std::move(name), index) {}
void ComboBox::SetText(const Text& text) {
  if (text == text_) return;
  text_ = text;
  selStart_ = 0;
  selLength_ = 0;
  Changed();
  if (OnChange) OnChange();
}
bool ComboBox::UserType(const Text& text) {
  if (locked_ || style_ == vbComboDropdownList) return false;
  SetFocus();
  SetText(text);
  return true;
}
void ComboBox::UserItemClick(int index) {
  SetFocus();
  SetListIndex(index);
}
void ComboBox::SetSelStart(int position) {
  selStart_ = std::clamp(position, 0, static_cast<int>(text_.size()));
  selLength_ = 0;
}
void ComboBox::SetSelLength(int length) {
  selLength_ = std::clamp(length, 0, static_cast<int>(text_.size()) - selStart_);
}
void ComboBox::IndexChanged() {
  if (listIndex_ >= 0) text_ = items_[static_cast<std::size_t>(listIndex_)];
}
void ComboBox::WriteState(StateWriter& out) const {
  ListBase::WriteState(out);
  out.Flag("locked", locked_);
}

// ---------------------------------------------------------------- ListBox
ListBox::ListBox(Form& form, std::string name, int index) : ListBase(form, std::move(name), index) {}
Text ListBox::GetText() const { return List(listIndex_); }
bool ListBox::Selected(int index) const {
  if (index < 0 || index >= ListCount()) return false;
  return style_ == vbListBoxCheckbox ? checked_[static_cast<std::size_t>(index)] != 0
                                     : selected_[static_cast<std::size_t>(index)] != 0;
}
void ListBox::UserItemClick(int index, int shift) {
  SetFocus();
  bool multi = multiSelect_ != vbMultiSelectNone;
  if (style_ != vbListBoxCheckbox) {
    if (multi && (shift & vbCtrlMask)) {
      SetSelected(index, !Selected(index));
    } else {
      int from = multi && (shift & vbShiftMask) && ListIndex() >= 0 ? ListIndex() : index;
      int a = std::min(from, index), b = std::max(from, index);
      for (int k = 0; k < ListCount(); ++k)
        if ((k < a || k > b) && Selected(k)) SetSelected(k, false);
      for (int k = a; k <= b; ++k) SetSelected(k, true);
    }
  }
  SetListIndex(index);
}
bool ListBox::UserItemCheck(int index, bool checked) {
  if (style_ != vbListBoxCheckbox) return false;
  SetSelected(index, checked);
  return true;
}
bool ListBox::SetSelected(int index, bool selected) {
  if (index < 0 || index >= ListCount()) return false;
  auto i = static_cast<std::size_t>(index);
  if (style_ == vbListBoxCheckbox) {
    bool changed = (checked_[i] != 0) != selected;
    checked_[i] = selected;
    Changed();
    if (changed && OnItemCheck) OnItemCheck(index);
    return true;
  }
  if (multiSelect_ == vbMultiSelectNone) {
    // One highlight at most, and it is the current item.
    std::fill(selected_.begin(), selected_.end(), 0);
    if (selected) {
      selected_[i] = 1;
      SetListIndex(index);
    } else if (listIndex_ == index) {
      SetListIndex(-1);
    }
  } else {
    selected_[i] = selected;
  }
  Changed();
  return true;
}
int ListBox::SelCount() const {
  const auto& v = style_ == vbListBoxCheckbox ? checked_ : selected_;
  return static_cast<int>(std::count(v.begin(), v.end(), 1));
}
void ListBox::IndexChanged() {
  if (style_ == vbListBoxStandard && multiSelect_ == vbMultiSelectNone) {
    std::fill(selected_.begin(), selected_.end(), 0);
    if (listIndex_ >= 0) selected_[static_cast<std::size_t>(listIndex_)] = 1;
  }
}
void ListBox::ItemInserted(int index) {
  selected_.insert(selected_.begin() + index, 0);
  checked_.insert(checked_.begin() + index, 0);
}
void ListBox::ItemRemoved(int index) {
  selected_.erase(selected_.begin() + index);
  checked_.erase(checked_.begin() + index);
}
void ListBox::ItemsCleared() {
  selected_.clear();
  checked_.clear();
  topIndex_ = 0;
}
void ListBox::WriteState(StateWriter& out) const {
  ListBase::WriteState(out);
  std::vector<std::int64_t> sel, chk;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (selected_[i]) sel.push_back(static_cast<std::int64_t>(i));
    if (checked_[i]) chk.push_back(static_cast<std::int64_t>(i));
  }
  out.Numbers("selected", sel);
  if (style_ == vbListBoxCheckbox) out.Numbers("checked", chk);
}

// ---------------------------------------------------------------- Frame, Line, PictureBox
Frame::Frame(Form& form, std::string name, int index) : Control(form, std::move(name), index) {}
void Frame::SetCaption(const Text& caption) {
  caption_ = caption;
  Changed();
}
void Frame::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", caption_);
}

Line::Line(Form& form, std::string name, int index) : Control(form, std::move(name), index) {}
void Line::SetPoints(int x1, int y1, int x2, int y2) {
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  Changed();
}
void Line::WriteState(StateWriter& out) const {
  out.Field("kind", Text(u"line"));
  out.Field("text", Text());
  out.Flag("visible", Visible());
  out.Flag("enabled", Enabled());
  out.Numbers("points", {x1_, y1_, x2_, y2_});
  out.Field("color", look().foreColor);
}

PictureBox::PictureBox(Form& form, std::string name, int index) : Control(form, std::move(name), index) {}
void PictureBox::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", look().picture);
}

// ---------------------------------------------------------------- Timer
Timer::Timer(Form& form, std::string name, int index) : Control(form, std::move(name), index) {
  TK().timers.push_back(this);
}
Timer::~Timer() {
  auto& t = TK().timers;
  t.erase(std::remove(t.begin(), t.end(), this), t.end());
  RecountTimers();
}
bool Timer::Running() const { return Enabled() && interval_ > 0 && Parent().Loaded(); }
void Timer::SetInterval(int ms) {
  if (ms < 0) return;
  interval_ = ms;
  due_ = Now() + static_cast<std::uint32_t>(ms);
  RecountTimers();
}
void Timer::SetEnabled(bool enabled) {
  Control::SetEnabled(enabled);
  due_ = Now() + static_cast<std::uint32_t>(interval_);
  RecountTimers();
}
void Timer::WriteState(StateWriter& out) const {
  out.Field("kind", Text(u"timer"));
  out.Field("text", Text());
  out.Flag("visible", false);  // a timer is never seen
  out.Flag("enabled", Enabled());
  out.Field("interval", interval_);
}

// ---------------------------------------------------------------- Menu
Menu::Menu(Form& form, std::string name, int index) : Control(form, std::move(name), index) {}
void Menu::AddItem(Menu& item) { children_.push_back(&item); }
void Menu::WriteState(StateWriter& out) const {
  out.Field("kind", Text(u"menu"));
  out.Field("text", caption_);
  out.Flag("visible", Visible());
  out.Flag("enabled", Enabled());
  out.Flag("checked", checked_);
}

// ---------------------------------------------------------------- StatusBar, ProgressBar, UpDown
StatusBar::StatusBar(Form& form, std::string name, int index) : Control(form, std::move(name), index) {}
void StatusBar::SetSimpleText(const Text& text) {
  simpleText_ = text;
  Changed();
}
void StatusBar::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", simpleText_);
}

ProgressBar::ProgressBar(Form& form, std::string name, int index) : Control(form, std::move(name), index) {}
bool ProgressBar::SetMin(int min) {
  if (min >= max_) return false;
  min_ = min;
  if (value_ < min_) value_ = min_;
  Changed();
  return true;
}
bool ProgressBar::SetMax(int max) {
  if (max <= min_) return false;
  max_ = max;
  if (value_ > max_) value_ = max_;
  Changed();
  return true;
}
bool ProgressBar::SetValue(int value) {
  if (value < min_ || value > max_) return false;
  value_ = value;
  Changed();
  return true;
}
void ProgressBar::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", Text());
  out.Field("value", value_);
  out.Field("min", min_);
  out.Field("max", max_);
}

UpDown::UpDown(Form& form, std::string name, int index) : Control(form, std::move(name), index) {}
void UpDown::SetValue(int value) {
  value = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  if (value == value_) return;
  value_ = value;
  Changed();
  if (OnChange) OnChange();
}
void UpDown::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  value_ = std::clamp(value_, std::min(min_, max_), std::max(min_, max_));
}
void UpDown::UserArrow(bool up) {
  SetValue(value_ + (up ? increment_ : -increment_));
  if (up) {
    if (OnUpClick) OnUpClick();
  } else if (OnDownClick) {
    OnDownClick();
  }
}
void UpDown::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", Text());
  out.Field("value", value_);
  out.Field("min", min_);
  out.Field("max", max_);
}

}  // namespace ui
