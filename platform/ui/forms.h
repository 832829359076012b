// The forms runtime: forms with the intrinsic controls (labels, text boxes, buttons,
// check boxes, list and combo boxes, frames, lines, pictures, timers, menus), the
// constants the windows use and DoEvents. Geometry is in twips; a form is used
// through one default instance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text.h"
namespace ui {

// Dispatches every pending message of the thread (input, paint, timers), so any
// handler of any window may run here. Cheap when nothing is pending.
void DoEvents();

// What a list box or combo box offers to code that fills or saves it: its text,
// its items counted from 0, and adding an item at the end.
class ListControl {
 public:
  virtual ~ListControl() = default;
  virtual Text GetText() const = 0;
  virtual int ListCount() const = 0;
  virtual Text List(int index) const = 0;
  virtual void AddItem(const Text& item) = 0;
};

// ---------------------------------------------------------------- constants
// Colours are RGB numbers as the toolkit writes them (red + green*256 + blue*65536);
// system colours have the high bit set and name a colour of the desktop scheme.
using Color = std::int32_t;
constexpr Color RGB(int red, int green, int blue) { return red + green * 256 + blue * 65536; }
inline constexpr Color vbBlack = 0;
inline constexpr Color vbRed = 255;
inline constexpr Color vbGreen = 32768;  // red 0, green 128, blue 0
inline constexpr Color vbWhite = 0xFFFFFF;
inline constexpr Color vbApplicationWorkspace = static_cast<Color>(0x8000000C);
inline constexpr Color vbButtonFace = static_cast<Color>(0x8000000F);
inline constexpr Color vbWindowBackground = static_cast<Color>(0x80000005);
inline constexpr Color vbWindowText = static_cast<Color>(0x80000008);

// Shift state bits and mouse buttons.
inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;
inline constexpr int vbLeftButton = 1;
inline constexpr int vbRightButton = 2;
inline constexpr int vbMiddleButton = 4;

// Key codes used by the windows.
inline constexpr int vbKeyReturn = 13;
inline constexpr int vbKeyEscape = 27;
inline constexpr int vbKeyDelete = 46;
inline constexpr int vbKeyA = 65;

// Message box styles and answers.
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbAbortRetryIgnore = 2;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbRetryCancel = 5;
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
inline constexpr int vbDefaultButton1 = 0;
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbAbort = 3;
inline constexpr int vbRetry = 4;
inline constexpr int vbIgnore = 5;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// Show modes.
inline constexpr int vbModeless = 0;
inline constexpr int vbModal = 1;

// Why a form is being unloaded (Form_QueryUnload).
inline constexpr int vbFormControlMenu = 0;  // the title bar's close button
inline constexpr int vbFormCode = 1;         // Unload from the program
inline constexpr int vbAppWindows = 2;
inline constexpr int vbAppTaskManager = 3;

// Form border styles.
inline constexpr int vbBSNone = 0;
inline constexpr int vbFixedSingle = 1;
inline constexpr int vbSizable = 2;
inline constexpr int vbFixedDialog = 3;
inline constexpr int vbFixedToolWindow = 4;
inline constexpr int vbSizableToolWindow = 5;

// Form start-up positions.
inline constexpr int vbStartUpManual = 0;
inline constexpr int vbStartUpOwner = 1;
inline constexpr int vbStartUpScreen = 2;
inline constexpr int vbStartUpWindowsDefault = 3;


// List box styles and multi-selection.
inline constexpr int vbListBoxStandard = 0;
inline constexpr int vbListBoxCheckbox = 1;
inline constexpr int vbMultiSelectNone = 0;
inline constexpr int vbMultiSelectSimple = 1;
inline constexpr int vbMultiSelectExtended = 2;

// Combo box styles.
inline constexpr int vbComboDropdown = 0;  // editable text with a list
inline constexpr int vbComboSimple = 1;
inline constexpr int vbComboDropdownList = 2;

// Check box values.
inline constexpr int vbUnchecked = 0;
inline constexpr int vbChecked = 1;
inline constexpr int vbGrayed = 2;

// Alignment of labels and text boxes.
inline constexpr int vbLeftJustify = 0;
inline constexpr int vbRightJustify = 1;
inline constexpr int vbCenter = 2;

using WindowHandle = std::intptr_t;

class Form;
class Menu;

// Appearance the backends draw and the dump shows; setting it runs no handler.
struct Look {
  Color foreColor = vbWindowText;
  Color backColor = vbButtonFace;
  bool transparent = false;  // BackStyle 0
  int alignment = vbLeftJustify;
  int borderStyle = 1;  // control's own border: 0 none, 1 fixed single
  Text fontName = u"MS Sans Serif";
  double fontSize = 8.25;
  bool fontBold = false;
  int fontCharset = 204;  // Cyrillic
  int mousePointer = 0;   // 0 default, 10 up arrow, 4 icon, 99 custom
  Text picture;           // the picture a picture box shows: "folder", "plus", "tick"
};

// ---------------------------------------------------------------- controls
// Writes a control's state into a dump; implemented by the toolkit.
class StateWriter {
 public:
  virtual ~StateWriter() = default;
  virtual void Field(const char* name, const Text& value) = 0;
  virtual void Field(const char* name, std::int64_t value) = 0;
  virtual void Flag(const char* name, bool value) = 0;
  virtual void Texts(const char* name, const std::vector<Text>& values) = 0;
  virtual void Numbers(const char* name, const std::vector<std::int64_t>& values) = 0;
  // A list of objects: BeginList, then per element BeginObject ... EndObject, EndList.
  virtual void BeginList(const char* name) = 0;
  virtual void BeginObject() = 0;
  virtual void EndObject() = 0;
  virtual void EndList() = 0;
};

class Control {
 public:
  // Registers the control with its form; index >= 0 for an element of a control array.
  Control(Form& form, std::string name, int index = -1);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual const char* Kind() const = 0;
  const std::string& Name() const { return name_; }
  int Index() const { return index_; }
  std::string FullName() const;  // "frCRC(1)" for an array element
  Form& Parent() const { return *form_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int twips);
  void SetTop(int twips);
  // A negative width or height is refused: the control keeps its size, false.
  bool SetWidth(int twips);
  bool SetHeight(int twips);
  bool Move(int left, int top, int width, int height);
  bool Move(int left, int top) { return Move(left, top, width_, height_); }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  // For a timer: whether it runs.
  virtual void SetEnabled(bool enabled);
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int index) { tabIndex_ = index; }
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool stop) { tabStop_ = stop; }
  virtual bool CanTakeFocus() const { return tabStop_; }
  // Fails (false) when the form is not shown or the control is hidden or disabled.
  bool SetFocus();
  bool HasFocus() const;
  Text ToolTipText() const { return toolTip_; }
  void SetToolTipText(const Text& text) { toolTip_ = text; }
  // The frame holding the control (nullptr: the form itself); positions are relative to it.
  Control* Container() const { return container_; }
  void SetContainer(Control* frame) { container_ = frame; }
  void Refresh();
  Look& look() { return look_; }
  const Look& look() const { return look_; }

  // Events. Handlers are wired by the form's constructor.
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void()> OnGotFocus;
  std::function<void()> OnLostFocus;
  std::function<void(int& keyCode, int shift)> OnKeyDown;
  std::function<void(int& keyCode, int shift)> OnKeyUp;
  std::function<void(int& keyAscii)> OnKeyPress;
  std::function<void(int button, int shift, float x, float y)> OnMouseDown;
  std::function<void(int button, int shift, float x, float y)> OnMouseUp;

  // Toolkit side: the state for dumps, and user input from a backend.
  virtual void WriteState(StateWriter& out) const;
  virtual void UserClick();
  virtual void UserDblClick();

 protected:
  void Changed();  // tells the backend that the control needs drawing

 private:
  Form* form_;
  std::string name_;
  int index_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  int tabIndex_ = 0;
  bool tabStop_ = false;
  Text toolTip_;
  Control* container_ = nullptr;
  Look look_;
};

