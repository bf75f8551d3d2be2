// The detail pane's web view: preparing the engine, creating the view, showing an account in it.
#pragma once

#include "store/AccountRecord.h"

class QWebEngineView;
class QWidget;

// Sets up what the web engine reads once, when it starts: that the detail page is exposed to
// assistive technology (a screen reader) whenever one is listening. Call it before the
// QApplication exists, and so before the first web view or profile.
void PrepareWebEngine();

// Creates the HTML view that shows account pages: it runs the page's script, gives the copy
// links a clipboard, and opens the login link in the system's browser. Cheap to call: the view
// starts loading its blank document in the background and takes pages at once.
QWebEngineView* CreateDetailView(QWidget* parent);

// Writes the page for `record` into `view`, replacing its whole document. May be called at any
// time after CreateDetailView; the last call wins.
void ShowAccountDetails(QWebEngineView* view, const AccountRecord& record);

// True once the view's document holds the page of the last ShowAccountDetails call. The page is
// written asynchronously; a caller that must know it is there (a test, say) waits for this.
bool IsDetailPageShown(QWebEngineView* view);
