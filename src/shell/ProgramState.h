// The program-wide values: the program directory, the data file's path, the account being edited.
#pragma once

#include <QString>

// The program-wide values. All are touched only from the UI thread.

// The directory of the running executable, found once at start-up (tests point it elsewhere).
extern QString ProgramDirectory;

// Full path of the data file; empty until the main window has been created.
extern QString DataFilePath;

// 0 while the edit window adds an account, otherwise the ID of the account it modifies.
// Set before each opening of the edit window and left as it is afterwards.
extern qint64 EditingAccountId;
