// The toolbar's commands: add, modify, delete and stay on top.
#include "mainwindow/ToolbarCommands.h"

#include "editwindow/EditWindow.h"
#include "editwindow/StoreFailureText.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainToolbar.h"
#include "shell/DeferredCall.h"
#include "shell/MessageBoxes.h"
#include "shell/OutOfMemory.h"
#include "shell/ProgramState.h"
#include "store/Store.h"

#include <QAction>
#include <QApplication>
#include <QWindow>

ToolbarCommands::ToolbarCommands(QWidget* window, MainToolbar* toolbar, AccountList* list)
    : QObject(window), m_window(window), m_toolbar(toolbar), m_list(list)
{
    m_queued = new DeferredCall([this] { RunToolbarCommand(m_queuedPosition); }, this);
}

void ToolbarCommands::QueueToolbarCommand(int position)
{
    if (m_running || m_queued->isPending()) {
        showWindowState();
        return;
    }
    m_queuedPosition = position;
    m_queued->request();
}

void ToolbarCommands::RunToolbarCommand(int position)
{
    // The edit window blocks the main window's input, but not a screen reader's press on a
    // toolbar button: a second edit window over the first would lose the first one's texts.
    if (m_running) {
        showWindowState();
        return;
    }
    m_running = true;
    // Lets the toolbar finish drawing the click before a window or a box opens over it.
    QCoreApplication::processEvents();
    switch (position) {
    case kAddPosition:
        AddAccount();
        returnKeyboardToWindow();
        break;
    case kModifyPosition:
        ModifySelectedAccount();
        returnKeyboardToWindow();
        break;
    case kDeletePosition:
        DeleteSelectedAccount();
        returnKeyboardToWindow();
        break;
    case kStayOnTopPosition:
        ApplyStayOnTop();
        break;
    default:
        break;
    }
    m_running = false;
}

void ToolbarCommands::AddAccount()
{
    EditingAccountId = 0;
    openEditWindow(-1);
}

void ToolbarCommands::ModifySelectedAccount()
{
    const int row = m_list->SelectedAccountRow();
    if (row < 0 || !canActOn(row, QStringLiteral("不能修改"))) {
        return;
    }
    EditingAccountId = m_list->AccountRowId(row);
    openEditWindow(row);
}

// A row can be modified or deleted when it stands for exactly one account: a row of ID 0 (an
// ID that no statement can reach reads so) stands for none, and a row whose ID another row
// holds too stands for both. Anything else is refused before it starts, and the user is told.
bool ToolbarCommands::canActOn(int row, const QString& refused)
{
    QString why;
    if (m_list->AccountRowId(row) == 0) {
        why = QStringLiteral("这条数据没有可用的编号，") + refused;
    } else if (!m_list->rowHasOwnId(row)) {
        why = StoreFailureMessage(StoreFailure::Ambiguous, refused);
    } else {
        return true;
    }
    ShowMessage(why, QStringLiteral("提示"), QMessageBox::Critical);
    return false;
}

void ToolbarCommands::openEditWindow(int row)
{
    EditWindow window(EditingAccountId, m_window);
    // The window is modal: the row is still the one it was opened for when the save comes.
    connect(&window, &EditWindow::accountSaved, this, [this, row](const AccountRecord& saved) {
        const int filled = row >= 0 ? row : m_list->AppendAccountRow();
        if (filled < 0 ||
            !m_list->SetAccountRow(filled, saved.ID, saved.WebSite, saved.UserName, saved.Remark)) {
            // The account is in the file, and the next start lists it.
            EndForLackOfMemory();
        }
    });
    window.exec();
}

void ToolbarCommands::DeleteSelectedAccount()
{
    const int selected = m_list->SelectedAccountRow();
    if (selected < 0 || !canActOn(selected, QStringLiteral("不能删除"))) {
        return;
    }
    if (!AskToConfirm(QStringLiteral("确定要删除这条数据吗?"), QStringLiteral("提示"))) {
        return;
    }
    const int row = m_list->SelectedAccountRow();
    const qint64 id = m_list->AccountRowId(row);
    const QString failed = QStringLiteral("删除失败");
    const OpenOutcome opened = OpenStoreFor(false);
    if (opened != OpenOutcome::Opened) {
        // Without a data file there is nothing to delete from, and nothing to tell.
        if (opened != OpenOutcome::Missing) {
            ShowMessage(OpenFailureMessage(opened, failed), QStringLiteral("提示"),
                        QMessageBox::Critical);
        }
        return;
    }
    const StoreResult result = DeleteAccount(id);
    CloseStore();
    if (!result.stored()) {
        // The account is still in the file, so its row stays in the list.
        ShowMessage(StoreFailureMessage(result.failure, failed), QStringLiteral("提示"),
                    QMessageBox::Critical);
        return;
    }
    // A statement that matched no row (another copy deleted the account first) has run too:
    // the account is gone either way.
    m_list->RemoveAccountRow(row);
    if (result.syncFailed) {
        ShowMessage(SyncFailedMessage(QStringLiteral("已删除")), QStringLiteral("提示"),
                    QMessageBox::Warning);
    }
}

// When the edit window or a message box closes, the window system does not always give the
// keyboard back to the main window: a message box has no owner to give it to. The user's
// next key belongs to the main window, where the command started.
void ToolbarCommands::returnKeyboardToWindow()
{
    if (m_window->isVisible() && QApplication::activeWindow() != m_window) {
        m_window->activateWindow();
    }
}

// The toolbar's check asks for the state that the user wants; the window takes it.
void ToolbarCommands::ApplyStayOnTop()
{
    const QAction* item = m_toolbar->itemAction(kStayOnTopPosition);
    // QWidget::setWindowFlag would hide the window and create it anew: it would flicker and
    // lose the keyboard focus, so that a user who pressed Ctrl+T would type into nothing. The
    // widget's flags and the window system's are set apart instead, and the window stays.
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, item->isEnabled() && item->isChecked());
    m_window->overrideWindowFlags(flags);
    if (QWindow* native = m_window->windowHandle()) {
        native->setFlags(flags);
    }
    showWindowState();
}

// 置顶's check shows what the window is, also after a toggle that came while another command
// ran and so changed nothing.
void ToolbarCommands::showWindowState()
{
    m_toolbar->showStayOnTop(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
