// Forms: loading, showing (modeless or modal), hiding and unloading, geometry in
// twips, drawing, key and mouse input, and the window effects' state.
#include <algorithm>

#include "platform/ui/backend.h"

namespace ui {

namespace {

// Border and title bar, twips: total width and total height they add.
void BorderExtent(int style, int& dx, int& dy) {
  switch (style) {
    case vbBSNone: dx = 0; dy = 0; break;
    case vbFixedSingle:
    case vbFixedDialog: dx = 90; dy = 90 + 330; break;
    case vbFixedToolWindow: dx = 90; dy = 90 + 255; break;
    case vbSizableToolWindow: dx = 120; dy = 120 + 255; break;
    default: dx = 120; dy = 120 + 330; break;
  }
}

}  // namespace

Form::Form(std::string name, Text designCaption) : name_(std::move(name)), caption_(std::move(designCaption)) {
  TK().forms.push_back(this);
  SetClientSize(4800, 3600);
}

Form::~Form() {
  auto& t = TK();
  t.forms.erase(std::remove(t.forms.begin(), t.forms.end(), this), t.forms.end());
  t.loaded.erase(std::remove(t.loaded.begin(), t.loaded.end(), this), t.loaded.end());
}

void Form::Register(Control* control) { controls_.push_back(control); }
void Form::Unregister(Control* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  if (focus_ == control) focus_ = nullptr;
}

Control* Form::FindControl(const std::string& name, int index) const {
  for (Control* c : controls_)
    if (c->Name() == name && c->Index() == index) return c;
  return nullptr;
}

bool Form::Load() {
  if (loaded_) return true;
  Toolkit& t = TK();
  loaded_ = true;
  loading_ = true;
  renew_ = false;
  hwnd_ = t.nextHandle;
  t.nextHandle += 4;
  t.loaded.push_back(this);
  for (Timer* timer : t.timers)
    if (&timer->Parent() == this) timer->due_ = Now() + static_cast<std::uint32_t>(timer->interval_);
  RecountTimers();
  if (t.backend) t.backend->FormLoaded(*this);
  Form_Load();
  loading_ = false;
  return loaded_;
}

void Form::PlaceForShowing() {
  int sw = Screen::Width(), sh = Screen::Height();
  switch (startUpPosition_) {
    case vbStartUpOwner:
      if (owner_ && owner_->Loaded()) {
        left_ = owner_->left_ + (owner_->width_ - width_) / 2;
        top_ = owner_->top_ + (owner_->height_ - height_) / 2;
        break;
      }
      [[fallthrough]];
    case vbStartUpScreen:
      left_ = (sw - width_) / 2;
      top_ = (sh - height_) / 2;
      break;
    case vbStartUpWindowsDefault:
      left_ = 1200;
      top_ = 1200;
      break;
    default: break;
  }
}

void Form::Show(int modal, Form* owner) {
  if (!Load() || !loaded_) return;
  if (owner) owner_ = owner;
  if (!visible_) {
    if (!shownOnce_) PlaceForShowing();
    visible_ = true;
    TK().foreground = hwnd_;
    if (TK().backend) TK().backend->FormShown(*this);
    if (!shownOnce_) {
      shownOnce_ = true;
      Form_Resize();
      if (!loaded_) return;
    }
    Form_Activate();
    if (!loaded_) return;
    if (!focus_) {
      Control* best = nullptr;
      for (Control* c : controls_)
        if (c->CanTakeFocus() && c->Visible() && c->Enabled() && (!best || c->TabIndex() < best->TabIndex())) best = c;
      if (best) best->SetFocus();
    }
  }
  if (modal == vbModal && !modal_) {
    modal_ = true;
    RunLoopWhile([this] { return loaded_ && visible_; });
    modal_ = false;
  }
}

void Form::Hide() {
  if (!visible_) return;
  visible_ = false;
  if (TK().backend) TK().backend->FormHidden(*this);
}

void Form::SetVisible(bool visible) {
  if (visible)
    Show(vbModeless);
  else
    Hide();
}

void Form::FinishUnload() {
  Toolkit& t = TK();
  bool wasVisible = visible_;
  visible_ = false;
  loaded_ = false;
  modal_ = false;
  focus_ = nullptr;
  renew_ = true;
  t.loaded.erase(std::remove(t.loaded.begin(), t.loaded.end(), this), t.loaded.end());
  RecountTimers();
  if (wasVisible && t.backend) t.backend->FormHidden(*this);
  if (t.backend) t.backend->FormUnloaded(*this);
  if (t.foreground == hwnd_) t.foreground = t.loaded.empty() ? 0 : t.loaded.back()->hwnd_;
  hwnd_ = 0;
}

bool Form::Unload() {
  if (!loaded_) return true;
  int cancel = 0;
  Form_QueryUnload(cancel, vbFormCode);
  if (cancel || !loaded_) return !loaded_;
  Form_Unload(cancel);
  if (cancel || !loaded_) return !loaded_;
  FinishUnload();
  return true;
}

bool Form::UserClose() {
  if (!loaded_) return true;
  int cancel = 0;
  Form_QueryUnload(cancel, vbFormControlMenu);
  if (cancel || !loaded_) return !loaded_;
  Form_Unload(cancel);
  if (cancel || !loaded_) return !loaded_;
  FinishUnload();
  return true;
}

void Form::Refresh() {
  if (loaded_ && TK().backend) TK().backend->Changed(*this);
}

void Form::SetCaption(const Text& caption) {
  caption_ = caption;
  Refresh();
}

void Form::Resized() {
  Refresh();
  if (loaded_ && shownOnce_) Form_Resize();
}

void Form::SetLeft(int twips) {
  left_ = twips;
  Refresh();
}
void Form::SetTop(int twips) {
  top_ = twips;
  Refresh();
}
bool Form::SetWidth(int twips) {
  if (twips < 0) return false;
  bool changed = twips != width_;
  width_ = twips;
  if (changed) Resized();
  return true;
}
bool Form::SetHeight(int twips) {
  if (twips < 0) return false;
  bool changed = twips != height_;
  height_ = twips;
  if (changed) Resized();
  return true;
}
bool Form::Move(int left, int top, int width, int height) {
  if (width < 0 || height < 0) return false;
  left_ = left;
  top_ = top;
  bool changed = width != width_ || height != height_;
  width_ = width;
  height_ = height;
  if (changed)
    Resized();
  else
    Refresh();
  return true;
}

int Form::ScaleWidth() const {
  int dx, dy;
  BorderExtent(borderStyle_, dx, dy);
  return std::max(0, width_ - dx);
}
int Form::ScaleHeight() const {
  int dx, dy;
  BorderExtent(borderStyle_, dx, dy);
  return std::max(0, height_ - dy);
}
void Form::SetClientSize(int width, int height) {
  int dx, dy;
  BorderExtent(borderStyle_, dx, dy);
  bool changed = width + dx != width_ || height + dy != height_;
  width_ = width + dx;
  height_ = height + dy;
  if (changed) Resized();
}
void Form::SetBorderStyle(int style) {
  int w = ScaleWidth(), h = ScaleHeight();
  borderStyle_ = style;
  SetClientSize(w, h);
}

void Form::DrawLine(int x1, int y1, int x2, int y2, Color color) {
  auto same = [&](const DrawnLine& l) { return l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2; };
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(), same), lines_.end());
  lines_.push_back({x1, y1, x2, y2, color});
  Refresh();
}
void Form::Cls() {
  lines_.clear();
  Refresh();
}

