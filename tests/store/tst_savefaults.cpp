// Tests of a save struck by the file system: a power cut at any moment, a full disk, no rights.
#include "PowerCut.h"
#include "RawDatabase.h"
#include "SampleAccount.h"
#include "shell/ProgramState.h"
#include "store/Store.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <cerrno>

namespace {

const QString kDataFileName = QStringLiteral("AccountData.dat");

QList<AccountRecord> StoredAccounts()
{
    QList<AccountRecord> accounts;
    if (OpenStore(false)) {
        ForEachAccount([&](AccountRecord&& record) { accounts << record; });
    }
    CloseStore();
    return accounts;
}

QString Describe(const QList<AccountRecord>& accounts)
{
    QStringList rows;
    for (const AccountRecord& account : accounts) {
        rows << QStringLiteral("%1 %2 %3").arg(account.ID).arg(account.WebSite, account.UserName);
    }
    return QLatin1Char('[') + rows.join(QStringLiteral("; ")) + QLatin1Char(']');
}

bool WriteImage(const QString& directory, const DirectoryImage& image)
{
    for (auto file = image.cbegin(); file != image.cend(); ++file) {
        QFile out(directory + QLatin1Char('/') + file.key());
        if (!out.open(QIODevice::WriteOnly) || out.write(file.value()) != file.value().size()) {
            return false;
        }
    }
    return true;
}

} // namespace

class SaveFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everySaveSurvivesAPowerCutRightAfterItReturns();
    void faultsAreReportedWithTheirReason_data();
    void faultsAreReportedWithTheirReason();
    void commitThatReachedTheFileIsStored_data();
    void commitThatReachedTheFileIsStored();
    void faultWhileCreatingTheDataFile_data();
    void faultWhileCreatingTheDataFile();

private:
    // The accounts that the program would list after a power cut that left `image`; checks
    // that the file is whole and that the store opens it.
    QList<AccountRecord> AccountsAfterPowerCut(const DirectoryImage& image, int index);

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void SaveFaultsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(kDataFileName);
    DataFilePath = path_;
    SetStoreBusyTimeout(kDefaultStoreBusyTimeoutMs);
}

void SaveFaultsTest::cleanup()
{
    DisarmFault();
    StopWatchingSyncs();
    CloseStore();
    DataFilePath = path_;
    dir_.reset();
}

QList<AccountRecord> SaveFaultsTest::AccountsAfterPowerCut(const DirectoryImage& image, int index)
{
    const QString label = QStringLiteral("image %1 (%2)").arg(index).arg(image.keys().join(u' '));
    if (!image.contains(kDataFileName)) {
        return {}; // no data file: the program starts with an empty list
    }
    QTemporaryDir after;
    [&] { QVERIFY2(after.isValid() && WriteImage(after.path(), image), qPrintable(label)); }();
    const QString path = after.filePath(kDataFileName);
    // The first connection plays back a journal that the cut left behind.
    const QString integrity = RawDatabase(path).value("PRAGMA integrity_check").toString();
    [&] { QCOMPARE(integrity + u' ' + label, QStringLiteral("ok ") + label); }();
    DataFilePath = path;
    const bool opened = OpenStore(false);
    CloseStore();
    [&] { QVERIFY2(opened, qPrintable(label + QStringLiteral(": the store refuses the file"))); }();
    const QList<AccountRecord> accounts = StoredAccounts();
    DataFilePath = path_;
    return accounts;
}

