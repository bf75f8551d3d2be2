// How fast the store reads and writes data files of 1 000 to 100 000 accounts.
#include "DataFileWriter.h"
#include "SampleAccount.h"
#include "shell/ProgramState.h"
#include "store/Store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sqlite3.h>

// How fast the store is on data files of 1 000, 10 000 and 100 000 accounts: listing every
// account, the list's own read against a plain scan with the engine's C interface, the
// open-fetch-close of a selection, and the open-insert-close of a save.
class StoreBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void forEachAccountKeeping_data();
    void forEachAccountKeeping();
    void forEachAccount_data();
    void forEachAccount();
    void listRowsAgainstPlainScan_data();
    void listRowsAgainstPlainScan();
    void fetchOne_data();
    void fetchOne();
    void insertOne_data();
    void insertOne();

private:
    void sizes();
    QString fileFor(int accounts) const;

    QTemporaryDir dir_;
};

namespace {

// Run with this argument, a data file and "records" or "rows", the executable lists that file's
// accounts, keeping whole records or list rows, and prints "<accounts> <milliseconds>".
constexpr char kListArgument[] = "--list-accounts";

const int kSizes[] = {1'000, 10'000, 100'000};

} // namespace

QString StoreBenchmark::fileFor(int accounts) const
{
    return dir_.filePath(QStringLiteral("AccountData-%1.dat").arg(accounts));
}

void StoreBenchmark::initTestCase()
{
    QVERIFY(dir_.isValid());
    for (int accounts : kSizes) {
        // How the accounts got there does not matter to what is measured.
        QVERIFY(WriteRealisticAccounts(fileFor(accounts), accounts));
    }
}

void StoreBenchmark::cleanupTestCase()
{
    CloseStore();
}

void StoreBenchmark::sizes()
{
    QTest::addColumn<int>("accounts");
    for (int accounts : kSizes) {
        QTest::addRow("N=%d", accounts) << accounts;
    }
}

namespace {

// Runs `round` `rounds` times and reports the median of the times it returns, in
// milliseconds, as the result; the fastest and the slowest go to the log. The median shrugs off
// the other programs that share this machine.
template <typename Round> void ReportMedian(int rounds, Round round)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        times.push_back(round());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    qInfo("%s(%s): median %.3f ms, fastest %.3f ms, slowest %.3f ms over %d rounds",
          QTest::currentTestFunction(), QTest::currentDataTag(), median, times.front(),
          times.back(), rounds);
    QTest::setBenchmarkResult(median, QTest::WalltimeMilliseconds);
}

double MillisecondsOf(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

void StoreBenchmark::forEachAccountKeeping_data()
{
    QTest::addColumn<int>("accounts");
    QTest::addColumn<QString>("keep");
    for (const QString& keep : {QStringLiteral("rows"), QStringLiteral("records")}) {
        for (int accounts : kSizes) {
            const QString tag = QStringLiteral("N=%1, keeping %2").arg(accounts).arg(keep);
            QTest::newRow(qPrintable(tag)) << accounts << keep;
        }
    }
}

// The account list at start-up, each round in a new process (this executable, with
// kListArgument), whose heap is as fresh as the program's own at start-up; within one process,
// later rounds would measure the holes that freeing the previous round's records left behind.
// `keep` is what the caller keeps of each account: the whole record, or what a list row shows.
void StoreBenchmark::forEachAccountKeeping()
{
    QFETCH(int, accounts);
    QFETCH(QString, keep);
    ReportMedian(7, [&] {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kListArgument), fileFor(accounts), keep});
        if (!child.waitForFinished(60'000) || child.exitCode() != 0) {
            qFatal("the listing process failed");
        }
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (words.size() != 2 || words[0].toInt() != accounts) {
            qFatal("the listing process listed the wrong number of accounts");
        }
        return words[1].toDouble();
    });
}

void StoreBenchmark::forEachAccount_data()
{
    sizes();
}

// The same reading, with each record dropped by the visitor: the store's own share.
void StoreBenchmark::forEachAccount()
{
    QFETCH(int, accounts);
    DataFilePath = fileFor(accounts);
    ReportMedian(7, [&] {
        qsizetype visited = 0;
        QElapsedTimer timer;
        timer.start();
        if (OpenStore(false)) {
            ForEachAccount([&](AccountRecord&& record) { visited += !record.UserName.isEmpty(); });
        }
        CloseStore();
        const double elapsed = MillisecondsOf(timer);
        if (visited != accounts) {
            qFatal("visited %lld accounts of %d", qlonglong(visited), accounts);
        }
        return elapsed;
    });
}

namespace {

// The list's four columns, as both readers below select them.
constexpr char kListRowsQuery[] =
    "SELECT ID, WebSite, UserName, Remark FROM UserAccount ORDER BY ID ASC";

// What both readers do with a row: as little as can be, the same for both, and not optimised
// away.
struct RowSink
{
    qint64 rows = 0;
    qint64 checksum = 0;

