#include "shell/ProgramState.h"

QString DataFilePath;
qint32 EditingAccountId = 0;