// Elements of a control array, reached by their index (which need not start at 0).
template <class T>
class ControlArray {
 public:
  ControlArray(Form& form, const std::string& name, std::vector<int> indexes) {
    for (int i : indexes) items_.emplace(i, std::make_unique<T>(form, name, i));
    indexes_ = std::move(indexes);
  }
  T& operator[](int index) { return *items_.at(index); }
  const T& operator[](int index) const { return *items_.at(index); }
  bool Has(int index) const { return items_.count(index) != 0; }
  const std::vector<int>& Indexes() const { return indexes_; }
  int LBound() const { return indexes_.empty() ? 0 : indexes_.front(); }
  int UBound() const { return indexes_.empty() ? -1 : indexes_.back(); }

 private:
  std::unordered_map<int, std::unique_ptr<T>> items_;
  std::vector<int> indexes_;
};

class Label : public Control {
 public:
  Label(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "label"; }
  Text Caption() const { return caption_; }
  void SetCaption(const Text& caption);
  void WriteState(StateWriter& out) const override;

 private:
  Text caption_;
};

class TextBox : public Control {
 public:
  TextBox(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "textbox"; }
  Text GetText() const { return text_; }
  // Runs OnChange when the text differs; the selection moves to the start.
  void SetText(const Text& text);
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  // Clamped to the text, as the control does it.
  void SetSelStart(int position);
  void SetSelLength(int length);
  Text SelText() const;
  bool Locked() const { return locked_; }
  void SetLocked(bool locked) { locked_ = locked; }
  bool CanTakeFocus() const override { return true; }
  std::function<void()> OnChange;
  void WriteState(StateWriter& out) const override;
  // The user types the text into it (it takes the focus); false, nothing changed,
  // when it is locked.
  bool UserType(const Text& text);

