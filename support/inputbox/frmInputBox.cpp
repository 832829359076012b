// The input box: a modal window shown by its own load handler.
#include "support/inputbox/frmInputBox.h"

Text InputPrompt;
Text InputDefault;
Text InputAnswer;

UI_DEFINE_DEFAULT_INSTANCE(frmInputBox)

frmInputBox::frmInputBox() : Form("frmInputBox", u"Вопрос") {
  SetBorderStyle(ui::vbFixedToolWindow);
  SetMinButton(false);
  SetMaxButton(false);
  SetClientSize(6225, 570);
  SetStartUpPosition(ui::vbStartUpOwner);
  SetIcon(true);
  txAnswer.Move(75, 150, 5115, 315);
  txAnswer.SetTabIndex(0);
  btAnswer.SetCaption(u"Ok");
  btAnswer.Move(5250, 150, 915, 315);
  btAnswer.SetTabIndex(1);
  btAnswer.OnClick = [this] { btAnswer_Click(); };
}

void frmInputBox::Form_Load() {
  SetCaption(InputPrompt);
  txAnswer.SetText(InputDefault);
  // The whole default is selected, so typing replaces it.
  txAnswer.SetSelLength(static_cast<int>(InputDefault.size()));
  Show(ui::vbModal);
}

void frmInputBox::btAnswer_Click() {
  InputAnswer = txAnswer.GetText();
  Unload();
}

Text AskInput(const Text& prompt, const Text& defaultText) {
  InputPrompt = prompt;
  InputDefault = defaultText;
  frmInputBox().Load();
  return InputAnswer;
}
