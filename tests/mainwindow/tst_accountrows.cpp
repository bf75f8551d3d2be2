// The account list's rows on their own: every change keeps every other row as it was, and a
// change whose memory cannot be had says so and leaves every row as it was, the rows working on.

#include "mainwindow/AccountRows.h"
#include "SampleAccount.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

// The memory the rows get in these tests: the C heap's, except that the reallocation numbered
// `failingCall` (counted from when it was set) finds none, and so does every one while
// `failingAll` is set.
struct ScarceMemory
{
    int calls = 0;
    int failingCall = 0;
    bool failingAll = false;
};

ScarceMemory scarce;

void* ScarceReallocate(void* block, std::size_t bytes)
{
    ++scarce.calls;
    if (scarce.failingAll || scarce.calls == scarce.failingCall) {
        return nullptr;
    }
    return std::realloc(block, bytes);
}

// From now on the `call`th reallocation fails (none when 0).
void FailCall(int call)
{
    scarce = ScarceMemory{0, call, false};
}

struct Row
{
    qint64 id = 0;
    QByteArray texts[3];

    bool operator==(const Row& other) const
    {
        return id == other.id && texts[0] == other.texts[0] && texts[1] == other.texts[1] &&
               texts[2] == other.texts[2];
    }
};

using Rows = QList<Row>;

QByteArray Bytes(std::string_view view)
{
    return QByteArray(view.data(), static_cast<qsizetype>(view.size()));
}

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Every row as the rows read it, undecoded and decoded.
Rows Read(const AccountRows& rows)
{
    Rows read;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        Row one{rows.id(row), {}};
        for (int column = 0; column < 3; ++column) {
            one.texts[column] = Bytes(rows.bytes(row, column));
            if (rows.text(row, column) != QString::fromUtf8(one.texts[column])) {
                one.texts[column] += "<decoded differently>";
            }
        }
        read.append(one);
    }
    return read;
}

// The first row in which `actual` differs from `expected`, as text; empty when they agree.
QString Difference(const Rows& actual, const Rows& expected)
{
    if (actual.size() != expected.size()) {
        return QStringLiteral("%1 rows, expected %2").arg(actual.size()).arg(expected.size());
    }
    for (qsizetype row = 0; row < actual.size(); ++row) {
        if (!(actual[row] == expected[row])) {
            const Row& a = actual[row];
            return QStringLiteral("row %1: ID %2 [%3|%4|%5 bytes], expected ID %6 [%7|%8|%9 bytes]")
                .arg(row)
                .arg(a.id)
                .arg(a.texts[0].size())
                .arg(a.texts[1].size())
                .arg(a.texts[2].size())
                .arg(expected[row].id)
                .arg(expected[row].texts[0].size())
                .arg(expected[row].texts[1].size())
                .arg(expected[row].texts[2].size());
        }
    }
    return {};
}

bool Append(AccountRows& rows, const Row& row)
{
    return rows.append(row.id, View(row.texts[0]), View(row.texts[1]), View(row.texts[2]));
}

// A few rows of every kind of text, IDs beyond 32 bits among them.
const Rows kFirstRows{
    {1, {"淘宝网", "王秀英", "常用购物帐号，绑定了工资卡"}},
    {2, {"😀 网站", "𠮷野家", "🇨🇳 备注 👍🏽"}},
    {7, {"", "", ""}},
    {Q_INT64_C(5000000000), {"  two.example", "\t用户 ", "第一行\r\n第二行\n"}},
    {Q_INT64_C(-9000000000000000000),
     {"a\xff"
      "b",
      "\xe4\xb8", "ok"}},
};
const QByteArray kLongRemark = QByteArray("很长的备注，").repeated(60000); // about 1 MB

enum class Start {
    NoRows,
    FullRows,      // the first rows, then as many more as fit without growing either buffer
    LongRemarkRow, // the first rows with a row of a long remark among them
};

enum class Change {
    Append,         // a row with texts
    AppendEmptyRow, // room first, then an empty row, as the list's model adds one
    SetLonger,      // row 1 gets longer texts
    SetLongRemarkShort,
    SetLongRemarkLonger,
    RemoveLongRemarkRow,
};

constexpr qsizetype kLongRemarkRow = 2;