// Four saves, the first of which creates the data file. A power cut at any moment keeps every
// save that had been reported stored, and never leaves a save half done.
void SaveFaultsTest::everySaveSurvivesAPowerCutRightAfterItReturns()
{
    StartWatchingSyncs(dir_->path());
    // states[k]: the accounts after k saves; acknowledged[k]: the index of the image that stood
    // when save k returned. Every image from there on must hold save k.
    QList<QList<AccountRecord>> states = {{}};
    QList<qsizetype> acknowledged = {0};
    auto acknowledge = [&](const StoreResult& result) {
        QVERIFY(result.stored());
        acknowledged << PowerCutImages().size() - 1;
        states << StoredAccounts();
    };

    QVERIFY(OpenStore(true));
    acknowledge(InsertAccount(MakeAccount(QStringLiteral("first.example"))));
    CloseStore();
    QVERIFY(OpenStore(false));
    acknowledge(InsertAccount(MakeAccount(QStringLiteral("second.example"))));
    CloseStore();
    AccountRecord changed = MakeAccount(QStringLiteral("first.example"), QStringLiteral("王"));
    changed.ID = 1;
    QVERIFY(OpenStore(false));
    acknowledge(UpdateAccount(changed));
    CloseStore();
    QVERIFY(OpenStore(false));
    acknowledge(DeleteAccount(2));
    CloseStore();
    StopWatchingSyncs();
    QCOMPARE(states.last().size(), 1);

    const QList<DirectoryImage> images = PowerCutImages();
    QVERIFY(images.size() > 4 * 4);
    int saves = 0; // saves acknowledged when the image was taken
    for (qsizetype i = 0; i < images.size(); ++i) {
        while (saves + 1 < acknowledged.size() && acknowledged[saves + 1] <= i) {
            ++saves;
        }
        const QList<AccountRecord> accounts = AccountsAfterPowerCut(images[i], int(i));
        if (QTest::currentTestFailed()) {
            return;
        }
        const bool whole = accounts == states[saves] ||
                           (saves + 1 < states.size() && accounts == states[saves + 1]);
        const bool atReturn = acknowledged[saves] == i;
        QVERIFY2(atReturn ? accounts == states[saves] : whole,
                 qPrintable(QStringLiteral("image %1, after %2 acknowledged saves: %3, want %4")
                                .arg(i)
                                .arg(saves)
                                .arg(Describe(accounts), Describe(states[saves]))));
    }
    qInfo("%lld power-cut images of 4 saves checked", qlonglong(images.size()));
}

void SaveFaultsTest::faultsAreReportedWithTheirReason_data()
{
    QTest::addColumn<int>("point");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("skip");
    QTest::addColumn<StoreFailure>("reason");
    QTest::addColumn<bool>("mayBeStored");

    using P = FaultPoint;
    const auto full = StoreFailure::DiskFull;
    const auto readOnly = StoreFailure::ReadOnly;
    // clang-format off
    QTest::newRow("full disk: the journal cannot be created")     << int(P::CreateFile) << "-journal" << ENOSPC << 0 << full << false;
    QTest::newRow("full disk for a moment: the journal cannot be created") << int(P::CreateFileOnce) << "-journal" << ENOSPC << 0 << full << false;
    QTest::newRow("quota: the journal cannot be created")         << int(P::CreateFile) << "-journal" << EDQUOT << 0 << full << false;
    QTest::newRow("full disk: writing the journal")               << int(P::WriteFile) << "-journal" << ENOSPC << 0 << full << false;
    QTest::newRow("full disk: writing the journal's last page")   << int(P::WriteFile) << "-journal" << ENOSPC << 2 << full << false;
    QTest::newRow("full disk: writing the data file")             << int(P::WriteFile) << ".dat" << ENOSPC << 0 << full << false;
    QTest::newRow("quota: writing the data file")                 << int(P::WriteFile) << ".dat" << EDQUOT << 0 << full << false;
    QTest::newRow("full disk: syncing the journal")               << int(P::SyncFile) << "-journal" << ENOSPC << 0 << full << false;
    QTest::newRow("full disk: syncing the journal's header")      << int(P::SyncFile) << "-journal" << ENOSPC << 1 << full << false;
    QTest::newRow("full disk: syncing the data file")             << int(P::SyncFile) << ".dat" << ENOSPC << 0 << full << false;
    QTest::newRow("read-only file system: the journal cannot be created") << int(P::CreateFile) << "-journal" << EROFS << 0 << readOnly << false;
    QTest::newRow("folder without write permission: the journal cannot be created") << int(P::CreateFile) << "-journal" << EACCES << 0 << readOnly << false;
    // clang-format on
}

// A save struck by a fault anywhere is refused with the fault's reason, stores nothing, and
// leaves a whole file on which the next save succeeds.
void SaveFaultsTest::faultsAreReportedWithTheirReason()
{
    QFETCH(int, point);
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(int, skip);
    QFETCH(StoreFailure, reason);
    QFETCH(bool, mayBeStored);

    QVERIFY(OpenStore(true));
    QCOMPARE(InsertAccount(MakeAccount(QStringLiteral("kept.example"))).id, 1);
    CloseStore();

    // Large enough to spread over several pages of the journal and the file.
    AccountRecord big = MakeAccount(QStringLiteral("new.example"));
    big.Remark = QStringLiteral("备注").repeated(10'000);
    QVERIFY(OpenStore(false));
    ArmFault(dir_->path(), {FaultPoint(point), name, error, skip});
    const StoreResult result = InsertAccount(big);
    DisarmFault();
    CloseStore();

    QVERIFY2(FaultStruck(), "the fault never struck: the save went another way");
    QVERIFY(result.ran);
    QVERIFY(!result.stored());
    QCOMPARE(result.id, 0);
    QCOMPARE(result.failure, reason);
    QCOMPARE(RawDatabase(path_).value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    const QList<AccountRecord> accounts = StoredAccounts();
    if (!mayBeStored) {
        QCOMPARE(accounts.size(), 1);
    }
    QCOMPARE(accounts.first().WebSite, QStringLiteral("kept.example"));
    QVERIFY(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden) == QStringList{kDataFileName});

    QVERIFY(OpenStore(false));
    const StoreResult next = InsertAccount(MakeAccount(QStringLiteral("next.example")));
    CloseStore();
    QVERIFY(next.stored());
}

namespace {

enum class Write { Insert, Update, Delete };

} // namespace

void SaveFaultsTest::commitThatReachedTheFileIsStored_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<int>("error");
    // The second sync of the folder is the one after the journal's deletion, which is the
    // commit; the engine does not look at the first (after the journal's creation).
    QTest::newRow("insert, full disk") << Write::Insert << ENOSPC;
    QTest::newRow("insert, I/O error") << Write::Insert << EIO;
    QTest::newRow("update, I/O error") << Write::Update << EIO;
    QTest::newRow("delete, full disk") << Write::Delete << ENOSPC;
}

