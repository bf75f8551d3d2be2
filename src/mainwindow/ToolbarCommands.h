// The toolbar's commands: add, modify, delete and stay on top.
#pragma once

#include <QObject>

struct AccountRecord;
class AccountList;
class DeferredCall;
class MainToolbar;
class QWidget;

// Runs what the toolbar, its keys and the list ask for, on the main window `window` and its
// account list. A command never starts while another one waits or runs.
class ToolbarCommands final : public QObject
{
    Q_OBJECT

public:
    ToolbarCommands(QWidget* window, MainToolbar* toolbar, AccountList* list);

    // Runs the command of the toolbar item at `position`; positions without a command do
    // nothing. Returns when the command has ended, after the edit window or the confirmation it
    // opened has closed. A call while another command runs does nothing.
    void RunToolbarCommand(int position);

    // Runs the command of the item at `position` from the event queue, right after the event
    // that asks for it, and returns at once. Every click, key and double-click goes this way, so
    // that the caller's event (a screen reader's press through the accessibility bus among them)
    // is answered before the command opens a window of its own and waits there. While one
    // command is waiting or running, a further request does nothing, as clicks on a window
    // blocked by the edit window would.
    void QueueToolbarCommand(int position);

private:
    void AddAccount();
    void ModifySelectedAccount();
    void DeleteSelectedAccount();
    void ApplyStayOnTop();
    // Opens the edit window for EditingAccountId; a save fills `row`, or a new row when it is -1.
    void openEditWindow(int row);
    bool canActOn(int row, const QString& refused);
    void returnKeyboardToWindow();
    void showWindowState();

    QWidget* m_window = nullptr;
    MainToolbar* m_toolbar = nullptr;
    AccountList* m_list = nullptr;
    DeferredCall* m_queued = nullptr;
    int m_queuedPosition = 0;
    // A command has started and not yet returned (its edit window or message box is open).
    bool m_running = false;
};
