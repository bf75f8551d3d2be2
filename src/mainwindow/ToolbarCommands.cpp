#include "mainwindow/ToolbarCommands.h"

void RunToolbarCommand(int)
{
    // The commands come with the edit window.
}
