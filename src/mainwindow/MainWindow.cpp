#include "mainwindow/MainWindow.h"

#include "mainwindow/AccountList.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QScreen>
#include <QShortcut>

namespace {

QMainWindow* gMainWindow = nullptr;

// The client area that the designed 485 x 400 outer frame leaves.
constexpr int kClientWidth = 479;
constexpr int kClientHeight = 372;

} // namespace

QMainWindow* MainWindowWidget()
{
    return gMainWindow;
}

QMainWindow* CreateMainWindow()
{
    auto* window = new QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint |
                                                Qt::WindowSystemMenuHint |
                                                Qt::WindowMinimizeButtonHint |
                                                Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowTitle(QStringLiteral("栗墨帐号备忘录"));
    window->setFixedSize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    QObject::connect(window, &QObject::destroyed, [] { gMainWindow = nullptr; });
    gMainWindow = window;
    OnMainWindowCreated();
    return window;
}

void OnMainWindowCreated() {}
void LoadAccountList() {}
void RefreshCountText() {}
void ShowSelectedAccount() {}
void LayoutMainWindow() {}

int SelectedAccountRow()
{
    return -1;
}

qint32 AccountRowId(int)
{
    return 0;
}

int AccountRowCount()
{
    return 0;
}

int AppendAccountRow()
{
    return -1;
}

void SetAccountRow(int, qint32, const QString&, const QString&, const QString&) {}

void RemoveAccountRow(int) {}