// Builds the rows a test starts from; the same every time, the memory's growths included.
bool Build(AccountRows& rows, Start start)
{
    FailCall(0);
    if (start == Start::NoRows) {
        return true;
    }
    for (const Row& row : kFirstRows) {
        if (!Append(rows, row)) {
            return false;
        }
        if (start == Start::LongRemarkRow && rows.size() == kLongRemarkRow &&
            !rows.append(3, "long.example", "长", View(kLongRemark))) {
            return false;
        }
    }
    if (start == Start::FullRows) {
        // Texts until their buffer has no room for another row's, then empty rows until the
        // rows' own buffer has none either.
        scarce.failingAll = true;
        const QByteArray remark = QByteArray("备注").repeated(16);
        for (int n = 100; Append(rows, {n, {"site" + QByteArray::number(n), "用户", remark}});) {
            ++n;
        }
        while (rows.append(0, {}, {}, {})) {
        }
        scarce.failingAll = false;
    }
    return true;
}

// The change as the rows make it; and `expected` as the change makes it.
bool Make(AccountRows& rows, Change change)
{
    const QByteArray longer = QByteArray("更长的文字。").repeated(40);
    switch (change) {
    case Change::Append:
        return rows.append(42, "new.example", "新用户", "新备注");
    case Change::AppendEmptyRow:
        return rows.reserve(1, 0) && rows.append(0, {}, {}, {});
    case Change::SetLonger:
        return rows.set(1, 43, View(longer), View(longer), View(longer));
    case Change::SetLongRemarkShort:
        return rows.set(kLongRemarkRow, 44, QStringLiteral("short.example"), QStringLiteral("短"),
                        QStringLiteral("短备注"));
    case Change::SetLongRemarkLonger:
        return rows.set(kLongRemarkRow, 45, View(longer), View(longer), View(kLongRemark + longer));
    case Change::RemoveLongRemarkRow:
        rows.remove(kLongRemarkRow);
        return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Change)

class AccountRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void changeWithoutMemoryLeavesEveryRowAsItWas_data();
    void changeWithoutMemoryLeavesEveryRowAsItWas();
    void manyChangesKeepEveryRow();
    void missingRowsAndColumnsReadEmpty();
    void fillWithoutMemoryLeavesNoRows_data();
    void fillWithoutMemoryLeavesNoRows();
};

void AccountRowsTest::changeWithoutMemoryLeavesEveryRowAsItWas_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<Change>("change");
    // Whether a failed growth can refuse the change; otherwise only a compaction fails, and the
    // change is made all the same.
    QTest::addColumn<bool>("refusable");

    QTest::newRow("append to no rows: both buffers from nothing")
        << Start::NoRows << Change::Append << true;
    QTest::newRow("append when neither buffer has room")
        << Start::FullRows << Change::Append << true;
    QTest::newRow("append an empty row when the rows have no room")
        << Start::FullRows << Change::AppendEmptyRow << true;
    QTest::newRow("set longer texts when the texts have no room")
        << Start::FullRows << Change::SetLonger << true;
    QTest::newRow("set a long remark short, which compacts")
        << Start::LongRemarkRow << Change::SetLongRemarkShort << false;
    QTest::newRow("set a long remark longer, which grows and compacts")
        << Start::LongRemarkRow << Change::SetLongRemarkLonger << true;
    QTest::newRow("remove a long remark's row, which compacts")
        << Start::LongRemarkRow << Change::RemoveLongRemarkRow << false;
}

void AccountRowsTest::changeWithoutMemoryLeavesEveryRowAsItWas()
{
    QFETCH(Start, start);
    QFETCH(Change, change);
    QFETCH(bool, refusable);

    // What the change makes when the memory is there.
    AccountRows plain(&ScarceReallocate);
    QVERIFY(Build(plain, start));
    const Rows before = Read(plain);
    QVERIFY(Make(plain, change));
    const Rows after = Read(plain);
    QVERIFY(after != before);

    // Each reallocation the change makes fails in turn, until one run of the change makes no
    // more than have failed already.
    int refusals = 0;
    for (int failing = 1;; ++failing) {
        const QByteArray when = "when reallocation " + QByteArray::number(failing) + " fails: ";
        AccountRows rows(&ScarceReallocate);
        QVERIFY(Build(rows, start));
        FailCall(failing);
        const bool made = Make(rows, change);
        const int calls = scarce.calls;
        FailCall(0);
        const Rows read = Read(rows);
        const QString difference = Difference(read, made ? after : before);
        QVERIFY2(difference.isEmpty(), (when + difference.toUtf8()).constData());
        if (calls < failing) {
            QVERIFY(made);
            QVERIFY2(failing > 1, "the change needs no memory at all");
            break;
        }
        if (!made) {
            ++refusals;
            // The same change goes through once the memory is there.
            QVERIFY2(Make(rows, change), when.constData());
            QVERIFY2(Difference(Read(rows), after).isEmpty(), when.constData());
        }
        // And the rows work on: a row appended, another changed, and the last one removed.
        Rows expected = after;
        const Row added{46, {"后来的.example", "后来", QByteArray("后来的备注").repeated(3000)}};
        QVERIFY(Append(rows, added));
        expected.append(added);
        QVERIFY(rows.set(0, 47, QStringLiteral("改.example"), QStringLiteral("改"), QString()));
        expected[0] = {47, {"改.example", "改", ""}};
        rows.remove(rows.size() - 1);
        expected.removeLast();
        QVERIFY2(Difference(Read(rows), expected).isEmpty(), when.constData());
    }
    QCOMPARE(refusals > 0, refusable);
}