 private:
  Text text_;
  int selStart_ = 0;
  int selLength_ = 0;
  bool locked_ = false;
};

class CommandButton : public Control {
 public:
  CommandButton(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "button"; }
  Text Caption() const { return caption_; }
  void SetCaption(const Text& caption);
  bool CanTakeFocus() const override { return true; }
  void WriteState(StateWriter& out) const override;

 private:
  Text caption_;
};

class CheckBox : public Control {
 public:
  CheckBox(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "checkbox"; }
  Text Caption() const { return caption_; }
  void SetCaption(const Text& caption);
  int Value() const { return value_; }
  // A change of value runs OnClick, also when the program sets it.
  void SetValue(int value);
  bool Checked() const { return value_ == vbChecked; }
  bool CanTakeFocus() const override { return true; }
  void WriteState(StateWriter& out) const override;
  void UserClick() override;  // the user ticks or unticks it
  // The user sets the tick as given (it takes the focus).
  void UserSetChecked(bool checked);

 private:
  Text caption_;
  int value_ = vbUnchecked;
};

// Shared by list boxes and combo boxes: items counted from 0, the current index.
class ListBase : public Control, public ListControl {
 public:
  ListBase(Form& form, std::string name, int index);
  int ListCount() const override { return static_cast<int>(items_.size()); }
  Text List(int index) const override;  // empty text outside the list
  bool SetList(int index, const Text& item);
  void AddItem(const Text& item) override;
  // Inserts at index (0 to ListCount); false outside that range.
  bool AddItem(const Text& item, int index);
  bool RemoveItem(int index);
  void Clear();
  int ListIndex() const { return listIndex_; }
  // -1 clears the current item; an index outside the list is refused (false).
  // A change runs OnClick.
  bool SetListIndex(int index);
  int NewIndex() const { return newIndex_; }
  bool CanTakeFocus() const override { return true; }
  void WriteState(StateWriter& out) const override;

 protected:
  virtual void IndexChanged() {}
  virtual void ItemInserted(int index);
  virtual void ItemRemoved(int index);
  virtual void ItemsCleared();
  std::vector<Text> items_;
  int listIndex_ = -1;
  int newIndex_ = -1;
};

