// The toolbar's commands: add, modify, delete and stay on top.
#include "mainwindow/ToolbarCommands.h"

#include "editwindow/EditWindow.h"
#include "editwindow/StoreFailureText.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainWindow.h"
#include "shell/MessageBoxes.h"
#include "shell/ProgramState.h"
#include "store/Store.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWindow>

namespace {

// The window whose command waits in the event queue; null when none waits (or the window has
// gone, taking the waiting call with it).
QPointer<QMainWindow> commandQueuedFor;
// A command has started and not yet returned (its edit window or message box is open).
bool commandRunning = false;

void AddAccount()
{
    EditingAccountId = 0;
    OpenEditWindow(MainWindowWidget());
}

void ModifySelectedAccount()
{
    const int row = SelectedAccountRow();
    if (row < 0) {
        return;
    }
    EditingAccountId = AccountRowId(row);
    OpenEditWindow(MainWindowWidget());
}

void DeleteSelectedAccount()
{
    if (SelectedAccountRow() < 0) {
        return;
    }
    if (!AskToConfirm(QStringLiteral("确定要删除这条数据吗?"), QStringLiteral("提示"))) {
        return;
    }
    const int row = SelectedAccountRow();
    const qint32 id = AccountRowId(row);
    // Without a data file there is nothing to delete from, and nothing to tell.
    if (id == 0 || !OpenStore(false)) {
        return;
    }
    const StoreResult result = DeleteAccount(id);
    CloseStore();
    if (!result.stored()) {
        // The account is still in the file, so its row stays in the list.
        ShowMessage(StoreFailureMessage(result.failure, QStringLiteral("删除失败")),
                    QStringLiteral("提示"), QMessageBox::Critical);
        return;
    }
    // A statement that matched no row (another copy deleted the account first) has run too:
    // the account is gone either way.
    RemoveAccountRow(row);
    RefreshCountText();
}

// When the edit window or a message box closes, the window system does not always give the
// keyboard back to the main window: a message box has no owner to give it to. The user's
// next key belongs to the main window, where the command started.
void ReturnKeyboardToMainWindow()
{
    QMainWindow* window = MainWindowWidget();
    if (window != nullptr && window->isVisible() && QApplication::activeWindow() != window) {
        window->activateWindow();
    }
}

void ApplyStayOnTop()
{
    QMainWindow* window = MainWindowWidget();
    const QAction* item = ToolbarAction(kStayOnTopPosition);
    if (window == nullptr || item == nullptr) {
        return;
    }
    // QWidget::setWindowFlag would hide the window and create it anew: it would flicker and
    // lose the keyboard focus, so that a user who pressed Ctrl+T would type into nothing. The
    // widget's flags and the window system's are set apart instead, and the window stays.
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, item->isChecked());
    window->overrideWindowFlags(flags);
    if (QWindow* native = window->windowHandle()) {
        native->setFlags(flags);
    }
}

} // namespace

void RunToolbarCommand(int position)
{
    // The edit window blocks the main window's input, but not a screen reader's press on a
    // toolbar button: a second edit window over the first would lose the first one's texts.
    if (commandRunning) {
        return;
    }
    commandRunning = true;
    // Lets the toolbar finish drawing the click before a window or a box opens over it.
    QCoreApplication::processEvents();
    switch (position) {
    case kAddPosition:
        AddAccount();
        ReturnKeyboardToMainWindow();
        break;
    case kModifyPosition:
        ModifySelectedAccount();
        ReturnKeyboardToMainWindow();
        break;
    case kDeletePosition:
        DeleteSelectedAccount();
        ReturnKeyboardToMainWindow();
        break;
    case kStayOnTopPosition:
        ApplyStayOnTop();
        break;
    default:
        break;
    }
    commandRunning = false;
}

void QueueToolbarCommand(int position)
{
    QMainWindow* window = MainWindowWidget();
    if (window == nullptr || commandRunning || commandQueuedFor == window) {
        return;
    }
    commandQueuedFor = window;
    QMetaObject::invokeMethod(
        window,
        [position] {
            commandQueuedFor = nullptr;
            RunToolbarCommand(position);
        },
        Qt::QueuedConnection);
}
