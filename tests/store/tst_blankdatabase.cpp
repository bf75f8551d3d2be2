// Tests of the built-in blank database: the table, its columns, keys and defaults.
#include "RawDatabase.h"
#include "shell/TextOps.h"
#include "store/BlankDatabase.h"
#include "store/Store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The built-in blank database, looked at as any SQLite client would see a new data file.
class BlankDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void isACompleteRollbackJournalDatabase();
    void holdsExactlyTheAccountTable();
    void columns_data();
    void columns();
    void indexes();
    void counterIsAtItsStart();
    void defaultsAtInsert();
    void engineRefusesOverlongTexts_data();
    void engineRefusesOverlongTexts();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<RawDatabase> db_;
};

void BlankDatabaseTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    const QString path = dir_->filePath(QStringLiteral("blank.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(BlankDatabase().toByteArray()), BlankDatabase().size());
    file.close();
    db_ = std::make_unique<RawDatabase>(path);
    QVERIFY(db_->isOpen());
}

void BlankDatabaseTest::cleanup()
{
    db_.reset();
    dir_.reset();
}

void BlankDatabaseTest::isACompleteRollbackJournalDatabase()
{
    const QByteArray image = BlankDatabase().toByteArray();
    QVERIFY(image.startsWith(QByteArray("SQLite format 3", 16)));
    QCOMPARE(db_->value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QCOMPARE(db_->value("PRAGMA page_size").toLongLong(), 4096);
    QCOMPARE(db_->value("PRAGMA page_count").toLongLong() * 4096, image.size());
    // Our own application id ("AcMm"), so that tools can tell our files apart.
    QCOMPARE(db_->value("PRAGMA application_id").toLongLong(), 0x41634D6D);
    // File format 1 for reading and writing: the rollback journal, never a write-ahead log
    // that would keep recent changes outside the file.
    QCOMPARE(image.at(18), char(1));
    QCOMPARE(image.at(19), char(1));
    QCOMPARE(db_->value("PRAGMA journal_mode").toString(), QStringLiteral("delete"));
    QCOMPARE(db_->value("PRAGMA encoding").toString(), QStringLiteral("UTF-8"));
    QCOMPARE(db_->value("SELECT count(*) FROM UserAccount").toLongLong(), 0);
}

void BlankDatabaseTest::holdsExactlyTheAccountTable()
{
    const QList<QVariantList> entries =
        db_->rows("SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name");
    QCOMPARE(entries, (QList<QVariantList>{
                          {"index", "ID", "UserAccount"},
                          {"index", "WebID", "UserAccount"},
                          {"table", "UserAccount", "UserAccount"},
                          // The engine's own table for the AUTOINCREMENT counter.
                          {"table", "sqlite_sequence", "sqlite_sequence"},
                      }));
    QVERIFY(db_->value("SELECT sql FROM sqlite_master WHERE name = 'UserAccount'")
                .toString()
                .contains(QStringLiteral("AUTOINCREMENT")));
}

void BlankDatabaseTest::columns_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("hasDefault");
    QTest::addColumn<int>("limit");

    const struct
    {
        const char* name;
        const char* type;
        bool hasDefault;
        int limit;
    } columns[] = {
        {"ID", "INTEGER", false, 0},      {"WebID", "INTEGER", true, 0},
        {"WebSite", "TEXT", false, 255},  {"LoginURL", "TEXT", false, 255},
        {"UserName", "TEXT", false, 50},  {"UserPasswd", "TEXT", false, 50},
        {"UserMail", "TEXT", false, 255}, {"UserMobile", "TEXT", false, 50},
        {"Protection", "TEXT", false, 0}, {"Remark", "TEXT", false, 0},
        {"Icon", "TEXT", false, 255},     {"AddTime", "REAL", true, 0},
        {"ModifyTime", "REAL", true, 0},
    };
    int position = 0;
    for (const auto& column : columns) {
        QTest::addRow("%d %s", position + 1, column.name)
            << position << column.name << column.type << column.hasDefault << column.limit;
        ++position;
    }
}

void BlankDatabaseTest::columns()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(bool, hasDefault);
    QFETCH(int, limit);

    // cid, name, type, notnull, dflt_value, pk, hidden
    const QList<QVariantList> info = db_->rows("PRAGMA table_xinfo(UserAccount)");
    QCOMPARE(info.size(), 13);
    const QVariantList& column = info.at(position);
    QCOMPARE(column.at(1).toString(), name);
    QCOMPARE(column.at(2).toString(), type);
    QCOMPARE(column.at(3).toLongLong(), 0); // no NOT NULL: the key is never NULL anyway
    QCOMPARE(column.at(4).isValid(), hasDefault);
    QCOMPARE(column.at(5).toLongLong(), name == u"ID" ? 1 : 0);
    QCOMPARE(ColumnSizeLimit(name), limit);
}

