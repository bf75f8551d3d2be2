// The program's icon, for its windows and the desktop.
#pragma once

#include <QIcon>

// The icon at 32 x 32 pixels and at twice that, for screens that scale by 2.
QIcon ProgramIcon();
