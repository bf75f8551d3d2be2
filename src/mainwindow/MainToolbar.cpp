// The main window's toolbar: its fifteen items in rows, their keys, and the command each asks for.
#include "mainwindow/MainToolbar.h"

#include "mainwindow/ToolbarFlow.h"
#include "shell/DeferredCall.h"
#include "shell/WindowPlacement.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QPainter>
#include <QToolButton>

#include <utility>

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

} // namespace

MainToolbar::MainToolbar(QWidget* parent) : QToolBar(parent)
{
    m_flowSoon = new DeferredCall([this] { flowItems(); }, this);
    setObjectName(QStringLiteral("MainToolbar"));
    setAccessibleName(QStringLiteral("工具栏"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggleViewAction()->setEnabled(false);
    // The items are placed in rows by flowItems; Qt's toolbar layout keeps them in one row.
    layout()->setEnabled(false);
    addItems();
    // A check button has already changed its state when this runs.
    connect(this, &QToolBar::actionTriggered, this, &MainToolbar::onActionTriggered);
}

void MainToolbar::addItems()
{
    const ToolbarButton* button = std::begin(kToolbarButtons);
    for (int position = 0; position < kToolbarItemCount; ++position) {
        if (button == std::end(kToolbarButtons) || button->position != position) {
            QAction* separator = addSeparator();
            separator->setObjectName(QStringLiteral("Separator%1").arg(position));
            continue;
        }
        QAction* action = addAction(ToolbarImage(button->image), QString::fromUtf16(button->text));
        action->setObjectName(QString::fromLatin1(button->objectName));
        action->setEnabled(button->enabled);
        action->setCheckable(button->checkable);
        action->setShortcuts(KeysOfItem(position));
        if (QWidget* widget = widgetForAction(action)) {
            widget->setObjectName(QString::fromLatin1(button->objectName) +
                                  QStringLiteral("Button"));
            widget->installEventFilter(this);
        }
        if (position == kStayOnTopPosition) {
            // A click and Ctrl+T toggle the item; a screen reader's toggle reaches only its
            // button, whose check the item then takes. Either way the toggle asks for the
            // command, which shows what the window really is afterwards.
            connect(action, &QAction::toggled, this, &MainToolbar::onStayOnTopToggled);
            if (auto* widget = qobject_cast<QAbstractButton*>(widgetForAction(action))) {
                connect(widget, &QAbstractButton::toggled, action, &QAction::setChecked);
            }
            // A Wayland compositor decides alone which window is on top: no client can ask.
            if (WindowSystemIsWayland()) {
                action->setEnabled(false);
                action->setToolTip(QStringLiteral("Wayland 桌面不允许程序自行置顶"));
            }
        }
        ++button;
    }
}

QAction* MainToolbar::itemAction(int position) const
{
    const QList<QAction*> items = actions();
    return position >= 0 && position < items.size() ? items[position] : nullptr;
}

void MainToolbar::keepClearOf(QWidget* label)
{
    m_coveringLabel = label;
    label->installEventFilter(this);
    flowItems();
}

void MainToolbar::showStayOnTop(bool onTop)
{
    const bool wasShowing = std::exchange(m_showingState, true);
    itemAction(kStayOnTopPosition)->setChecked(onTop);
    m_showingState = wasShowing;
}

// A click, an item's key or a screen reader's press. A check button has asked already, when
// its check changed.
void MainToolbar::onActionTriggered(QAction* action)
{
    const int position = static_cast<int>(actions().indexOf(action));
    if (position >= 0 && !action->isCheckable()) {
        emit commandRequested(position);
    }
}

void MainToolbar::onStayOnTopToggled(bool)
{
    if (!m_showingState) {
        emit commandRequested(kStayOnTopPosition);
    }
}

// Puts the items in as many rows as the toolbar's width needs, at the current font, and makes
// the toolbar as high as its rows. A toolbar that Qt lays out would hide what does not fit
// behind an overflow button instead; its own layout is switched off.
void MainToolbar::flowItems()
{
    const QList<QAction*> items = actions();
    QList<QWidget*> widgets;
    ToolbarFlowInput input;
    for (QAction* action : items) {
        QWidget* widget = widgetForAction(action);
        if (widget == nullptr) {
            return; // still being built
        }
        widgets << widget;
        input.isSeparator << action->isSeparator();
        input.itemSizes << (action->isSeparator() ? widget->sizeHint()
                                                  : ToolbarButtonSize(widget, action));
    }
    input.width = width();
    const QMargins style = layout()->contentsMargins();
    input.margins =
        QMargins(style.left(), kDividerHeight + kRowPadding, style.right(), kRowPadding);
    input.spacing = layout()->spacing();
    if (m_coveringLabel != nullptr && m_coveringLabel->parentWidget() == parentWidget()) {
        input.keepClear = QRect(mapFromParent(m_coveringLabel->pos()), m_coveringLabel->size());
    }

    const ToolbarFlow flow = FlowToolbarItems(input);
    for (qsizetype item = 0; item < widgets.size(); ++item) {
        widgets[item]->setGeometry(flow.places[item]);
        if (widgets[item]->isHidden()) {
            widgets[item]->show();
        }
    }
    // The window's layout then gives the toolbar its new height, and the panes follow.
    if (minimumHeight() != flow.height || maximumHeight() != flow.height) {
        setFixedHeight(flow.height);
    }
}

bool MainToolbar::event(QEvent* event)
{
    switch (event->type()) {
    // A new width, or a new font or style: the buttons have taken the new font before the
    // toolbar hears of it, so the rows can be worked out at once.
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Show:
        flowItems();
        break;
    // An item added or changed: its button may hear of it only after the toolbar.
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
    case QEvent::ActionRemoved:
    case QEvent::LayoutRequest:
        m_flowSoon->request();
        break;
    default:
        break;
    }
    return QToolBar::event(event);
}

// The buttons show no tips but the one that says why 置顶 is greyed; the covering label grows
// with its font, and the buttons beneath it make room.
bool MainToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_coveringLabel) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            flowItems();
        }
        return false;
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* button = qobject_cast<QToolButton*>(watched);
        const QAction* stayOnTop = itemAction(kStayOnTopPosition);
        return button == nullptr || button->defaultAction() != stayOnTop || stayOnTop->isEnabled();
    }
    return false;
}

// In place of the style's panel, which draws its line along the bottom edge: the window's own
// face colour with an etched line, dark over light, along the top edge.
void MainToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
}