void AccountRowsTest::manyChangesKeepEveryRow()
{
    // Texts of every length up to a few thousand bytes, of one to four bytes a character, so that
    // the rows move their texts about and tidy them away many times over.
    const QByteArray pieces[] = {"a", "é", "备", "😀"};
    QRandomGenerator random(20261212);
    const auto text = [&] {
        QByteArray made;
        const int length = random.bounded(8) == 0 ? random.bounded(4000) : random.bounded(40);
        for (int i = 0; i < length; ++i) {
            made += pieces[random.bounded(4)];
        }
        return made;
    };
    AccountRows rows;
    Rows expected;
    for (int change = 0; change < 20000; ++change) {
        const qint64 id = random.bounded(2) == 0 ? change : Q_INT64_C(1) << 40 | change;
        const int kind = random.bounded(10);
        if (expected.isEmpty() || kind < 3) {
            const Row row{id, {text(), text(), text()}};
            QVERIFY(Append(rows, row));
            expected.append(row);
        } else if (kind < 8) {
            const auto at = random.bounded(expected.size());
            const Row row{id, {text(), text(), text()}};
            QVERIFY(
                rows.set(at, row.id, View(row.texts[0]), View(row.texts[1]), View(row.texts[2])));
            expected[at] = row;
        } else {
            const auto at = random.bounded(expected.size());
            rows.remove(at);
            expected.removeAt(at);
        }
        if (change % 1000 == 999) {
            const QString difference = Difference(Read(rows), expected);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }
}

void AccountRowsTest::missingRowsAndColumnsReadEmpty()
{
    AccountRows rows;
    QVERIFY(Append(rows, kFirstRows[0]));
    for (const auto& [row, column] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 3}}) {
        QCOMPARE(rows.id(row), row == 0 ? kFirstRows[0].id : 0);
        QCOMPARE(rows.text(row, column), QString());
        QVERIFY(rows.bytes(row, column).empty());
    }
    QVERIFY(!rows.set(1, 9, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")));
    rows.remove(1);
    rows.remove(-1);
    QVERIFY(Difference(Read(rows), {kFirstRows[0]}).isEmpty());
}

void AccountRowsTest::fillWithoutMemoryLeavesNoRows_data()
{
    QTest::addColumn<int>("failingCall");
    QTest::addColumn<bool>("kept");

    QTest::newRow("every account kept") << 0 << true;
    QTest::newRow("no memory for the first row") << 1 << false;
    QTest::newRow("no memory part of the way") << 4 << false;
}

void AccountRowsTest::fillWithoutMemoryLeavesNoRows()
{
    QFETCH(int, failingCall);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DataFilePath = DataFilePathIn(dir.path());
    constexpr int kAccounts = 5000;
    QVERIFY(WriteRealisticAccounts(DataFilePath, kAccounts));

    AccountRows rows(&ScarceReallocate);
    FailCall(failingCall);
    QCOMPARE(!ReadAccountRows(rows).outOfMemory, kept);
    QVERIFY(failingCall == 0 || scarce.calls >= failingCall);
    FailCall(0);
    QCOMPARE(rows.size(), qsizetype(kept ? kAccounts : 0));

    // The store was closed on the way out: the next fill reads every account.
    const RowsReadOutcome again = ReadAccountRows(rows);
    QVERIFY(!again.outOfMemory);
    QCOMPARE(again.read, ReadOutcome::Complete);
    QCOMPARE(rows.size(), qsizetype(kAccounts));
    for (int n : {0, 1234, kAccounts - 1}) {
        const std::array<QByteArray, 8> texts = RealisticAccountTexts(n);
        QCOMPARE(rows.id(n), qint64(n + 1));
        QCOMPARE(Bytes(rows.bytes(n, 0)), texts[0]);
        QCOMPARE(Bytes(rows.bytes(n, 1)), texts[2]);
        QCOMPARE(Bytes(rows.bytes(n, 2)), texts[7]);
    }
}

QTEST_GUILESS_MAIN(AccountRowsTest)
#include "tst_accountrows.moc"