class ComboBox : public ListBase {
 public:
  ComboBox(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "combobox"; }
  int Style() const { return style_; }
  void SetStyle(int style) { style_ = style; }
  Text GetText() const override { return text_; }
  // Runs OnChange when the text differs.
  void SetText(const Text& text);
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  void SetSelStart(int position);
  void SetSelLength(int length);
  bool Locked() const { return locked_; }
  void SetLocked(bool locked) { locked_ = locked; }
  std::function<void()> OnChange;
  void WriteState(StateWriter& out) const override;
  // The user types the text (it takes the focus); false, nothing changed, when it
  // is locked or a drop-down list.
  bool UserType(const Text& text);
  // The user picks item index of the list (it takes the focus).
  void UserItemClick(int index);

 protected:
  void IndexChanged() override;

 private:
  int style_ = vbComboDropdown;
  Text text_;
  int selStart_ = 0;
  int selLength_ = 0;
  bool locked_ = false;
};

// In the check-box style, Selected(i) is the tick of item i and ListIndex the
// highlighted item; otherwise Selected(i) is the highlight (several with MultiSelect).
class ListBox : public ListBase {
 public:
  ListBox(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "listbox"; }
  int Style() const { return style_; }
  void SetStyle(int style) { style_ = style; }
  int MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(int mode) { multiSelect_ = mode; }
  Text GetText() const override;  // the current item's text
  bool Selected(int index) const;
  // Runs OnItemCheck for a change of tick in the check-box style.
  bool SetSelected(int index, bool selected);
  int SelCount() const;
  int TopIndex() const { return topIndex_; }
  std::function<void(int index)> OnItemCheck;
  void WriteState(StateWriter& out) const override;
  // The user clicks item index (0 to ListCount - 1): the list takes the focus and
  // the item becomes the current one. The highlight goes to that item alone; with
  // MultiSelect, Ctrl turns the item's highlight over and Shift takes the run from
  // the current item. In the check-box style the ticks stay as they are.
  void UserItemClick(int index, int shift = 0);
  // The user ticks or unticks the item's box; false when the list has no boxes.
  bool UserItemCheck(int index, bool checked);

 protected:
  void IndexChanged() override;
  void ItemInserted(int index) override;
  void ItemRemoved(int index) override;
  void ItemsCleared() override;

 private:
  int style_ = vbListBoxStandard;
  int multiSelect_ = vbMultiSelectNone;
  std::vector<char> selected_;  // highlight per item
  std::vector<char> checked_;   // tick per item (check-box style)
  int topIndex_ = 0;
};

class Frame : public Control {
 public:
  Frame(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "frame"; }
  Text Caption() const { return caption_; }
  void SetCaption(const Text& caption);
  void WriteState(StateWriter& out) const override;

 private:
  Text caption_;
};

class Line : public Control {
 public:
  Line(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "line"; }
  int X1() const { return x1_; }
  int Y1() const { return y1_; }
  int X2() const { return x2_; }
  int Y2() const { return y2_; }
  void SetPoints(int x1, int y1, int x2, int y2);
  Color BorderColor() const { return look().foreColor; }
  void SetBorderColor(Color color) { look().foreColor = color; }
  void WriteState(StateWriter& out) const override;

 private:
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};

// A picture used as a button: OnClick and the mouse events.
class PictureBox : public Control {
 public:
  PictureBox(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "picture"; }
  void WriteState(StateWriter& out) const override;
};

class Timer : public Control {
 public:
  Timer(Form& form, std::string name, int index = -1);
  ~Timer() override;
  const char* Kind() const override { return "timer"; }
  int Interval() const { return interval_; }
  // Restarts the count when the timer runs. 0 stops it from firing.
  void SetInterval(int ms);
  // Enabled: the timer runs (counting from now) while its form is loaded.
  void SetEnabled(bool enabled) override;
  bool Running() const;
  std::function<void()> OnTimer;
  void WriteState(StateWriter& out) const override;

