#pragma once

#include "store/Store.h"

#include <QMessageBox>
#include <QString>

// The program's message boxes. Each has no owner window and blocks every window of the program
// until it is answered; the call returns once it has been closed. Buttons read in Chinese, like
// everything else the program shows.

// A box with an OK button.
void ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon);

// A question with OK (the default) and Cancel. True only when OK was chosen: Cancel, Esc and
// the close box all decline.
bool AskToConfirm(const QString& text, const QString& caption);

// What to tell the user about a refused write: `failed` ("保存失败", say), after the reason
// where there is one to give, as in "磁盘空间不足，保存失败".
QString StoreFailureMessage(StoreFailure failure, const QString& failed);
