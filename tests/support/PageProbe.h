// Reading what a detail view shows, for tests and benchmarks.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QWebEngineView;

// Reading what a QWebEngineView shows, for tests: each call runs a script in the view's page
// and waits (in a local event loop, at most `timeoutMs`) for its result.

// The script's result as a variant; an invalid QVariant when it gave none in time.
QVariant EvaluateScript(QWebEngineView* view, const QString& script, int timeoutMs = 10000);

// The script's result as text.
QString RunScript(QWebEngineView* view, const QString& script, int timeoutMs = 10000);

// What the page shows as text (document.body.innerText); white space as rendered.
QString DocumentText(QWebEngineView* view);

// The text of the value cells of the account page (site, login address, user name, password,
// e-mail, mobile, protection, remark), exactly as the document holds them; an empty list while
// the view shows the blank page or no page. The document holds a value as typed, except that
// the HTML parser turns CR LF and a lone CR into LF, and a value of blanks only is one U+00A0.
QStringList ShownValues(QWebEngineView* view);

// Waits until the page of the last ShowAccountDetails call is in the view's document (see
// IsDetailPageShown); the time is spent running events, as the program would.
bool WaitUntilShown(QWebEngineView* view, int timeoutMs = 10000);

// The same for a benchmark: woken by the view's own events rather than a poll interval, so that
// the time it takes is the page's.
bool WaitUntilShownWithoutPolling(QWebEngineView* view, int timeoutMs = 10000);

// Waits until ShownValues(view) equals `values` (an empty list waits for the blank page).
bool WaitForShownValues(QWebEngineView* view, const QStringList& values, int timeoutMs = 10000);
