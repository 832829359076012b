// The program's own one-line question box and the channel through which AskInput
// and the window hand over prompt, default and answer.
#pragma once

#include "platform/ui/forms.h"

extern Text InputPrompt;
extern Text InputDefault;
extern Text InputAnswer;

class frmInputBox : public ui::Form {
 public:
  frmInputBox();

  ui::TextBox txAnswer{*this, "txAnswer"};
  ui::CommandButton btAnswer{*this, "btAnswer"};

  void Form_Load() override;
  void btAnswer_Click();
};
UI_DEFAULT_INSTANCE(frmInputBox)

// Shows the prompt and the default answer modally; returns the answer of the last
// "Ok" of this run (the empty text when there was none) once the box is closed.
Text AskInput(const Text& prompt, const Text& defaultText);
