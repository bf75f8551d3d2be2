// The add/modify window: opening it, filling it, and the save.
#pragma once

class QDialog;
class QWidget;

// The add/modify window. EditingAccountId says what it does: 0 adds an account, any other value
// modifies the account with that ID.

// Creates the window afresh, fills it (OnEditWindowCreated) and opens it modally over the
// window `owner`; returns once it has closed.
void OpenEditWindow(QWidget* owner);

// The open window (objectName "EditWindow"), or nullptr while none is open.
QDialog* EditWindowWidget();
