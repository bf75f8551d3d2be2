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

    const struct
    {
        const char* tag;
        QString executable;
        QString directory;
        QString dataFile;
    } rows[] = {
        {"ordinary directory", "/home/li/memo/account-memo", "/home/li/memo",
         "/home/li/memo/AccountData.dat"},
        {"file-system root: one separator, never two", "/account-memo", "", "/AccountData.dat"},
        {"multi-byte directory name stays whole", "/home/li/帐号 备份/account-memo",
         "/home/li/帐号 备份", "/home/li/帐号 备份/AccountData.dat"},
        {"directory name outside the BMP", "/srv/\U0001F511/account-memo", "/srv/\U0001F511",
         "/srv/\U0001F511/AccountData.dat"},
        {"doubled separator before the file name", "/opt/memo//account-memo", "/opt/memo",
         "/opt/memo/AccountData.dat"},
        {"separator at the end of the path", "/opt/memo/", "/opt/memo",
         "/opt/memo/AccountData.dat"},
        {"backslash is an ordinary character here", "/opt/a\\b/account-memo", "/opt/a\\b",
         "/opt/a\\b/AccountData.dat"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.executable << row.directory << row.dataFile;
    }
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
