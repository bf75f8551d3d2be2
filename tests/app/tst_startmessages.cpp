// What the real program says on standard error when it starts: one line and a plain exit
// without a display, one line when it runs as root, and nothing from the web engine otherwise.

#include "XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QByteArray kNoDisplayLine =
    "account-memo needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set)\n";
const QByteArray kNoSandboxLine =
    "account-memo runs as root: its web view, which only ever shows the program's own page, "
    "runs without the web engine's sandbox\n";

// The environment of a desktop session, without the settings that the tests themselves use
// for the web engine, so that the program makes its own choices.
QProcessEnvironment SessionEnvironment(QProcessEnvironment environment, const QString& runtime)
{
    for (const char* name :
         {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS", "QT_LOGGING_RULES"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

} // namespace

class StartMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutDisplayOneLineAndPlainExit_data();
    void withoutDisplayOneLineAndPlainExit();
    void startsQuietly();

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_runtime;
};

void StartMessagesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("account-memo"));
    QVERIFY(QFile::copy(QStringLiteral(MEMO_EXECUTABLE), m_program));
    m_runtime = m_dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(m_runtime));
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void StartMessagesTest::withoutDisplayOneLineAndPlainExit_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, empty for unset
    QTest::addColumn<QString>("display");  // DISPLAY, empty for unset

    QTest::newRow("an SSH session: nothing set") << QString() << QString();
    QTest::newRow("xcb asked for") << QStringLiteral("xcb") << QString();
    QTest::newRow("DISPLAY set but empty") << QString() << QStringLiteral("<empty>");
}

void StartMessagesTest::withoutDisplayOneLineAndPlainExit()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);

    QProcessEnvironment environment =
        SessionEnvironment(QProcessEnvironment::systemEnvironment(), m_runtime);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    if (!platform.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    }
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), QString());
    }
    QProcess memo;
    memo.setProcessEnvironment(environment);
    memo.setWorkingDirectory(m_dir.path());
    memo.start(m_program, {});
    QVERIFY(memo.waitForFinished(30000));
    // A normal exit: no abort, so no core dump either.
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QVERIFY(memo.exitCode() != 0);
    QCOMPARE(memo.readAllStandardError(), kNoDisplayLine);
    QCOMPARE(memo.readAllStandardOutput(), QByteArray());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("core"))));
}

void StartMessagesTest::startsQuietly()
{
    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    QProcess memo;
    memo.setProcessEnvironment(SessionEnvironment(x.environment(), m_runtime));
    memo.setWorkingDirectory(QDir::rootPath());
    // Into a file, which holds everything the program said however it is read.
    const QString errors = m_dir.filePath(QStringLiteral("stderr.txt"));
    memo.setStandardErrorFile(errors);
    const auto said = [&errors] {
        QFile file(errors);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto stop = qScopeGuard([&memo] {
        if (memo.state() != QProcess::NotRunning) {
            memo.kill();
            memo.waitForFinished(10000);
        }
    });
    QString window;
    // Now and then a program here cannot reach the private X server at all; that is the test's
    // display failing, not the program, so such a start is made once more.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        memo.start(m_program, {});
        QVERIFY(memo.waitForStarted());
        const QDeadlineTimer deadline(60000);
        while (memo.state() == QProcess::Running &&
               (window = x.findWindow(memo.processId())).isEmpty() && !deadline.hasExpired()) {
            QTest::qWait(50);
        }
        if (memo.state() == QProcess::Running || !said().contains("could not connect to display")) {
            break;
        }
        qWarning("The program could not reach the X server; starting it again");
    }
    QVERIFY2(!window.isEmpty(), said().right(2000).constData());
    // The engine has started by the time the view shows its page; its report would be out then.
    QTest::qWait(2000);
    QVERIFY(x.pressKey(window, QStringLiteral("Escape")));
    QVERIFY(memo.waitForFinished(30000));
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(memo.exitCode(), 0);
    // As root the engine runs without its sandbox, which the program says; otherwise it says
    // nothing at all.
    QCOMPARE(said(), geteuid() == 0 ? kNoSandboxLine : QByteArray());
}

QTEST_GUILESS_MAIN(StartMessagesTest)
#include "tst_startmessages.moc"
