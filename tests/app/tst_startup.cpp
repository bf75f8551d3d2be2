// Starts the real program, as a user would, on a virtual X server: a copy of the executable in
// an empty directory, the main window shown and then closed with Esc.

#include "XServer.h"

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
    // Started from the root directory: the program must find its own directory by itself.
    const StartedProgram started = m_x.startProgram(memo, program);
    QVERIFY2(!started.window.isEmpty(), qPrintable(started.failure));
    const QString window = started.window;
    QCOMPARE(m_x.windowName(window), QStringLiteral("栗墨帐号备忘录"));

    QVERIFY(m_x.pressKey(window, QStringLiteral("Escape")));
    QVERIFY(memo.waitForFinished(30000));
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(memo.exitCode(), 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("AccountData.dat"))));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
