// How the main window's files hand each other its parts; used inside this folder only.
#pragma once

#include "mainwindow/MainWindowLayout.h"

#include <functional>

class QLabel;
class QMainWindow;
class QSize;
class QStatusBar;
class QString;
class QTableView;
class QToolBar;
class QWidget;

// The toolbar with its fifteen items, added to the window's top toolbar area. Its items wrap
// into as many rows as its width needs, and it is as high as its rows.
QToolBar* CreateMainToolbar(QMainWindow* window);

// No item of the toolbar goes under `label`, a sibling of the toolbar that lies over it.
void KeepToolbarClearOf(QWidget* label);

// AccountList: the list view over its rows, with its selection, mouse and key handling.
QTableView* CreateAccountList(QMainWindow* window);

// Fills the account list from the store, in ascending ID, and refreshes the count. The rows are
// read on another thread while `whileReading`, if given, runs on this one (and may create the
// list); nothing else may use the store until this returns.
void LoadAccountList(const std::function<void()>& whileReading = {});

// StatusBar: the count text, three sunken parts and the two links.
QStatusBar* CreateStatusBar(QMainWindow* window);

// A status-bar link (WebLink, IdLink): its caption underlined in blue SimSun, light blue under
// the mouse. Tab reaches it; a click, Enter, Space or a screen reader's press runs
// OnStatusLinkActivated. Its size is the designed one, or larger when the caption needs it.
QLabel* CreateStatusLink(QWidget* parent, const QString& objectName, const QString& caption,
                         QSize designedSize);

// A status-bar link was pressed: WebLink opens the user guide, IdLink nothing.
void OnStatusLinkActivated(QLabel* link);

// Points the help link at the user guide beside the program in `programDirectory`, if any.
void FindUserGuide(const QString& programDirectory);

// What the layout reads from the status bar (the links' sizes), and where it puts its parts.
void ReadStatusBarLayoutInput(MainLayoutInput& input);
void PlaceStatusBarParts(const MainLayout& layout, int statusHeight);
