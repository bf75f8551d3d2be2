// The program's message boxes: an OK box and an OK/Cancel question, in Chinese.
#pragma once

#include <QMessageBox>
#include <QString>

// Each box has no owner window and blocks every window of the program until it is answered;
// the call returns once it has been closed. Buttons read in Chinese, like everything else the
// program shows.

// A box with an OK button.
void ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon);

// A question with OK (the default) and Cancel. True only when OK was chosen: Cancel, Esc and
// the close box all decline.
bool AskToConfirm(const QString& text, const QString& caption);