    void take(qint64 id, std::size_t a, std::size_t b, std::size_t c)
    {
        ++rows;
        checksum += id + qint64(a + b + c);
    }
};

// The store's read for the list: open, ForEachListRow, close.
double ListRowsThroughTheStore(RowSink& sink)
{
    QElapsedTimer timer;
    timer.start();
    if (OpenStore(false)) {
        ForEachListRow([&](qint64 id, std::string_view webSite, std::string_view userName,
                           std::string_view remark) {
            sink.take(id, webSite.size(), userName.size(), remark.size());
        });
    }
    CloseStore();
    return MillisecondsOf(timer);
}

// The floor: the same query through the engine's C interface on a connection of its own.
double ListRowsPlainScan(const QByteArray& path, RowSink& sink)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, kListRowsQuery, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::size_t sizes[3] = {};
            for (int column = 1; column <= 3; ++column) {
                sqlite3_column_text(statement, column);
                sizes[column - 1] = std::size_t(sqlite3_column_bytes(statement, column));
            }
            sink.take(sqlite3_column_int(statement, 0), sizes[0], sizes[1], sizes[2]);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return MillisecondsOf(timer);
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

void StoreBenchmark::listRowsAgainstPlainScan_data()
{
    QTest::addColumn<int>("accounts");
    QTest::addColumn<int>("rounds");
    QTest::newRow("N=10000") << 10'000 << 31;
    QTest::newRow("N=100000") << 100'000 << 11;
}

// The list's read (ForEachListRow) against the floor of a plain C scan of the same four
// columns of the same file, in interleaved rounds (each pair in turn order), as medians and
// their ratio. The file is in the page cache for both.
void StoreBenchmark::listRowsAgainstPlainScan()
{
    QFETCH(int, accounts);
    QFETCH(int, rounds);
    DataFilePath = fileFor(accounts);
    const QByteArray path = QFile::encodeName(DataFilePath);
    std::vector<double> store;
    std::vector<double> plain;
    for (int round = 0; round < rounds; ++round) {
        RowSink storeSink;
        RowSink plainSink;
        if (round % 2 == 0) {
            store.push_back(ListRowsThroughTheStore(storeSink));
            plain.push_back(ListRowsPlainScan(path, plainSink));
        } else {
            plain.push_back(ListRowsPlainScan(path, plainSink));
            store.push_back(ListRowsThroughTheStore(storeSink));
        }
        QCOMPARE(storeSink.rows, qint64(accounts));
        QCOMPARE(storeSink.checksum, plainSink.checksum);
        QCOMPARE(plainSink.rows, qint64(accounts));
    }
    const double storeMedian = Median(store);
    const double plainMedian = Median(plain);
    qInfo("list rows, %d accounts: store %.3f ms, plain C scan %.3f ms (medians of %d "
          "interleaved rounds), ratio %.2f",
          accounts, storeMedian, plainMedian, rounds, storeMedian / plainMedian);
    QTest::setBenchmarkResult(storeMedian, QTest::WalltimeMilliseconds);
}

void StoreBenchmark::fetchOne_data()
{
    sizes();
}

// A selection in the list: open, fetch one account by ID, close.
void StoreBenchmark::fetchOne()
{
    QFETCH(int, accounts);
    DataFilePath = fileFor(accounts);
    qint64 id = 0;
    ReportMedian(501, [&] {
        id = (id + 7919) % accounts + 1; // wanders over the whole table
        QElapsedTimer timer;
        timer.start();
        OpenStore(false);
        const FetchResult result = FetchAccountById(id);
        CloseStore();
        const double elapsed = MillisecondsOf(timer);
        if (result.record.ID != id) {
            qFatal("fetched ID %lld for %lld", qlonglong(result.record.ID), qlonglong(id));
        }
        return elapsed;
    });
}

void StoreBenchmark::insertOne_data()
{
    sizes();
}

// A save of a new account: open, insert, close. Bounded by the flushes to the disk.
void StoreBenchmark::insertOne()
{
    QFETCH(int, accounts);
    DataFilePath = fileFor(accounts);
    const AccountRecord account = MakeAccount(QStringLiteral("www.example.com.cn"));
    ReportMedian(101, [&] {
        QElapsedTimer timer;
        timer.start();
        StoreResult result;
        if (OpenStore(false)) {
            result = InsertAccount(account);
        }
        CloseStore();
        const double elapsed = MillisecondsOf(timer);
        if (!result.stored()) {
            qFatal("insert refused: %d", int(result.failure));
        }
        return elapsed;
    });
}

namespace {

// What a list row keeps of an account: its ID and the three texts it shows.
struct ListRow
{
    qint64 id;
    QString webSite;
    QString userName;
    QString remark;
};

int ListAccounts(const char* path, const char* keep)
{
    DataFilePath = QString::fromLocal8Bit(path);
    const bool wholeRecords = std::strcmp(keep, "records") == 0;
    std::vector<AccountRecord> records;
    std::vector<ListRow> rows;
    QElapsedTimer timer;
    timer.start();
    if (OpenStore(false)) {
        ForEachAccount([&](AccountRecord&& record) {
            if (wholeRecords) {
                records.push_back(std::move(record));
            } else {
                rows.push_back({record.ID, std::move(record.WebSite), std::move(record.UserName),
                                std::move(record.Remark)});
            }
        });
    }
    CloseStore();
    const double elapsed = MillisecondsOf(timer);
    const std::size_t listed = records.size() + rows.size();
    std::printf("%zu %.3f\n", listed, elapsed);
    return listed == 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kListArgument) == 0) {
        return ListAccounts(argv[2], argv[3]);
    }
    QCoreApplication app(argc, argv);
    StoreBenchmark benchmark;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&benchmark, argc, argv);
}
#include "bench_store.moc"
