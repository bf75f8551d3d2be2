// Writing data files for tests: accounts through a second connection, or a foreign file.
#include "DataFileWriter.h"

#include "RawDatabase.h"
#include "shell/ProgramState.h"
#include "store/Store.h"

#include <QFile>

#include <utility>

namespace {

// Creates the data file the way the program does, whatever DataFilePath says meanwhile.
bool CreateThroughTheStore(const QString& file)
{
    const QString saved = std::exchange(DataFilePath, file);
    const bool created = OpenStore(true);
    CloseStore();
    DataFilePath = saved;
    return created;
}

// The table's columns, in the order of ColumnValues.
const char* const kColumns[] = {"ID",         "WebID",    "WebSite",    "LoginURL",   "UserName",
                                "UserPasswd", "UserMail", "UserMobile", "Protection", "Remark",
                                "Icon",       "AddTime",  "ModifyTime"};

QVariantList ColumnValues(const AccountRecord& a)
{
    return {a.ID,         a.WebID,      a.WebSite, a.LoginURL, a.UserName, a.UserPasswd, a.UserMail,
            a.UserMobile, a.Protection, a.Remark,  a.Icon,     a.AddTime,  a.ModifyTime};
}

// A column an account fills; the others keep the table's defaults.
struct Column
{
    const char* name;
    QVariant value;
};

QList<Column> ColumnsOf(const AccountRecord& account)
{
    const QVariantList values = ColumnValues(account);
    QList<Column> filled;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        const bool empty = value.typeId() == QMetaType::QString ? value.toString().isEmpty()
                                                                : value.toDouble() == 0;
        if (!empty) {
            filled << Column{kColumns[i], value};
        }
    }
    return filled;
}

QByteArray InsertStatement(const QList<Column>& columns)
{
    QByteArrayList names;
    QByteArrayList parameters;
    for (const Column& column : columns) {
        names << column.name;
        parameters << "?";
    }
    return "INSERT INTO UserAccount (" + names.join(", ") + ") VALUES (" + parameters.join(", ") +
           ")";
}

bool Bind(sqlite3_stmt* statement, int parameter, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text(statement, parameter, utf8.constData(), int(utf8.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::Double:
        return sqlite3_bind_double(statement, parameter, value.toDouble()) == SQLITE_OK;
    default:
        return sqlite3_bind_int64(statement, parameter, value.toLongLong()) == SQLITE_OK;
    }
}

// Inserts the accounts through one connection, preparing a statement anew only where an
// account fills other columns than the one before.
bool Insert(sqlite3* db, const QList<AccountRecord>& accounts)
{
    sqlite3_stmt* statement = nullptr;
    QByteArray prepared;
    bool ok = true;
    for (qsizetype i = 0; ok && i < accounts.size(); ++i) {
        const QList<Column> columns = ColumnsOf(accounts[i]);
        const QByteArray sql = InsertStatement(columns);
        if (sql != prepared) {
            sqlite3_finalize(statement);
            statement = nullptr;
            prepared = sql;
            ok = sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK;
        }
        for (int c = 0; ok && c < columns.size(); ++c) {
            ok = Bind(statement, c + 1, columns[c].value);
        }
        ok = ok && sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return ok;
}

} // namespace

bool WriteDataFile(const QString& file, const QList<AccountRecord>& accounts)
{
    if (!CreateThroughTheStore(file)) {
        return false;
    }
    RawDatabase db(file);
    return db.exec("BEGIN") && Insert(db.handle(), accounts) && db.exec("COMMIT");
}

bool WriteDataFile(const QString& file, const QList<ListedAccount>& accounts)
{
    QList<AccountRecord> records;
    for (const ListedAccount& listed : accounts) {
        AccountRecord record;
        record.ID = listed.id;
        record.WebSite = listed.webSite;
        record.LoginURL = QStringLiteral("https://") + listed.webSite;
        record.UserName = listed.userName;
        record.UserPasswd = QStringLiteral("pw-") + listed.userName;
        record.Remark = listed.remark;
        records << record;
    }
    return WriteDataFile(file, records);
}

bool WriteSqliteFile(const QString& file, const QByteArray& sql)
{
    if (QFile::exists(file)) {
        return false;
    }
    RawDatabase db(file, RawDatabase::Access::Create);
    return db.exec(sql.constData());
}

bool WriteChangedDataFile(const QString& file, const QByteArray& sql, bool fromBlank)
{
    if (!fromBlank) {
        return WriteSqliteFile(file, sql);
    }
    return WriteDataFile(file, QList<AccountRecord>{}) &&
           (sql.isEmpty() || RawDatabase(file).exec(sql.constData()));
}

bool WriteForeignFile(const QString& file, const QByteArray& text)
{
    QFile foreign(file);
    return foreign.open(QIODevice::WriteOnly) && foreign.write(text) == text.size();
}
