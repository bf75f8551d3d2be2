// Starts the real program, as a user would, on a virtual X server: a copy of the executable in
// an empty directory, the main window shown and then closed with Esc.

#include "XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsMainWindowAndExitsCleanly();

private:
    XServer m_x;
};

void StartupTest::initTestCase()
{
    QVERIFY2(m_x.start(), qPrintable(m_x.error()));
}

void StartupTest::showsMainWindowAndExitsCleanly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("account-memo"));
    QVERIFY(QFile::copy(QStringLiteral(MEMO_EXECUTABLE), program));

    QProcess memo;
    memo.setProcessEnvironment(m_x.environment());
    // Started from elsewhere: the program must find its directory by itself.
    memo.setWorkingDirectory(QDir::rootPath());
    // What the program says goes into the failure message.
    memo.setProcessChannelMode(QProcess::MergedChannels);
    QString window;
    // Now and then a program here cannot reach the private X server at all; that is the test's
    // display failing, not the program, so such a start is made once more.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        memo.start(program, {});
        QVERIFY(memo.waitForStarted());
        const QDeadlineTimer deadline(60000);
        while (memo.state() == QProcess::Running &&
               (window = m_x.findWindow(memo.processId())).isEmpty() && !deadline.hasExpired()) {
            QTest::qWait(50);
        }
        if (memo.state() == QProcess::Running ||
            !memo.peek(1 << 20).contains("could not connect to display")) {
            break;
        }
        qWarning("The program could not reach the X server; starting it again");
    }
    QVERIFY2(!window.isEmpty(), memo.readAll().right(2000).constData());
    QCOMPARE(m_x.windowName(window), QStringLiteral("栗墨帐号备忘录"));

    QVERIFY(m_x.pressKey(window, QStringLiteral("Escape")));
    QVERIFY(memo.waitForFinished(30000));
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(memo.exitCode(), 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("AccountData.dat"))));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
