// The main window's toolbar: its fifteen items in rows, their keys, and the command each asks for.
#pragma once

#include <QPointer>
#include <QToolBar>

class DeferredCall;

// Positions of the toolbar's items, separators included, counted from 0 at the left.
inline constexpr int kAddPosition = 1;
inline constexpr int kModifyPosition = 3;
inline constexpr int kDeletePosition = 5;
inline constexpr int kBackupPosition = 7;
inline constexpr int kRestorePosition = 9;
inline constexpr int kSettingsPosition = 11;
inline constexpr int kStayOnTopPosition = 13;
inline constexpr int kToolbarItemCount = 15;

// MainToolbar: separators and buttons with a 16 x 16 image and their caption beside it, a
// divider line along the top edge, and no tool tips. Its items wrap into as many rows as its
// width needs, and it is as high as its rows. A click, an item's key or a screen reader's press
// or toggle asks for the item's command (commandRequested); the toolbar runs none itself.
// 置顶's check shows what the window is, which only the command knows (showStayOnTop). Where
// the window system lets no program keep its window on top (Wayland), 置顶 is greyed and its
// tip says why.
class MainToolbar final : public QToolBar
{
    Q_OBJECT

public:
    explicit MainToolbar(QWidget* parent);

    // The item at `position` (0 to 14, separators included, left to right), or nullptr.
    QAction* itemAction(int position) const;

    // No item goes under `label`, a sibling of the toolbar that lies over it.
    void keepClearOf(QWidget* label);

    // Checks 置顶 when the window stays on top, and clears it when not, asking for nothing.
    void showStayOnTop(bool onTop);

signals:
    void commandRequested(int position);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void addItems();
    void onActionTriggered(QAction* action);
    void onStayOnTopToggled(bool checked);
    void flowItems();

    QPointer<QWidget> m_coveringLabel;
    // The rows worked out again once the events waiting now have been handled.
    DeferredCall* m_flowSoon = nullptr;
    // Set while showStayOnTop changes the check: the change asks for no command.
    bool m_showingState = false;
};
