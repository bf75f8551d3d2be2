// MainWindow: the program's start-up window, which owns its toolbar, list, detail pane and status
// bar.
#pragma once

#include <QMainWindow>

class AccountList;
class DetailPane;
class MainToolbar;
class QLabel;
class QWebEngineView;
class StatusBar;
class ToolbarCommands;

// The window "栗墨帐号备忘录", with a fixed frame, centred on the screen. Its parts talk to it by
// signals: the list asks for an account to be shown and for commands, the toolbar for commands,
// and the window places the parts on every size change (LayoutMainWindow).
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // Creates the window with all of its parts and runs OnMainWindowCreated; the caller shows it.
    explicit MainWindow(QWidget* parent = nullptr);

    AccountList* accountList() const { return m_accountList; }
    MainToolbar* mainToolbar() const { return m_toolbar; }
    ToolbarCommands* toolbarCommands() const { return m_commands; }
    // DetailView. The window makes it only after its first paint, so that it shows sooner; this
    // makes it at once when that has not happened yet.
    QWebEngineView* detailView();

    // Shows the selected row's account, as stored now, in the detail view (or the empty page).
    void ShowSelectedAccount();
    // Writes "当前共有 N 条数据" into the status bar, N being the number of list rows.
    void RefreshCountText();
    // Places the list, the detail view and the status-bar parts for the current window size.
    void LayoutMainWindow();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnMainWindowCreated();
    void LoadAccountList();
    void createParts();
    void createDetailPane();
    void createToolbar();
    void createStatusBar();
    void createAccountList();
    void createCompositingAnchor();
    void createMoreLabel();
    void createCommands();

    MainToolbar* m_toolbar = nullptr;
    StatusBar* m_statusBar = nullptr;
    AccountList* m_accountList = nullptr;
    DetailPane* m_detailPane = nullptr;
    QLabel* m_moreLabel = nullptr;
    ToolbarCommands* m_commands = nullptr;
};
