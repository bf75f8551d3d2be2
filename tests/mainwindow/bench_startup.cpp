// The start-up as its user meets it, for data files of 0, 10 000, 100 000 and 1 000 000 everyday
// accounts: from starting the real program on a private X server to its window being mapped,
// and to the first account's page being on the screen after Down is pressed the moment the
// window maps. The floor is a bare window with a web view that shows a page on Down, measured
// the same way in the same interleaved runs. Also the main process's memory per account, the
// list's fill against a plain C scan of the same four columns (each in a new process), and the
// time from a key press in the list to the selected account's page, in this process.

#include "detail/DetailView.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/AccountRows.h"
#include "mainwindow/MainWindow.h"
#include "PageProbe.h"
#include "SampleAccount.h"
#include "ScreenProbe.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "store/Store.h"
#include "XServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebEngineView>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kRuns = 11;
const QList<int> kCounts{0, 10'000, 100'000, 1'000'000};

// The detail pane's place in the window, and the top of it, where a page's first lines are.
const QRect kPageTop(243 + 4, 33 + 4, 227 - 8, 56);
constexpr std::uint32_t kDownKey = 0xff54;
constexpr std::uint32_t kEscapeKey = 0xff1b;

// Run as "<benchmark> --fill <file>" or "--scan <file>", the executable reads the file's list
// once in this new process and prints the milliseconds it took, wall and processor time.
constexpr char kFillArgument[] = "--fill";
constexpr char kScanArgument[] = "--scan";

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double Milliseconds(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Milliseconds of processor time this process has used: on a machine shared with other work
// it tells what a piece of work costs, where the wall clock also tells how long it waited.
double ProcessorMilliseconds()
{
    timespec used = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

struct Cost
{
    double wall = -1;
    double processor = -1;
};

// The resident memory of a process, in bytes; 0 when it cannot be read.
double ResidentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
        }
    }
    return 0;
}

// What the list fill does at start-up, alone: open the store, keep every row, close it.
Cost TimeListFill(const QString& file)
{
    DataFilePath = file;
    const double processor = ProcessorMilliseconds();
    QElapsedTimer clock;
    clock.start();
    AccountRows rows;
    const RowsReadOutcome read = ReadAccountRows(rows);
    const Cost cost{Milliseconds(clock), ProcessorMilliseconds() - processor};
    return !read.outOfMemory && rows.size() > 0 ? cost : Cost();
}

// The least that reading the same four columns of every row costs: a plain C loop over the
// rows that touches each text and keeps nothing.
Cost TimePlainScan(const QString& file)
{
    const double processor = ProcessorMilliseconds();
    QElapsedTimer clock;
    clock.start();
    sqlite3* db = nullptr;
    sqlite3_stmt* rows = nullptr;
    long long sum = 0;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT ID, WebSite, UserName, Remark FROM UserAccount ORDER BY ID",
                           -1, &rows, nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW) {
            sum += sqlite3_column_int(rows, 0);
            for (int column = 1; column <= 3; ++column) {
                const unsigned char* text = sqlite3_column_text(rows, column);
                sum += sqlite3_column_bytes(rows, column) + (text != nullptr ? text[0] : 0);
            }
        }
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    const Cost cost{Milliseconds(clock), ProcessorMilliseconds() - processor};
    return sum > 0 ? cost : Cost();
}

struct Start
{
    double mapped = -1; // ms from start to the window mapped
    double page = -1;   // ms from start to the first account's page on the screen
    double memory = 0;  // resident bytes of the main process two seconds after the map
};

} // namespace

class StartupBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startup();
    void listFill();
    void selection();

private:
    // One start of `program`: Down as soon as its window maps; with `expectPage`, waits for
    // the page. A failed start has mapped -1.
    Start start(const QString& program, bool expectPage);
    // The same, starting again when a start fails: now and then a program here cannot reach
    // the X server at all ("could not load the Qt platform plugin"), the floor as well as ours.
    Start startRetrying(const QString& program, bool expectPage);
    // What a new process of this executable reports for `argument` and `file`.
    Cost costInNewProcess(const char* argument, const QString& file);

    XServer m_x;
    std::unique_ptr<ScreenProbe> m_screen;
    QList<std::shared_ptr<QTemporaryDir>> m_dirs;
    QMap<int, QString> m_programs;
};

