// How long the program takes from process start to its window shown with the list filled,
// for data files of 0, 10 000 and 100 000 accounts, next to a bare window with a web view (the
// floor). Measured from outside, as a user sees it: the real executable on a private X server,
// polled with xdotool until its window is mapped. Also the time from a key press in the list to
// the selected account's page, in this process.

#include "DataFileWriter.h"
#include "detail/DetailView.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainWindow.h"
#include "PageProbe.h"
#include "SampleAccount.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "XServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>

namespace {

constexpr int kRuns = 5;

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

class StartupBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startup();
    void selection();

private:
    // Milliseconds from starting `program` to its window being mapped; -1 on failure.
    double timeToWindow(const QString& program);

    XServer m_x;
};

void StartupBenchmark::initTestCase()
{
    QVERIFY2(m_x.start(), qPrintable(m_x.error()));
}

double StartupBenchmark::timeToWindow(const QString& program)
{
    QProcess process;
    // Polling without a pause would take a core from the program being measured.
    const StartedProgram started = m_x.startProgram(process, program, QString(), 30000, 2);
    if (started.window.isEmpty()) {
        qWarning("%s showed no window: %s", qPrintable(program), qPrintable(started.failure));
        return -1;
    }
    m_x.pressKey(started.window, QStringLiteral("Escape"));
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return started.msToWindow;
}

void StartupBenchmark::startup()
{
    QList<double> floorTimes;
    QMap<int, QList<double>> programTimes;
    const QList<int> counts{0, 10000, 100000};

    QList<QTemporaryDir*> dirs;
    QMap<int, QString> programs;
    for (int count : counts) {
        auto* dir = new QTemporaryDir;
        dirs.append(dir);
        QVERIFY(dir->isValid());
        const QString program = dir->filePath(QStringLiteral("account-memo"));
        QVERIFY(QFile::copy(QStringLiteral(MEMO_EXECUTABLE), program));
        if (count > 0) {
            QVERIFY(WriteDataFile(DataFilePathIn(dir->path()), NumberedAccounts(count)));
        }
        programs[count] = program;
    }

    // One run of each first, so that every measured run finds the libraries in the cache.
    timeToWindow(QStringLiteral(MEMO_FLOOR_WINDOW));
    timeToWindow(programs[0]);
    // Interleaved, so that a busy moment on the machine spreads over all of them.
    for (int run = 0; run < kRuns; ++run) {
        floorTimes.append(timeToWindow(QStringLiteral(MEMO_FLOOR_WINDOW)));
        for (int count : counts) {
            programTimes[count].append(timeToWindow(programs[count]));
        }
    }
    qDeleteAll(dirs);

    const double floor = Median(floorTimes);
    qInfo("start-up to window shown, median of %d runs:", kRuns);
    qInfo("  floor (bare window with a web view): %7.1f ms", floor);
    for (int count : counts) {
        const double median = Median(programTimes[count]);
        qInfo("  %6d accounts: %7.1f ms (%.2f x floor)", count, median, median / floor);
        QVERIFY(!programTimes[count].contains(-1));
    }
    QVERIFY(!floorTimes.contains(-1));
}

void StartupBenchmark::selection()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProgramDirectory = dir.path();
    QVERIFY(WriteDataFile(DataFilePathIn(dir.path()), NumberedAccounts(10000)));
    QMainWindow* window = CreateMainWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* list = window->findChild<QTableView*>("AccountList");
    QWebEngineView* view = MainDetailView();
    QTRY_VERIFY_WITH_TIMEOUT(IsDetailPageShown(view), 30000);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTRY_VERIFY(SelectedAccountRow() == 0 && IsDetailPageShown(view));

    // From the key press to the page in the view's document; the first rounds warm up.
    QList<double> times;
    for (int step = 0; step < 40; ++step) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(list, Qt::Key_Down);
        // The list renders once the key's event is done: let that happen, then wait for the
        // page to be in the document.
        QCoreApplication::processEvents();
        QVERIFY(!IsDetailPageShown(view));
        QVERIFY(WaitUntilShownWithoutPolling(view));
        times.append(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    QCOMPARE(ShownValues(view).value(0), AccountRowText(SelectedAccountRow(), 0));
    times.remove(0, 10);
    qInfo("key press to the selected account's page in the view, median of %lld: %.1f ms "
          "(fastest %.1f ms, slowest %.1f ms)",
          static_cast<long long>(times.size()), Median(times),
          *std::min_element(times.begin(), times.end()),
          *std::max_element(times.begin(), times.end()));
    delete window;
}

int main(int argc, char* argv[])
{
    // The in-process part needs no screen; the web view refuses to run as root with its sandbox.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    StartupBenchmark benchmark;
    return QTest::qExec(&benchmark, argc, argv);
}

#include "bench_startup.moc"
