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

// Fills the fields from the store when an existing account is being modified.
void OnEditWindowCreated();

// Checks the required fields, writes the account, brings its list row and the count up to date
// and closes the window. Anything that stops the save leaves the window open with every text
// as the user typed it.
void OnSaveButtonClicked();
