#pragma once

// Opens the add/modify window modally over the main window and returns once it has closed.
// EditingAccountId says what it does: 0 adds an account, any other value modifies that one.
void OpenEditWindow();
