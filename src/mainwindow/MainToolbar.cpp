// The main window's toolbar: its fifteen items in rows, and the route from a click to its command.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowParts.h"
#include "mainwindow/ToolbarCommands.h"
#include "mainwindow/ToolbarFlow.h"
#include "shell/EventRoute.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QToolBar>

namespace {

constexpr int kToolbarImageSize = 16;
constexpr int kToolbarImageGap = 4;      // the style's space between image and caption
constexpr int kToolbarButtonPadding = 6; // frame and a pixel of air on either side
constexpr int kDividerHeight = 2;        // the etched line along the toolbar's top edge
constexpr int kRowPadding = 2;           // above the first row and below the last

struct ToolbarButton
{
    int position;
    const char16_t* text;
    const char* objectName;
    const char* image; // the name of its image files
    bool enabled;
    bool checkable;
};

// Backup, restore and settings are shown but have no command, so nothing ever enables them.
constexpr ToolbarButton kToolbarButtons[] = {
    {kAddPosition, u"添加", "AddAction", "add", true, false},
    {kModifyPosition, u"修改", "ModifyAction", "modify", true, false},
    {kDeletePosition, u"删除", "DeleteAction", "delete", true, false},
    {kBackupPosition, u"备份", "BackupAction", "backup", false, false},
    {kRestorePosition, u"恢复", "RestoreAction", "restore", false, false},
    {kSettingsPosition, u"设置", "SettingsAction", "settings", false, false},
    {kStayOnTopPosition, u"置顶", "StayOnTopAction", "stayontop", true, true},
};

// The keys that trigger an item anywhere in the main window, as a click does. They change
// nothing that is drawn: a button shows its image and caption only. Delete is the list's own
// key (AccountList), so that it deletes only from where the rows are.
struct ItemKeys
{
    int position;
    QKeyCombination keys[2];
};

constexpr ItemKeys kItemKeys[] = {
    {kAddPosition, {Qt::CTRL | Qt::Key_N, Qt::Key_Insert}},
    {kModifyPosition, {Qt::Key_F2, Qt::CTRL | Qt::Key_E}},
    {kStayOnTopPosition, {Qt::CTRL | Qt::Key_T}},
};

QList<QKeySequence> KeysOfItem(int position)
{
    QList<QKeySequence> keys;
    for (const ItemKeys& item : kItemKeys) {
        if (item.position != position) {
            continue;
        }
        for (const QKeyCombination key : item.keys) {
            if (key.key() != Qt::Key_unknown) {
                keys << QKeySequence(key);
            }
        }
    }
    return keys;
}

// The toolbar of the main window, while there is one, and the label that lies over its right
// end, which no button may go under.
QToolBar* mainToolbar = nullptr;
QWidget* coveringLabel = nullptr;
// The rows are to be worked out again once the waiting events have been handled.
bool flowQueued = false;

// Each image in its designed 16 x 16 pixels and drawn anew at twice that for screens that
// scale by 2; the icon picks the one that suits the screen it is painted on.
QIcon ToolbarImage(const char* name)
{
    const QString base = QStringLiteral(":/toolbar/") + QLatin1String(name);
    QIcon icon;
    icon.addFile(base + QStringLiteral(".png"));
    icon.addFile(base + QStringLiteral("@2x.png"));
    return icon;
}

// A button is as wide as its image, the gap, its caption and its frame: the style's wider
// padding would take room that the row needs. Measured anew with every font.
QSize ToolbarButtonSize(QWidget* button, const QAction* action)
{
    return QSize(kToolbarImageSize + kToolbarImageGap +
                     button->fontMetrics().horizontalAdvance(action->text()) +
                     kToolbarButtonPadding,
                 button->sizeHint().height());
}

// Puts the items in as many rows as the toolbar's width needs, at the current font, and makes
// the toolbar as high as its rows. A toolbar that Qt lays out would hide what does not fit
// behind an overflow button instead; its own layout is switched off (CreateMainToolbar).
void FlowToolbar()
{
    QToolBar* toolbar = mainToolbar;
    if (toolbar == nullptr) {
        return;
    }
    const QList<QAction*> actions = toolbar->actions();
    QList<QWidget*> widgets;
    ToolbarFlowInput input;
    for (QAction* action : actions) {
        QWidget* widget = toolbar->widgetForAction(action);
        if (widget == nullptr) {
            return; // still being built
        }
        widgets << widget;
        input.isSeparator << action->isSeparator();
        input.itemSizes << (action->isSeparator() ? widget->sizeHint()
                                                  : ToolbarButtonSize(widget, action));
    }
    input.width = toolbar->width();
    const QLayout* layout = toolbar->layout();
    const QMargins style = layout->contentsMargins();
    input.margins =
        QMargins(style.left(), kDividerHeight + kRowPadding, style.right(), kRowPadding);
    input.spacing = layout->spacing();
    if (coveringLabel != nullptr && coveringLabel->parentWidget() == toolbar->parentWidget()) {
        input.keepClear =
            QRect(toolbar->mapFromParent(coveringLabel->pos()), coveringLabel->size());
    }

    const ToolbarFlow flow = FlowToolbarItems(input);
    for (qsizetype item = 0; item < widgets.size(); ++item) {
        widgets[item]->setGeometry(flow.places[item]);
        if (widgets[item]->isHidden()) {
            widgets[item]->show();
        }
    }
    // The window's layout then gives the toolbar its new height, and the panes follow.
    if (toolbar->minimumHeight() != flow.height || toolbar->maximumHeight() != flow.height) {
        toolbar->setFixedHeight(flow.height);
    }
}

// In place of the style's panel, which draws its line along the bottom edge: the window's own
// face colour with an etched line, dark over light, along the top edge.
void PaintToolbar(QToolBar* toolbar)
{
    QPainter painter(toolbar);
    const QPalette& palette = toolbar->palette();
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(0, 0, toolbar->width() - 1, 0);
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(0, 1, toolbar->width() - 1, 1);
}

// The label grows with its font; the buttons beneath it make room.
bool OnCoveringLabelEvent(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        FlowToolbar();
    }
    return false;
}

