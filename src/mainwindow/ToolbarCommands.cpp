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
#include <QCoreApplication>
#include <QMainWindow>

namespace {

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

void ApplyStayOnTop()
{
    QMainWindow* window = MainWindowWidget();
    const QAction* item = ToolbarAction(kStayOnTopPosition);
    if (window == nullptr || item == nullptr) {
        return;
    }
    window->setWindowFlag(Qt::WindowStaysOnTopHint, item->isChecked());
    // Changing a window's flags hides it.
    window->show();
}

} // namespace

void RunToolbarCommand(int position)
{
    // Lets the toolbar finish drawing the click before a window or a box opens over it.
    QCoreApplication::processEvents();
    switch (position) {
    case kAddPosition:
        AddAccount();
        break;
    case kModifyPosition:
        ModifySelectedAccount();
        break;
    case kDeletePosition:
        DeleteSelectedAccount();
        break;
    case kStayOnTopPosition:
        ApplyStayOnTop();
        break;
    default:
        break;
    }
}