void StartupBenchmark::initTestCase()
{
    QVERIFY2(m_x.start(), qPrintable(m_x.error()));
    m_screen = std::make_unique<ScreenProbe>(m_x.display());
    QVERIFY(m_screen->isConnected());
    for (int count : kCounts) {
        auto dir = std::make_shared<QTemporaryDir>();
        QVERIFY(dir->isValid());
        m_dirs.append(dir);
        const QString program = dir->filePath(QStringLiteral("account-memo"));
        QVERIFY(QFile::copy(QStringLiteral(MEMO_EXECUTABLE), program));
        if (count > 0) {
            QVERIFY(WriteRealisticAccounts(DataFilePathIn(dir->path()), count));
        }
        m_programs[count] = program;
    }
}

Start StartupBenchmark::start(const QString& program, bool expectPage)
{
    Start result;
    QProcess process;
    process.setProcessEnvironment(m_x.environment());
    m_screen->forgetEvents();
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted()) {
        return result;
    }
    const std::uint32_t window = m_screen->waitForWindow(
        process.processId(), 30000, [&] { return process.state() == QProcess::Running; });
    const double mapped = Milliseconds(clock);
    bool shown = !expectPage;
    if (window != 0 && m_screen->pressKey(window, kDownKey)) {
        const QRect pageTop = m_screen->onScreen(window, kPageTop);
        // A look at the screen every 2 ms costs the X server little next to the program.
        while (!shown && clock.elapsed() < 30000) {
            shown = m_screen->showsText(pageTop);
            if (!shown) {
                QThread::usleep(2000);
            }
        }
        if (shown) {
            result.page = Milliseconds(clock);
            QThread::msleep(static_cast<unsigned long>(qMax(0.0, mapped + 2000 - result.page)));
            result.memory = ResidentBytes(process.processId());
            result.mapped = mapped;
        }
        m_screen->pressKey(window, kEscapeKey);
    }
    if (!shown || window == 0) {
        qWarning("%s: %s", qPrintable(program),
                 window == 0 ? "no window" : "no page on the screen");
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    if (result.mapped < 0) {
        qWarning("%s", process.readAllStandardError().right(500).constData());
    }
    return result;
}

Start StartupBenchmark::startRetrying(const QString& program, bool expectPage)
{
    Start result;
    for (int attempt = 0; attempt < 3 && result.mapped < 0; ++attempt) {
        result = start(program, expectPage);
    }
    return result;
}

void StartupBenchmark::startup()
{
    // One start of each first, so that every measured start finds its files in the cache.
    start(QStringLiteral(MEMO_FLOOR_WINDOW), true);
    for (int count : kCounts) {
        start(m_programs[count], count > 0);
    }
    // Interleaved, so that a busy moment on the machine spreads over all of them.
    QList<Start> floor;
    QMap<int, QList<Start>> program;
    for (int run = 0; run < kRuns; ++run) {
        floor.append(startRetrying(QStringLiteral(MEMO_FLOOR_WINDOW), true));
        for (int count : kCounts) {
            program[count].append(startRetrying(m_programs[count], count > 0));
        }
    }
    const auto median = [](const QList<Start>& starts, double Start::*field) {
        QList<double> values;
        for (const Start& start : starts) {
            values.append(start.*field);
        }
        return Median(values);
    };

    const double floorMapped = median(floor, &Start::mapped);
    const double floorPage = median(floor, &Start::page);
    qInfo("Start-up, median of %d interleaved starts:", kRuns);
    qInfo("  %-26s window mapped %7.1f ms, page on Down %7.1f ms", "floor (bare window + view)",
          floorMapped, floorPage);
    for (int count : kCounts) {
        const double mapped = median(program[count], &Start::mapped);
        const double page = median(program[count], &Start::page);
        if (count == 0) {
            qInfo("  %7d accounts            window mapped %7.1f ms (%.2f x floor)", count, mapped,
                  mapped / floorMapped);
        } else {
            qInfo("  %7d accounts            window mapped %7.1f ms (%.2f x floor), first "
                  "account's page %7.1f ms (%.2f x floor)",
                  count, mapped, mapped / floorMapped, page, page / floorPage);
        }
    }
    const double base = median(program[0], &Start::memory);
    for (int count : kCounts) {
        if (count > 0) {
            const double memory = median(program[count], &Start::memory);
            qInfo("  main process memory with %7d accounts: %6.1f MB, %.0f B per account", count,
                  memory / 1e6, (memory - base) / count);
        }
    }
    for (const QList<Start>& starts :
         {floor, program[0], program[10'000], program[100'000], program[1'000'000]}) {
        for (const Start& start : starts) {
            QVERIFY(start.mapped >= 0);
        }
    }
}

