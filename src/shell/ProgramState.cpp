// The program-wide values: the program directory, the data file's path, the account being edited.
#include "shell/ProgramState.h"

QString ProgramDirectory;
QString DataFilePath;
qint64 EditingAccountId = 0;
