// The quick start's run command: it installs the program into the portable folder and starts it
// from there; a data file left in the build tree by older versions is copied over once, and
// never over one that the portable folder has already.

#include "PackagingSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kCopiedNote = QStringLiteral("Copied your accounts from");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A clone of the repository, as far as the run command looks at it: its scripts and the data
// file that older versions kept in build/src/. The program comes from the test's own build.
struct FakeClone
{
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("clone"));
    QString oldData = root + QStringLiteral("/build/src/AccountData.dat");
    QString folder = dir.filePath(QStringLiteral("home/.local/opt/account-memo"));
    QString newData = folder + QStringLiteral("/bin/AccountData.dat");
    QProcessEnvironment environment;

    bool make()
    {
        if (!dir.isValid() || !CopyScripts(root) ||
            !QDir().mkpath(root + QStringLiteral("/build/src")) ||
            !QDir().mkpath(dir.filePath(QStringLiteral("runtime")))) {
            return false;
        }
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = UserEnvironment(
            QProcessEnvironment::systemEnvironment(), dir.filePath(QStringLiteral("home")),
            dir.filePath(QStringLiteral("runtime")), dir.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("ACCOUNT_MEMO_PREBUILT"), QStringLiteral(MEMO_BUILD_DIR));
        return true;
    }

    // The run command up to the start of the program.
    CommandResult runWithoutStart() const
    {
        QProcessEnvironment noStart = environment;
        noStart.insert(QStringLiteral("ACCOUNT_MEMO_NO_START"), QStringLiteral("1"));
        return RunCommand(QStringLiteral("bash"), {root + QStringLiteral("/scripts/run.sh")},
                          noStart);
    }
};

} // namespace

class RunScriptTest : public QObject
{
    Q_OBJECT

private slots:
    void buildTreeDataIsCopiedOnce_data();
    void buildTreeDataIsCopiedOnce();
    void startsTheProgramFromThePortableFolder();
    void withoutDisplaySaysSoBeforeBuilding();
    void refusesAFolderOfOtherThings();
};

void RunScriptTest::buildTreeDataIsCopiedOnce_data()
{
    QTest::addColumn<QByteArray>("oldData");      // in build/src/, empty for none
    QTest::addColumn<QByteArray>("oldJournal");   // beside it, empty for none
    QTest::addColumn<QByteArray>("portableData"); // in the portable folder, empty for none
    QTest::addColumn<QByteArray>("expectedData"); // in the portable folder afterwards
    QTest::addColumn<bool>("copied");

    QTest::newRow("build-tree file copied to a new portable folder")
        << QByteArray("old accounts") << QByteArray() << QByteArray() << QByteArray("old accounts")
        << true;
    QTest::newRow("never over a data file that the portable folder has")
        << QByteArray("old accounts") << QByteArray() << QByteArray("current accounts")
        << QByteArray("current accounts") << false;
    QTest::newRow("no build-tree file: nothing made up")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray("<missing>") << false;
    QTest::newRow("an interrupted save's journal goes along")
        << QByteArray("old accounts") << QByteArray("journal") << QByteArray()
        << QByteArray("old accounts") << true;
}

