// The detail pane's web view: creating the view, showing an account in it.
#pragma once

#include "store/AccountRecord.h"

class QObject;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

// Creates the HTML view that shows account pages: it runs the page's script, gives the copy
// links a clipboard, and opens the login link in the system's browser. Cheap to call once the
// web engine runs: the view starts loading its blank document in the background and takes
// pages at once. The first call of the process starts the engine (see CreateDetailPage).
QWebEngineView* CreateDetailView(QWidget* parent);

// The page of such a view, made before the view itself: it starts loading its blank document
// and takes pages at once, and a view made later with CreateDetailView(parent, page) shows it.
// The first page of the process starts the web engine, which takes longer than anything else at
// start-up; most of that time this thread only waits for the engine's helper processes.
QWebEnginePage* CreateDetailPage(QObject* parent);

// Creates the view for a page from CreateDetailPage, which from then on belongs to the view.
QWebEngineView* CreateDetailView(QWidget* parent, QWebEnginePage* page);

// Writes the page for `record` into `view` (or into a page from CreateDetailPage), replacing its
// whole document. May be called at any time after the view or the page is created; the last
// call wins.
void ShowAccountDetails(QWebEngineView* view, const AccountRecord& record);
void ShowAccountDetails(QWebEnginePage* page, const AccountRecord& record);

// True once the view's document holds the page of the last ShowAccountDetails call. The page is
// written asynchronously; a caller that must know it is there (a test, say) waits for this.
bool IsDetailPageShown(QWebEngineView* view);
