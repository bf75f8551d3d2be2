// The account list with one very long remark in view, against the same list with a short one:
// the list's first paint in a new window, and a selection change to and from the long row, in
// rounds that alternate between the two data files. What a long text may cost is one cell's
// worth of shaping, not the whole text's.

#include "detail/DetailView.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainWindow.h"
#include "PageProbe.h"
#include "RawDatabase.h"
#include "SampleAccount.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kAccounts = 30;
// The account whose remark is long in one file: the second row, in view from the start.
constexpr int kLongRow = 1;
constexpr qsizetype kLongRemarkBytes = 10 * 1024 * 1024;
constexpr int kRounds = 31;
// Clicks in each round, on the long row and on its neighbour in turn: each repaints the long row.
constexpr int kClicks = 10;
constexpr double kMostRatio = 1.5;

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double Milliseconds(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Times each paint of a widget: the event is handed on from inside the filter, so that the
// time is the widget's own painting and nothing else of the repaint around it.
class PaintTimer : public QObject
{
public:
    explicit PaintTimer(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

    QList<double> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_inside) {
            return false;
        }
        m_inside = true;
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::sendEvent(watched, event);
        paints.append(Milliseconds(clock));
        m_inside = false;
        return true;
    }

private:
    bool m_inside = false;
};

// A remark of `bytes` bytes of everyday Chinese on one line, as a user might paste it.
QByteArray LongRemark(qsizetype bytes)
{
    const QByteArray sentence("这是一段很长的备注，记录了这个帐号的来龙去脉和各种注意事项。");
    QByteArray remark = sentence.repeated(bytes / sentence.size() + 1);
    remark.truncate(bytes - bytes % 3); // whole characters of three bytes each
    return remark;
}

struct Round
{
    double firstPaint = -1; // ms the list's first paint took
    QList<double> clicks;   // ms from each click to its repaint and render being done
};

} // namespace

class ListCellsBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void longRemarkInView();

private:
    // One fresh window whose list shows the accounts of `listed`: its list's first paint, then
    // clicks. The window's store reads the short file meanwhile, so that the detail pane shows
    // the same pages whichever list it is.
    Round measure(const QString& listed);
    // Puts a copy of `from` where the program reads its data file.
    bool putDataFile(const QString& from);

    QTemporaryDir m_dir;
    QString m_shortFile;
    QString m_longFile;
};

void ListCellsBenchmark::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ProgramDirectory = m_dir.path();
    m_shortFile = m_dir.filePath(QStringLiteral("short.dat"));
    m_longFile = m_dir.filePath(QStringLiteral("long.dat"));
    QVERIFY(WriteRealisticAccounts(m_shortFile, kAccounts));
    QVERIFY(QFile::copy(m_shortFile, m_longFile));
    RawDatabase db(m_longFile);
    sqlite3_stmt* update = nullptr;
    QVERIFY(sqlite3_prepare_v2(db.handle(), "UPDATE UserAccount SET Remark = ? WHERE ID = ?", -1,
                               &update, nullptr) == SQLITE_OK);
    const QByteArray remark = LongRemark(kLongRemarkBytes);
    sqlite3_bind_text(update, 1, remark.constData(), static_cast<int>(remark.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int(update, 2, kLongRow + 1);
    const int stepped = sqlite3_step(update);
    sqlite3_finalize(update);
    QCOMPARE(stepped, SQLITE_DONE);
}

bool ListCellsBenchmark::putDataFile(const QString& from)
{
    const QString file = DataFilePathIn(m_dir.path());
    return (!QFile::exists(file) || QFile::remove(file)) && QFile::copy(from, file);
}

Round ListCellsBenchmark::measure(const QString& listed)
{
    Round round;
    if (!putDataFile(listed)) {
        return round;
    }
    auto window = std::make_unique<MainWindow>();
    if (!putDataFile(m_shortFile)) {
        return round;
    }
    AccountList* list = window->accountList();
    auto* timer = new PaintTimer(list->viewport());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return round;
    }
    if (!QTest::qWaitFor([timer] { return !timer->paints.isEmpty(); }, 10000)) {
        return round;
    }
    round.firstPaint = timer->paints.first();

    // The pane's first page is written before the clicks, so that they all cost the same.
    QWebEngineView* view = window->detailView();
    if (!WaitUntilShown(view, 30000)) {
        round.firstPaint = -1;
        return round;
    }
    QCoreApplication::processEvents();
    const int rowHeight = list->rowHeight(0);
    for (int click = 0; click < kClicks; ++click) {
        const int row = click % 2 == 0 ? kLongRow : kLongRow + 1;
        const QPoint place(list->columnViewportPosition(2) + 10,
                           list->rowViewportPosition(row) + rowHeight / 2);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place);
        // The click's repaint, and the render of the account it selected.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        round.clicks.append(Milliseconds(clock));
        // The engine's part of the render, the same for both lists, ends before the next click.
        if (list->SelectedAccountRow() != row || !WaitUntilShown(view, 30000)) {
            round.firstPaint = -1;
            return round;
        }
    }
    return round;
}

void ListCellsBenchmark::longRemarkInView()
{
    // One round of each first, so that fonts and the web engine are warm for all that count.
    measure(m_shortFile);
    measure(m_longFile);
    QList<double> paints[2];
    QList<double> clicks[2];
    for (int round = 0; round < kRounds; ++round) {
        // Interleaved, the order turning each round, so that a busy moment spreads over both.
        for (int which : {round % 2, 1 - round % 2}) {
            const Round measured = measure(which == 0 ? m_shortFile : m_longFile);
            QVERIFY(measured.firstPaint >= 0);
            paints[which].append(measured.firstPaint);
            clicks[which].append(measured.clicks);
        }
    }
    const double paintRatio = Median(paints[1]) / Median(paints[0]);
    const double clickRatio = Median(clicks[1]) / Median(clicks[0]);
    qInfo("The list with a %lld MB remark in view against a short one, medians of %d "
          "interleaved rounds, each a new window:",
          static_cast<long long>(kLongRemarkBytes / (1024 * 1024)), kRounds);
    qInfo("  first paint of the list: %8.2f ms against %8.2f ms (%.2f x)", Median(paints[1]),
          Median(paints[0]), paintRatio);
    qInfo("  click on the row or its neighbour, to its repaint (median of %lld): %8.2f ms "
          "against %8.2f ms (%.2f x)",
          static_cast<long long>(clicks[0].size()), Median(clicks[1]), Median(clicks[0]),
          clickRatio);
    QVERIFY2(paintRatio <= kMostRatio, "the long remark makes the list's first paint slow");
    QVERIFY2(clickRatio <= kMostRatio, "the long remark makes a selection change slow");
}

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The web view refuses to run as root with its sandbox.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // A list that shapes whole texts takes seconds a paint: room to report it rather than stop.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
        qputenv("QTEST_FUNCTION_TIMEOUT", "1500000");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ListCellsBenchmark benchmark;
    return QTest::qExec(&benchmark, argc, argv);
}

#include "bench_listcells.moc"
