#include "shell/ProgramPaths.h"

#include <QTest>

class ProgramPathsTest : public QObject
{
    Q_OBJECT

private slots:
    void programDirectory_data();
    void programDirectory();
};

void ProgramPathsTest::programDirectory_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("dataFile");

    QTest::newRow("ordinary directory") << "/home/li/memo/account-memo"
                                        << "/home/li/memo"
                                        << "/home/li/memo/AccountData.dat";
    QTest::newRow("file-system root: one separator, never two") << "/account-memo"
                                                                << ""
                                                                << "/AccountData.dat";
    QTest::newRow("multi-byte directory name stays whole")
        << QStringLiteral("/home/li/帐号 备份/account-memo") << QStringLiteral("/home/li/帐号 备份")
        << QStringLiteral("/home/li/帐号 备份/AccountData.dat");
    QTest::newRow("directory name outside the BMP")
        << QStringLiteral("/srv/\U0001F511/account-memo") << QStringLiteral("/srv/\U0001F511")
        << QStringLiteral("/srv/\U0001F511/AccountData.dat");
    QTest::newRow("doubled separator before the file name") << "/opt/memo//account-memo"
                                                            << "/opt/memo"
                                                            << "/opt/memo/AccountData.dat";
    QTest::newRow("separator at the end of the path") << "/opt/memo/"
                                                      << "/opt/memo"
                                                      << "/opt/memo/AccountData.dat";
    QTest::newRow("backslash is an ordinary character here") << "/opt/a\\b/account-memo"
                                                             << "/opt/a\\b"
                                                             << "/opt/a\\b/AccountData.dat";
}

void ProgramPathsTest::programDirectory()
{
    QFETCH(QString, executable);
    QFETCH(QString, directory);
    QFETCH(QString, dataFile);
    QCOMPARE(ProgramDirectoryOf(executable), directory);
    QCOMPARE(DataFilePathIn(ProgramDirectoryOf(executable)), dataFile);
}

QTEST_GUILESS_MAIN(ProgramPathsTest)
#include "tst_paths.moc"