void BlankDatabaseTest::indexes()
{
    // name, unique, origin, partial; then the indexed column.
    const QList<QVariantList> list =
        db_->rows("SELECT il.name, il.\"unique\", il.origin, il.partial, ii.name "
                  "FROM pragma_index_list('UserAccount') AS il, pragma_index_info(il.name) AS ii "
                  "ORDER BY il.name");
    QCOMPARE(list, (QList<QVariantList>{
                       {"ID", qint64(0), "c", qint64(0), "ID"},
                       {"WebID", qint64(0), "c", qint64(0), "WebID"},
                   }));
}

void BlankDatabaseTest::counterIsAtItsStart()
{
    QCOMPARE(db_->value("SELECT count(*) FROM sqlite_sequence").toLongLong(), 0);
    QVERIFY(db_->exec("INSERT INTO UserAccount DEFAULT VALUES"));
    QCOMPARE(db_->value("SELECT max(ID) FROM UserAccount").toLongLong(), 1);
}

void BlankDatabaseTest::defaultsAtInsert()
{
    const DateTime before = CurrentDateTime();
    QVERIFY(db_->exec("INSERT INTO UserAccount DEFAULT VALUES"));
    const DateTime after = CurrentDateTime();
    const QList<QVariantList> rows = db_->rows(
        "SELECT WebID, typeof(WebSite), typeof(Remark), AddTime, ModifyTime FROM UserAccount");
    QCOMPARE(rows.size(), 1);
    const QVariantList& row = rows.first();
    QCOMPARE(row.at(0).toLongLong(), 0);
    QCOMPARE(row.at(1).toString(), QStringLiteral("null"));
    QCOMPARE(row.at(2).toString(), QStringLiteral("null"));
    for (int i : {3, 4}) {
        const DateTime value = row.at(i).toDouble();
        QVERIFY(value >= before && value <= after);
        // The local time to the whole second, as the program's own clock reading holds it.
        QCOMPARE(FromDateTime(value).time().msec(), 0);
        QCOMPARE(ToDateTime(FromDateTime(value)), value);
    }
}

void BlankDatabaseTest::engineRefusesOverlongTexts_data()
{
    QTest::addColumn<QString>("column");
    const char* const columns[] = {"WebSite",  "LoginURL",   "UserName", "UserPasswd",
                                   "UserMail", "UserMobile", "Icon"};
    for (const char* column : columns) {
        QTest::newRow(column) << column;
    }
}

void BlankDatabaseTest::engineRefusesOverlongTexts()
{
    QFETCH(QString, column);
    const int limit = ColumnSizeLimit(column);
    const QByteArray sql = "INSERT INTO UserAccount (" + column.toLatin1() + ") VALUES (?1)";
    const auto insert = [&](const QByteArray& utf8) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_->handle(), sql.constData(), -1, &statement, nullptr) !=
            SQLITE_OK) {
            return -1;
        }
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return rc;
    };
    const QByteArray emoji = QString::fromUcs4(U"\U0001F511").toUtf8();
    const QByteArray cjk = QStringLiteral("帐").toUtf8();

    // Characters, not bytes: four-byte and three-byte characters count as one each.
    QCOMPARE(insert(emoji.repeated(limit)), SQLITE_DONE);
    QCOMPARE(insert(cjk.repeated(limit)), SQLITE_DONE);
    QCOMPARE(insert(emoji.repeated(limit + 1)), SQLITE_CONSTRAINT);
    QCOMPARE(QString::fromUtf8(sqlite3_errmsg(db_->handle())),
             QStringLiteral("CHECK constraint failed: ") + column);
    QCOMPARE(insert(QByteArray(limit + 1, 'a')), SQLITE_CONSTRAINT);
    // A NUL cannot hide the characters after it.
    QCOMPARE(insert(QByteArray(1, '\0') + QByteArray(limit, 'a')), SQLITE_CONSTRAINT);
    QCOMPARE(insert(QByteArray(1, '\0') + QByteArray(limit - 1, 'a')), SQLITE_DONE);
    QCOMPARE(db_->value("SELECT count(*) FROM UserAccount").toLongLong(), 3);
}

QTEST_GUILESS_MAIN(BlankDatabaseTest)
#include "tst_blankdatabase.moc"