 private:
  friend class Form;
  friend struct TimerAccess;
  int interval_ = 0;
  std::uint32_t due_ = 0;  // tick count of the next firing
  bool firing_ = false;
};

class Menu : public Control {
 public:
  Menu(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "menu"; }
  Text Caption() const { return caption_; }
  void SetCaption(const Text& caption) { caption_ = caption; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  // Items under this menu, in their order (for popups and the dump).
  void AddItem(Menu& item);
  const std::vector<Menu*>& Items() const { return children_; }
  void WriteState(StateWriter& out) const override;

 private:
  Text caption_;
  bool checked_ = false;
  std::vector<Menu*> children_;
};

// ---------------------------------------------------------------- forms
class Form {
 public:
  Form(std::string name, Text designCaption);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }

  // Loads the form (runs Form_Load) when it is not loaded; true when it is loaded
  // afterwards (a load handler may unload it).
  bool Load();
  // Loads when needed, makes the form visible (Form_Resize runs at the first
  // showing) and, for vbModal, runs a nested loop until the form is hidden or unloaded.
  void Show(int modal = vbModeless, Form* owner = nullptr);
  void Hide();
  // Unload from the program: Form_QueryUnload (vbFormCode) and Form_Unload may
  // cancel it (false). The next use of the default instance creates a fresh form.
  bool Unload();
  // The title bar's close button (vbFormControlMenu).
  bool UserClose();
  void Refresh();
  bool Loaded() const { return loaded_; }
  bool IsModal() const { return modal_; }
  Form* Owner() const { return owner_; }

