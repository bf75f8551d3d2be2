// The program's icon, for its windows and the desktop.
#include "shell/ProgramIcon.h"

QIcon ProgramIcon()
{
    // Both sizes are added whatever the screen: a window can move to a screen that scales
    // differently from the one the program started on.
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/account-memo.png"));
    icon.addFile(QStringLiteral(":/icons/account-memo@2x.png"));
    return icon;
}