void RunScriptTest::buildTreeDataIsCopiedOnce()
{
    QFETCH(QByteArray, oldData);
    QFETCH(QByteArray, oldJournal);
    QFETCH(QByteArray, portableData);
    QFETCH(QByteArray, expectedData);
    QFETCH(bool, copied);

    FakeClone clone;
    QVERIFY(clone.make());
    if (!oldData.isEmpty()) {
        QVERIFY(WriteAll(clone.oldData, oldData));
    }
    if (!oldJournal.isEmpty()) {
        QVERIFY(WriteAll(clone.oldData + QStringLiteral("-journal"), oldJournal));
    }
    if (!portableData.isEmpty()) {
        QVERIFY(QDir().mkpath(clone.folder + QStringLiteral("/bin")));
        QVERIFY(WriteAll(clone.newData, portableData));
    }

    const CommandResult first = clone.runWithoutStart();
    QVERIFY2(first.succeeded(), qPrintable(first.describe()));
    QVERIFY(QFile::exists(clone.folder + QStringLiteral("/bin/account-memo")));
    QCOMPARE(ReadAll(clone.newData), expectedData);
    QCOMPARE(first.output.contains(kCopiedNote), copied);
    if (copied) {
        // It says where the accounts came from and where they are now.
        QVERIFY2(first.output.contains(clone.oldData) && first.output.contains(clone.newData),
                 qPrintable(first.output));
    }
    if (!oldJournal.isEmpty()) {
        QCOMPARE(ReadAll(clone.newData + QStringLiteral("-journal")), oldJournal);
    }
    // The original stays as it was.
    if (!oldData.isEmpty()) {
        QCOMPARE(ReadAll(clone.oldData), oldData);
    }
    QVERIFY(!QFile::exists(clone.folder + QStringLiteral("/bin/.AccountData.dat.copying")));

    // Once: by the next run the accounts in the portable folder are the ones in use, however
    // the build tree's file has changed meanwhile.
    if (!oldData.isEmpty()) {
        QVERIFY(WriteAll(clone.oldData, QByteArray("changed in the build tree")));
    }
    const CommandResult second = clone.runWithoutStart();
    QVERIFY2(second.succeeded(), qPrintable(second.describe()));
    QCOMPARE(ReadAll(clone.newData), expectedData);
    QVERIFY(!second.output.contains(kCopiedNote));
}

void RunScriptTest::startsTheProgramFromThePortableFolder()
{
    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    FakeClone clone;
    QVERIFY(clone.make());
    QProcessEnvironment environment = clone.environment;
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    // The command ends by becoming the program, so the program has the command's process.
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {clone.root + QStringLiteral("/scripts/run.sh")});
    QVERIFY(run.waitForStarted());
    const auto stop = qScopeGuard([&run] {
        if (run.state() != QProcess::NotRunning) {
            run.kill();
            run.waitForFinished(10000);
        }
    });
    const QString window = WaitForMainWindow(x, run);
    QVERIFY(!window.isEmpty());
    QCOMPARE(ExecutableOf(run.processId()), clone.folder + QStringLiteral("/bin/account-memo"));
    QVERIFY(x.pressKey(window, QStringLiteral("Escape")));
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(run.readAll().contains(clone.newData.toUtf8()),
             "it did not say where the accounts are");
}

void RunScriptTest::withoutDisplaySaysSoBeforeBuilding()
{
    FakeClone clone;
    QVERIFY(clone.make());
    QProcessEnvironment environment = clone.environment;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    const CommandResult run = RunCommand(
        QStringLiteral("bash"), {clone.root + QStringLiteral("/scripts/run.sh")}, environment);
    QVERIFY(run.finished);
    QVERIFY(run.exitCode != 0);
    QCOMPARE(run.output, QStringLiteral("account-memo needs a graphical session (DISPLAY or "
                                        "WAYLAND_DISPLAY is not set)\n"));
    QVERIFY(!QFile::exists(clone.folder));
}

void RunScriptTest::refusesAFolderOfOtherThings()
{
    // ACCOUNT_MEMO_HOME=~ by mistake: the program's bin/ and share/ would land among the
    // user's own files, and uninstalling would have to pick them out again.
    FakeClone clone;
    QVERIFY(clone.make());
    QVERIFY(QDir().mkpath(clone.folder));
    QVERIFY(WriteAll(clone.folder + QStringLiteral("/notes.txt"), QByteArray("mine")));
    const CommandResult run = clone.runWithoutStart();
    QVERIFY(run.finished);
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.output.contains(QStringLiteral("ACCOUNT_MEMO_HOME")), qPrintable(run.output));
    QCOMPARE(FilesUnder(clone.folder), QStringList{QStringLiteral("notes.txt")});
}

QTEST_GUILESS_MAIN(RunScriptTest)
#include "tst_runscript.moc"
