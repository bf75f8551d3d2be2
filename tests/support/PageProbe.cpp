// Reading what a detail view shows: scripts run in its page, and waits for its pages.
#include "PageProbe.h"

#include "detail/DetailView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace {

// Polls `condition` while events run, until it holds or the time is up.
template <typename Condition> bool WaitFor(Condition condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

} // namespace

QVariant EvaluateScript(QWebEngineView* view, const QString& script, int timeoutMs)
{
    if (view == nullptr || view->page() == nullptr) {
        return QVariant();
    }
    struct Result
    {
        bool done = false;
        QVariant value;
    };
    auto result = std::make_shared<Result>();
    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    view->page()->runJavaScript(script, QWebEngineScript::MainWorld,
                                [result, loopGuard](const QVariant& value) {
                                    result->done = true;
                                    result->value = value;
                                    if (loopGuard) {
                                        loopGuard->quit();
                                    }
                                });
    if (!result->done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return result->value;
}

QString RunScript(QWebEngineView* view, const QString& script, int timeoutMs)
{
    return EvaluateScript(view, script, timeoutMs).toString();
}

QString DocumentText(QWebEngineView* view)
{
    return RunScript(view, QStringLiteral("document.body ? document.body.innerText : ''"));
}

QStringList ShownValues(QWebEngineView* view)
{
    const QVariant value = EvaluateScript(view, QStringLiteral(R"JS(
(function () {
    var rows = document.querySelectorAll('body > table > tbody > tr');
    var values = [];
    for (var i = 0; i < rows.length; ++i) {
        values.push(rows[i].cells.length > 1 ? rows[i].cells[1].textContent : '');
    }
    return values;
})()
)JS"));
    return value.toStringList();
}

bool WaitUntilShown(QWebEngineView* view, int timeoutMs)
{
    return WaitFor([&] { return IsDetailPageShown(view); }, timeoutMs);
}

bool WaitUntilShownWithoutPolling(QWebEngineView* view, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!IsDetailPageShown(view)) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool WaitForShownValues(QWebEngineView* view, const QStringList& values, int timeoutMs)
{
    return WaitFor([&] { return ShownValues(view) == values; }, timeoutMs);
}