void Form::PopupMenu(Menu& menu) {
  if (loaded_ && TK().backend) TK().backend->Popup(*this, menu);
}

int Form::UserKey(Control* target, int action, int code, int shift) {
  if (!loaded_ || !enabled_) return code;
  // Typing into a named control means it has the focus.
  if (target && target->CanTakeFocus()) target->SetFocus();
  if (!target) target = focus_;
  bool toForm = !target || keyPreview_;
  int value = code;
  if (toForm) {
    if (action == 0) Form_KeyDown(value, shift);
    else if (action == 1) Form_KeyUp(value, shift);
    else Form_KeyPress(value);
    if (!target || value == 0 || !loaded_) return value;
  }
  if (!target->Enabled() || !target->Visible()) return value;
  if (action == 0) {
    if (target->OnKeyDown) target->OnKeyDown(value, shift);
  } else if (action == 1) {
    if (target->OnKeyUp) target->OnKeyUp(value, shift);
  } else if (target->OnKeyPress) {
    target->OnKeyPress(value);
  }
  return value;
}

void Form::UserMouse(Control* target, bool down, int button, int shift) {
  if (!loaded_ || !enabled_) return;
  if (!target) {
    if (down) Form_MouseDown(button, shift, 0, 0);
    else Form_MouseUp(button, shift, 0, 0);
    return;
  }
  if (!target->Enabled() || !target->Visible()) return;
  if (down) {
    if (target->CanTakeFocus()) target->SetFocus();
    if (target->OnMouseDown) target->OnMouseDown(button, shift, 0, 0);
  } else if (target->OnMouseUp) {
    target->OnMouseUp(button, shift, 0, 0);
  }
}

void Form::WriteState(StateWriter& out) const {
  out.Field("name", cp::FromUtf8(name_));
  out.Field("caption", caption_);
  out.Flag("visible", visible_);
  out.Flag("enabled", enabled_);
  out.Flag("modal", modal_);
  out.Field("left", left_);
  out.Field("top", top_);
  out.Field("width", width_);
  out.Field("height", height_);
  out.Field("scaleWidth", ScaleWidth());
  out.Field("scaleHeight", ScaleHeight());
  out.Field("borderStyle", borderStyle_);
  out.Field("alpha", alpha_);
  out.Flag("layered", layered_);
  out.Flag("topmost", topMost_);
  if (region_)
    out.Numbers("region", {region_->x1, region_->y1, region_->x2, region_->y2, region_->ellipseWidth,
                           region_->ellipseHeight});
  out.Field("focus", focus_ ? cp::FromUtf8(focus_->FullName()) : Text());
  out.BeginList("lines");
  for (const auto& l : lines_) {
    out.BeginObject();
    out.Numbers("points", {l.x1, l.y1, l.x2, l.y2});
    out.Field("color", l.color);
    out.EndObject();
  }
  out.EndList();
}

// ---------------------------------------------------------------- instances
void RetireForm(Form* form) { TK().retired.push_back(form); }

Form* FindLoadedForm(const std::string& name) {
  for (Form* f : TK().loaded)
    if (f->Name() == name) return f;
  return nullptr;
}

Form* FormFromHandle(WindowHandle handle) {
  if (handle == 0) return nullptr;
  for (Form* f : TK().loaded)
    if (f->hWnd() == handle) return f;
  return nullptr;
}

}  // namespace ui
