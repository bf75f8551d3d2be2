#pragma once

#include "store/AccountRecord.h"

class QWebEngineView;
class QWidget;

// Creates the HTML view that shows account pages: it runs the page's script, gives the copy
// links a clipboard, and opens the login link in the system's browser.
QWebEngineView* CreateDetailView(QWidget* parent);

// Writes the page for `record` into `view`, replacing its whole document. May be called at any
// time after CreateDetailView; the last call wins.
void ShowAccountDetails(QWebEngineView* view, const AccountRecord& record);
