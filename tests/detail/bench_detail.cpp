#include "detail/DetailPage.h"
#include "detail/DetailView.h"
#include "PageProbe.h"
#include "SampleAccount.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <memory>

// Speed of the detail page: building it, and getting it into a warm view.
class DetailBenchmark : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void buildPage_data();
    void buildPage();
    void scriptRoundTrip();
    void showInView_data();
    void showInView();

private:
    std::unique_ptr<QWidget> m_window;
    QWebEngineView* m_view = nullptr;
};

namespace {

AccountRecord Typical()
{
    return MakeAccount(QStringLiteral("示例论坛"), QStringLiteral("zhang.san"));
}

AccountRecord WithRemarkOf(qsizetype bytesInGbk)
{
    AccountRecord r = Typical();
    // Mixed text: CJK, ASCII, markup and line breaks; sized as the GBK text would be (two
    // bytes for each of these CJK characters, one for ASCII).
    const QString unit = QStringLiteral("备注信息 remark <b>&</b>\r\n");
    qsizetype unitBytes = 0;
    for (const QChar c : unit) {
        unitBytes += c.unicode() < 0x80 ? 1 : 2;
    }
    QString remark;
    remark.reserve(bytesInGbk / unitBytes * unit.size() + unit.size());
    for (qsizetype bytes = 0; bytes < bytesInGbk; bytes += unitBytes) {
        remark += unit;
    }
    r.Remark = remark;
    return r;
}

// Shows the record and runs events until the document holds the page; milliseconds taken.
double TimeShow(QWebEngineView* view, const AccountRecord& record)
{
    QElapsedTimer timer;
    timer.start();
    ShowAccountDetails(view, record);
    if (!WaitUntilShownWithoutPolling(view, 120000)) {
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

// Runs an empty script and waits for its answer; milliseconds taken. The answer comes once the
// renderer has finished what it was busy with (parsing, layout).
double TimeRoundTrip(QWebEngineView* view)
{
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    view->page()->runJavaScript(QStringLiteral("0"), [&done](const QVariant&) { done = true; });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

void DetailBenchmark::initTestCase()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(479, 372);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // Cold: the first view of the process, its engine and renderer not yet started.
    QElapsedTimer timer;
    timer.start();
    m_view = CreateDetailView(m_window.get());
    const double created = timer.nsecsElapsed() / 1e6;
    m_view->setGeometry(0, 0, 479, 300);
    m_view->show();
    ShowAccountDetails(m_view, Typical());
    QVERIFY(WaitUntilShownWithoutPolling(m_view, 60000));
    qInfo("Cold start: CreateDetailView %.1f ms; first page written %.1f ms after it was called",
          created, timer.nsecsElapsed() / 1e6);
    timer.restart();
    delete CreateDetailView(m_window.get());
    qInfo("A further CreateDetailView: %.1f ms", timer.nsecsElapsed() / 1e6);
}

void DetailBenchmark::cleanupTestCase()
{
    m_window.reset();
}

void DetailBenchmark::buildPage_data()
{
    QTest::addColumn<AccountRecord>("record");
    QTest::newRow("typical account") << Typical();
    QTest::newRow("1 MB remark") << WithRemarkOf(1 << 20);
}

void DetailBenchmark::buildPage()
{
    QFETCH(AccountRecord, record);
    QString page;
    QBENCHMARK
    {
        page = BuildDetailPage(record);
    }
    QVERIFY(page.size() > AccountDetailPage.size());
}

void DetailBenchmark::showInView_data()
{
    QTest::addColumn<AccountRecord>("record");
    QTest::addColumn<int>("rounds");
    QTest::newRow("typical account") << Typical() << 50;
    QTest::newRow("1 MB remark") << WithRemarkOf(1 << 20) << 5;
    QTest::newRow("5 MB remark") << WithRemarkOf(5 << 20) << 2;
}

void DetailBenchmark::showInView()
{
    QFETCH(AccountRecord, record);
    QFETCH(int, rounds);

    QList<double> times;
    QList<double> settled;
    for (int i = 0; i < rounds; ++i) {
        // Alternate with a different account so that every round really replaces the page.
        AccountRecord other = Typical();
        other.UserName = QString::number(i);
        QVERIFY(TimeShow(m_view, other) >= 0);
        TimeRoundTrip(m_view);
        const double ms = TimeShow(m_view, record);
        QVERIFY(ms >= 0);
        times.append(ms);
        // The written page still has to be laid out and painted before the renderer is free.
        settled.append(ms + TimeRoundTrip(m_view));
    }
    std::sort(times.begin(), times.end());
    std::sort(settled.begin(), settled.end());
    qInfo("ShowAccountDetails until written, %s: median %.2f ms, best %.2f ms, worst %.2f ms "
          "(%d rounds); until the renderer is free again: median %.2f ms",
          QTest::currentDataTag(), times[times.size() / 2], times.front(), times.back(), rounds,
          settled[settled.size() / 2]);
}

void DetailBenchmark::scriptRoundTrip()
{
    // The floor under every write: a script that does nothing, there and back.
    QList<double> times;
    for (int i = 0; i < 50; ++i) {
        times.append(TimeRoundTrip(m_view));
    }
    std::sort(times.begin(), times.end());
    qInfo("Empty script round trip: median %.2f ms, best %.2f ms, worst %.2f ms (50 rounds)",
          times[25], times.front(), times.back());
}

QTEST_MAIN(DetailBenchmark)
#include "bench_detail.moc"
