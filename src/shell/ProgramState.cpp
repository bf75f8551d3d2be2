#include "shell/ProgramState.h"

QString ProgramDirectory;
QString DataFilePath;
qint32 EditingAccountId = 0;