// Works the rows out again once the events waiting now have been handled, once however often
// it is asked for meanwhile.
void FlowToolbarSoon()
{
    if (mainToolbar == nullptr || flowQueued) {
        return;
    }
    flowQueued = true;
    QMetaObject::invokeMethod(
        mainToolbar,
        [] {
            flowQueued = false;
            FlowToolbar();
        },
        Qt::QueuedConnection);
}

bool OnToolbarEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        PaintToolbar(static_cast<QToolBar*>(watched));
        return true;
    // A new width, or a new font or style: the buttons have taken the new font before the
    // toolbar hears of it, so the rows can be worked out at once.
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Show:
        FlowToolbar();
        break;
    // An item added or changed: its button may hear of it only after the toolbar.
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
    case QEvent::ActionRemoved:
    case QEvent::LayoutRequest:
        FlowToolbarSoon();
        break;
    default:
        break;
    }
    return false;
}

// A click, an item's key or a screen reader's press: the command runs right after it.
void OnToolbarItemTriggered(QAction* action)
{
    const int position = mainToolbar->actions().indexOf(action);
    if (position >= 0) {
        QueueToolbarCommand(position);
    }
}

bool OnToolbarButtonEvent(QObject*, QEvent* event)
{
    return event->type() == QEvent::ToolTip; // no button has a tip
}

void AddToolbarButton(QToolBar* toolbar, const ToolbarButton& button)
{
    QAction* action =
        toolbar->addAction(ToolbarImage(button.image), QString::fromUtf16(button.text));
    action->setObjectName(QString::fromLatin1(button.objectName));
    action->setEnabled(button.enabled);
    action->setCheckable(button.checkable);
    action->setShortcuts(KeysOfItem(button.position));
    // A Wayland desktop lets no program keep its window above the others: there the button
    // would show checked and do nothing. Greyed, its tip says why.
    const bool cannotStayOnTop =
        button.position == kStayOnTopPosition &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (cannotStayOnTop) {
        action->setEnabled(false);
        action->setToolTip(QStringLiteral("Wayland 桌面不允许程序自行置顶"));
    }
    if (QWidget* widget = toolbar->widgetForAction(action)) {
        widget->setObjectName(QString::fromLatin1(button.objectName) + QStringLiteral("Button"));
        if (!cannotStayOnTop) {
            RouteEvents(widget, &OnToolbarButtonEvent);
        }
    }
}

} // namespace

QToolBar* CreateMainToolbar(QMainWindow* window)
{
    auto* toolbar = new QToolBar(window);
    mainToolbar = toolbar;
    QObject::connect(toolbar, &QObject::destroyed, [] {
        mainToolbar = nullptr;
        flowQueued = false; // a queued flow goes with the toolbar
    });
    toolbar->setObjectName(QStringLiteral("MainToolbar"));
    toolbar->setAccessibleName(QStringLiteral("工具栏"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->toggleViewAction()->setEnabled(false);
    // The items are placed in rows by FlowToolbar; Qt's toolbar layout keeps them in one row.
    toolbar->layout()->setEnabled(false);
    RouteEvents(toolbar, &OnToolbarEvent);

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

void KeepToolbarClearOf(QWidget* label)
{
    coveringLabel = label;
    QObject::connect(label, &QObject::destroyed, [] { coveringLabel = nullptr; });
    RouteEvents(label, &OnCoveringLabelEvent);
    FlowToolbar();
}

QAction* ToolbarAction(int position)
{
    if (mainToolbar == nullptr) {
        return nullptr;
    }
    const QList<QAction*> actions = mainToolbar->actions();
    return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}
