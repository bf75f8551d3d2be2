// What the program does when its memory runs out: its own message, and a non-zero exit code.
#include "shell/OutOfMemory.h"

#include <QMessageBox>

#include <cstdlib>
#include <new>

void ShowOutOfMemoryMessage()
{
    try {
        QMessageBox::critical(nullptr, QStringLiteral("栗墨帐号备忘录"),
                              QStringLiteral("内存不足，程序将退出。"));
    } catch (const std::bad_alloc&) {
        // Not even the box could be had: the exit code says it.
    }
}

void EndForLackOfMemory()
{
    ShowOutOfMemoryMessage();
    std::_Exit(kExitOutOfMemory);
}
