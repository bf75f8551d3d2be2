// DetailView's place in the main window: the web view, its page made first, and a stand-in frame.
#pragma once

#include <QObject>
#include <QRect>

struct AccountRecord;
class DeferredCall;
class QFrame;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

// Bringing up the web engine takes longer than everything else at start-up together, and most
// of that time this thread only waits for the engine's helper processes; its renderer then
// starts on its own, in parallel. So the pane's page is made first of all, and the view that
// shows it (cheap once the page exists) only after the window's first paint; until then a frame
// that looks like the empty page (white with its border) holds the view's place. Anything that
// needs the view sooner makes it at once.
class DetailPane final : public QObject
{
public:
    // Makes the page, which starts the engine and takes the empty page, and the frame; both
    // belong to `window`.
    explicit DetailPane(QWidget* window);

    // DetailView (objectName "DetailView"), made now if it is not there yet.
    QWebEngineView* view();
    // Makes the view once the events waiting now have been handled (after the first paint).
    void makeViewSoon();
    // Renders the account, or the empty page for the empty record (ShowAccountDetails).
    void showAccount(const AccountRecord& record);
    // Puts the view, or the frame in its place, at `rect` in the window.
    void setGeometry(const QRect& rect);

private:
    QWidget* m_window = nullptr;
    QFrame* m_frame = nullptr;
    // The page until the view that shows it is made; then the view's own.
    QWebEnginePage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
    DeferredCall* m_viewSoon = nullptr;
};
