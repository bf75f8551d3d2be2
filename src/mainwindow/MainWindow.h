// The main window: its creation, its parts' places, and the detail view it holds.
#pragma once

#include "mainwindow/AccountList.h"

class QAction;
class QMainWindow;
class QString;
class QWebEngineView;

// Creates the main window with all of its controls and runs OnMainWindowCreated; the caller
// shows it. Returns nullptr when the window cannot be created.
QMainWindow* CreateMainWindow();

// The main window, or nullptr while none exists.
QMainWindow* MainWindowWidget();

// The toolbar's item at `position` (0 to 14, separators included, left to right), or nullptr
// when there is no such item or no main window.
QAction* ToolbarAction(int position);

// The main window's detail view (objectName "DetailView"), or nullptr while no window exists.
// The window creates its view only after its first paint, so that it shows sooner; this
// creates it at once when that has not happened yet.
QWebEngineView* MainDetailView();

// The user guide shipped with the program: the first of
// <program directory>/../share/doc/account-memo/guide.html (an installed program, and the build
// tree, which mirrors that layout) and <program directory>/guide.html (a copied folder) that
// exists, or the empty text when neither does.
QString UserGuidePath(const QString& programDirectory);