// The journal is gone, so the change is in the file; only its reaching the disk is in doubt.
// The save is reported stored, with the disk's complaint, and a retry could make no second
// copy because there is nothing to retry.
void SaveFaultsTest::commitThatReachedTheFileIsStored()
{
    QFETCH(Write, write);
    QFETCH(int, error);

    QVERIFY(OpenStore(true));
    QCOMPARE(InsertAccount(MakeAccount(QStringLiteral("kept.example"))).id, 1);
    QCOMPARE(InsertAccount(MakeAccount(QStringLiteral("other.example"))).id, 2);
    CloseStore();

    AccountRecord changed = MakeAccount(QStringLiteral("changed.example"));
    changed.ID = 2;
    QVERIFY(OpenStore(false));
    ArmFault(dir_->path(), {FaultPoint::SyncDirectory, QString(), error, 1});
    const StoreResult result = write == Write::Insert
                                   ? InsertAccount(MakeAccount(QStringLiteral("new.example")))
                               : write == Write::Update ? UpdateAccount(changed)
                                                        : DeleteAccount(2);
    DisarmFault();
    CloseStore();

    QVERIFY2(FaultStruck(), "the fault never struck: the save went another way");
    QVERIFY(result.stored());
    QVERIFY(result.syncFailed);
    QCOMPARE(result.id, write == Write::Insert ? 3 : write == Write::Update ? 2 : 0);
    QCOMPARE(RawDatabase(path_).value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QStringList sites;
    for (const AccountRecord& account : StoredAccounts()) {
        sites << QStringLiteral("%1 %2").arg(account.ID).arg(account.WebSite);
    }
    const QStringList expected =
        write == Write::Insert   ? QStringList{"1 kept.example", "2 other.example", "3 new.example"}
        : write == Write::Update ? QStringList{"1 kept.example", "2 changed.example"}
                                 : QStringList{"1 kept.example"};
    QCOMPARE(sites, expected);
    QVERIFY(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden) == QStringList{kDataFileName});

    // Saves go on as usual.
    QVERIFY(OpenStore(false));
    const StoreResult next = InsertAccount(MakeAccount(QStringLiteral("next.example")));
    CloseStore();
    QVERIFY(next.stored());
    QVERIFY(!next.syncFailed);
    QCOMPARE(next.id, write == Write::Insert ? 4 : 3);
}

void SaveFaultsTest::faultWhileCreatingTheDataFile_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<OpenOutcome>("outcome");
    QTest::newRow("full disk") << ENOSPC << OpenOutcome::DiskFull;
    QTest::newRow("quota") << EDQUOT << OpenOutcome::DiskFull;
    QTest::newRow("I/O error") << EIO << OpenOutcome::Other;
}

// The blank database goes to a temporary file first, whose sync fails here: the first save
// learns why, and no part of a data file is left behind.
void SaveFaultsTest::faultWhileCreatingTheDataFile()
{
    QFETCH(int, error);
    QFETCH(OpenOutcome, outcome);

    ArmFault(dir_->path(), {FaultPoint::SyncFile, QLatin1Char('.') + kDataFileName, error, 0,
                            /*nameIsStart=*/true});
    const OpenOutcome opened = OpenStoreFor(true);
    DisarmFault();
    CloseStore();

    QVERIFY(FaultStruck());
    QCOMPARE(opened, outcome);
    QVERIFY(QDir(dir_->path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());
    QCOMPARE(OpenStoreFor(true), OpenOutcome::Opened);
    CloseStore();
}

QTEST_GUILESS_MAIN(SaveFaultsTest)
#include "tst_savefaults.moc"
