// The main window's toolbar: its fifteen items and the route from a click to its command.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowParts.h"
#include "mainwindow/ToolbarCommands.h"
#include "shell/EventRoute.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>

namespace {

constexpr int kToolbarImageSize = 16;
constexpr int kToolbarImageGap = 4;      // the style's space between image and caption
constexpr int kToolbarButtonPadding = 6; // frame and a pixel of air on either side

struct ToolbarButton
{
    int position;
    const char16_t* text;
    const char* objectName;
    const char* image;
    bool enabled;
    bool checkable;
};

// Backup, restore and settings are shown but have no command, so nothing ever enables them.
constexpr ToolbarButton kToolbarButtons[] = {
    {kAddPosition, u"添加", "AddAction", ":/toolbar/add.png", true, false},
    {kModifyPosition, u"修改", "ModifyAction", ":/toolbar/modify.png", true, false},
    {kDeletePosition, u"删除", "DeleteAction", ":/toolbar/delete.png", true, false},
    {kBackupPosition, u"备份", "BackupAction", ":/toolbar/backup.png", false, false},
    {kRestorePosition, u"恢复", "RestoreAction", ":/toolbar/restore.png", false, false},
    {kSettingsPosition, u"设置", "SettingsAction", ":/toolbar/settings.png", false, false},
    {kStayOnTopPosition, u"置顶", "StayOnTopAction", ":/toolbar/stayontop.png", true, true},
};

// The toolbar of the main window, while there is one.
QToolBar* mainToolbar = nullptr;

void OnToolbarItemTriggered(QAction* action)
{
    const int position = mainToolbar->actions().indexOf(action);
    if (position >= 0) {
        RunToolbarCommand(position);
    }
}

bool OnToolbarButtonEvent(QObject*, QEvent* event)
{
    return event->type() == QEvent::ToolTip; // no button has a tip
}

void AddToolbarButton(QToolBar* toolbar, const ToolbarButton& button)
{
    QAction* action = toolbar->addAction(QIcon(QString::fromLatin1(button.image)),
                                         QString::fromUtf16(button.text));
    action->setObjectName(QString::fromLatin1(button.objectName));
    action->setEnabled(button.enabled);
    action->setCheckable(button.checkable);
    if (QWidget* widget = toolbar->widgetForAction(action)) {
        widget->setObjectName(QString::fromLatin1(button.objectName) + QStringLiteral("Button"));
        RouteEvents(widget, &OnToolbarButtonEvent);
        // The style's padding would push the last buttons off a 479-pixel toolbar; the
        // image, its gap, the caption and the frame are all a button needs.
        widget->setFixedWidth(kToolbarImageSize + kToolbarImageGap +
                              widget->fontMetrics().horizontalAdvance(action->text()) +
                              kToolbarButtonPadding);
    }
}

} // namespace

QToolBar* CreateMainToolbar(QMainWindow* window)
{
    auto* toolbar = new QToolBar(window);
    mainToolbar = toolbar;
    QObject::connect(toolbar, &QObject::destroyed, [] { mainToolbar = nullptr; });
    toolbar->setObjectName(QStringLiteral("MainToolbar"));
    toolbar->setAccessibleName(QStringLiteral("工具栏"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->toggleViewAction()->setEnabled(false);

    const ToolbarButton* button = std::begin(kToolbarButtons);
    for (int position = 0; position < kToolbarItemCount; ++position) {
        if (button == std::end(kToolbarButtons) || button->position != position) {
            QAction* separator = toolbar->addSeparator();
            separator->setObjectName(QStringLiteral("Separator%1").arg(position));
            continue;
        }
        AddToolbarButton(toolbar, *button);
        ++button;
    }
    // A check button has already changed its state when this runs.
    QObject::connect(toolbar, &QToolBar::actionTriggered, toolbar, &OnToolbarItemTriggered);
    window->addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

QAction* ToolbarAction(int position)
{
    if (mainToolbar == nullptr) {
        return nullptr;
    }
    const QList<QAction*> actions = mainToolbar->actions();
    return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}