  Text Caption() const { return caption_; }
  void SetCaption(const Text& caption);
  bool Visible() const { return visible_; }
  // True shows (modeless), false hides.
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Outer geometry (border and title bar included), twips.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int twips);
  void SetTop(int twips);
  bool SetWidth(int twips);
  bool SetHeight(int twips);
  bool Move(int left, int top, int width, int height);
  // Inner size (without border and title bar), twips.
  int ScaleWidth() const;
  int ScaleHeight() const;
  // Sets the outer size from an inner size.
  void SetClientSize(int width, int height);

  int BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(int style);  // keeps the inner size
  int StartUpPosition() const { return startUpPosition_; }
  void SetStartUpPosition(int position) { startUpPosition_ = position; }
  bool HasIcon() const { return icon_; }
  void SetIcon(bool programIcon) { icon_ = programIcon; }
  bool MinButton() const { return minButton_; }
  bool MaxButton() const { return maxButton_; }
  void SetMinButton(bool on) { minButton_ = on; }
  void SetMaxButton(bool on) { maxButton_ = on; }
  bool ShowInTaskbar() const { return showInTaskbar_; }
  void SetShowInTaskbar(bool on) { showInTaskbar_ = on; }
  // The form sees key events before its controls.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool on) { keyPreview_ = on; }
  Look& look() { return look_; }
  const Look& look() const { return look_; }
  // 0 while the form is not loaded.
  WindowHandle hWnd() const { return hwnd_; }
  Control* ActiveControl() const { return focus_; }

  // Persistent drawing on the form (twips from the inner top left corner):
  // what is drawn stays until Cls; a line drawn over the same points replaces
  // the one drawn there before.
  struct DrawnLine {
    int x1, y1, x2, y2;
    Color color;
  };
  void DrawLine(int x1, int y1, int x2, int y2, Color color);
  void Cls();
  const std::vector<DrawnLine>& DrawnLines() const { return lines_; }

  // The context menu pops up at the mouse position; its items are then clicked
  // through the menu's events.
  void PopupMenu(Menu& menu);

  // Window effects the backends draw.
  int Alpha() const { return alpha_; }            // 255 opaque
  bool Layered() const { return layered_; }
  bool TopMost() const { return topMost_; }
  struct Region {
    int x1, y1, x2, y2, ellipseWidth, ellipseHeight;  // pixels
  };
  const std::optional<Region>& WindowRegion() const { return region_; }

  // Events: override in the form.
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_Resize() {}
  virtual void Form_QueryUnload(int& cancel, int unloadMode) { (void)cancel; (void)unloadMode; }
  virtual void Form_Unload(int& cancel) { (void)cancel; }
  virtual void Form_KeyDown(int& keyCode, int shift) { (void)keyCode; (void)shift; }
  virtual void Form_KeyUp(int& keyCode, int shift) { (void)keyCode; (void)shift; }
  virtual void Form_KeyPress(int& keyAscii) { (void)keyAscii; }
  virtual void Form_MouseDown(int button, int shift, float x, float y) { (void)button; (void)shift; (void)x; (void)y; }
  virtual void Form_MouseUp(int button, int shift, float x, float y) { (void)button; (void)shift; (void)x; (void)y; }
  virtual void Form_Click() {}

  // Toolkit side.
  const std::vector<Control*>& Controls() const { return controls_; }
  Control* FindControl(const std::string& name, int index = -1) const;
  void WriteState(StateWriter& out) const;
  // Key input as the user gives it: to the control with the focus (or `target`),
  // the form first when KeyPreview is on. The code as the handlers left it: 0 when
  // one of them swallowed the key.
  int UserKey(Control* target, int action, int code, int shift);  // action 0 down, 1 up, 2 press
  void UserMouse(Control* target, bool down, int button, int shift);
  // Unloaded since its last load: the default instance is replaced at its next use.
  bool Stale() const { return renew_ && !loaded_; }

 private:
  friend class Control;
  friend class Timer;
  friend struct FormAccess;
  friend struct EffectAccess;
  void Register(Control* control);
  void Unregister(Control* control);
  void PlaceForShowing();
  void Resized();
  void FinishUnload();

  std::string name_;
  Text caption_;
  bool renew_ = false;
  bool loaded_ = false;
  bool loading_ = false;
  bool visible_ = false;
  bool shownOnce_ = false;
  bool enabled_ = true;
  bool modal_ = false;
  Form* owner_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int borderStyle_ = vbSizable;
  int startUpPosition_ = vbStartUpWindowsDefault;
  bool icon_ = false;
  bool minButton_ = true, maxButton_ = true, showInTaskbar_ = true;
  bool keyPreview_ = false;
  Look look_;
  WindowHandle hwnd_ = 0;
  Control* focus_ = nullptr;
  std::vector<Control*> controls_;
  std::vector<DrawnLine> lines_;
  int alpha_ = 255;
  bool layered_ = false;
  bool topMost_ = false;
  std::optional<Region> region_;
  std::uint32_t exStyle_ = 0;
  int modalDepth_ = 0;
};

// The default instance of form class F: created on first use, and created anew
// on the first use after it was unloaded (the old object stays valid while its
// handlers may still run). A form's header declares its accessor beside the class
// with UI_DEFAULT_INSTANCE(frmCRC), its source defines it with
// UI_DEFINE_DEFAULT_INSTANCE(frmCRC); then `frmCRC()` is the one instance.
// Inside the form's own methods `frmCRC` names the class: use `*this` there.
void RetireForm(Form* form);
template <class F>
F& DefaultInstance() {
  static F* instance = nullptr;
  if (instance == nullptr || instance->Stale()) {
    if (instance != nullptr) RetireForm(instance);
    instance = new F();
  }
  return *instance;
}

// A loaded form by its name.
Form* FindLoadedForm(const std::string& name);
Form* FormFromHandle(WindowHandle handle);

// The accessor has the form's name, as the toolkit's default instance has.
#define UI_DEFAULT_INSTANCE(F)                                                      \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wshadow\"") \
  class F& F();                                                                   \
  _Pragma("GCC diagnostic pop")
#define UI_DEFINE_DEFAULT_INSTANCE(F)                                               \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wshadow\"") \
  class F& F() { return ::ui::DefaultInstance<class F>(); }                       \
  _Pragma("GCC diagnostic pop")

}  // namespace ui
