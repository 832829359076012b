// Dialogs and boxes: the message box, the input box, the folder dialog, the
// clipboard and the screen.
#pragma once

#include "platform/text.h"
#include "platform/ui/forms.h"

namespace ui {

// The message box: the answer (vbOK ... vbNo).
int MsgBox(const Text& prompt, int buttons = vbOKOnly, const Text& title = Text());
// The standard input box with OK and Cancel; Cancel gives the empty text.
Text InputBox(const Text& prompt, const Text& title = Text(), const Text& defaultText = Text());
// The folder dialog: the chosen folder in the program's form (C:\...), empty for Cancel.
Text BrowseFolderDialog(const Text& title, Form* owner = nullptr);
// True while a message box, input box or file or folder dialog is up (its own loop
// may run timers meanwhile).
bool DialogIsOpen();

// The clipboard's text.
void ClipboardClear();
void ClipboardSetText(const Text& text);
Text ClipboardGetText();

// Screen metrics: 15 twips per pixel headless; 0 means no screen information.
namespace Screen {
int TwipsPerPixelX();
int TwipsPerPixelY();
int Width();   // twips
int Height();  // twips
}  // namespace Screen

}  // namespace ui