Cost StartupBenchmark::costInNewProcess(const char* argument, const QString& file)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(argument), file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    return figures.size() == 2 ? Cost{figures[0].toDouble(), figures[1].toDouble()} : Cost();
}

void StartupBenchmark::listFill()
{
    for (int count : {100'000, 1'000'000}) {
        const QString file = DataFilePathIn(QFileInfo(m_programs[count]).path());
        QList<double> fills[2];
        QList<double> scans[2];
        for (int run = 0; run < kRuns + 1; ++run) {
            const Cost scan = costInNewProcess(kScanArgument, file);
            const Cost fill = costInNewProcess(kFillArgument, file);
            QVERIFY(scan.wall > 0 && fill.wall > 0);
            if (run > 0) { // the first pair brings the file into the cache
                scans[0].append(scan.wall);
                scans[1].append(scan.processor);
                fills[0].append(fill.wall);
                fills[1].append(fill.processor);
            }
        }
        qInfo("list fill of %7d accounts, median of %d new processes: %6.1f ms (processor "
              "%6.1f ms), %.2f us an account; plain C scan %6.1f ms (processor %6.1f ms); "
              "fill / scan %.2f (processor %.2f)",
              count, kRuns, Median(fills[0]), Median(fills[1]), Median(fills[0]) * 1000 / count,
              Median(scans[0]), Median(scans[1]), Median(fills[0]) / Median(scans[0]),
              Median(fills[1]) / Median(scans[1]));
    }
}

void StartupBenchmark::selection()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProgramDirectory = dir.path();
    QVERIFY(WriteRealisticAccounts(DataFilePathIn(dir.path()), 10000));
    auto* window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    AccountList* list = window->accountList();
    QWebEngineView* view = window->detailView();
    QTRY_VERIFY_WITH_TIMEOUT(IsDetailPageShown(view), 30000);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTRY_VERIFY(list->SelectedAccountRow() == 0 && IsDetailPageShown(view));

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
        times.append(Milliseconds(clock));
    }
    QCOMPARE(ShownValues(view).value(0), list->AccountRowText(list->SelectedAccountRow(), 0));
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
    if (argc == 3 &&
        (qstrcmp(argv[1], kFillArgument) == 0 || qstrcmp(argv[1], kScanArgument) == 0)) {
        QCoreApplication app(argc, argv);
        const QString file = QString::fromLocal8Bit(argv[2]);
        const Cost cost =
            qstrcmp(argv[1], kFillArgument) == 0 ? TimeListFill(file) : TimePlainScan(file);
        std::printf("%.3f %.3f\n", cost.wall, cost.processor);
        return cost.wall > 0 ? 0 : 1;
    }
    // The in-process part needs no screen; the web view refuses to run as root with its sandbox.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // Some sixty starts, each watched for two seconds for its memory, take longer than Qt Test's
    // five minutes for one test function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
        qputenv("QTEST_FUNCTION_TIMEOUT", "1500000");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    StartupBenchmark benchmark;
    return QTest::qExec(&benchmark, argc, argv);
}

#include "bench_startup.moc"
