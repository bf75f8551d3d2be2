#include "shell/TextOps.h"

#include <QTest>

class TextOpsTest : public QObject
{
    Q_OBJECT

private slots:
    void trimBlanks_data();
    void trimBlanks();
    void replaceAll_data();
    void replaceAll();
    void toDecimalText_data();
    void toDecimalText();
    void dateTimeDayCount_data();
    void dateTimeDayCount();
    void currentDateTimeIsWholeSecondsNow();
    void truncateToInt_data();
    void truncateToInt();
};

// Ideographic space, and a CJK character (U+5421) whose GBK form ends in the byte 0xA1, as the
// ideographic space's does.
static const QString kIdeo = QStringLiteral("\u3000");
static const QString kCjk = QStringLiteral("\u5421");
// U+1F600, a character outside the BMP: one character, two UTF-16 units.
static const QString kEmoji = QString::fromUcs4(U"\U0001F600");

void TextOpsTest::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const struct
    {
        const char* tag;
        QString text;
        QString expected;
    } rows[] = {
        {"absent text", QString(), QString()},
        {"empty text", "", QString()},
        {"only ascii blanks", "   ", QString()},
        {"only mixed blanks", " " + kIdeo + "  " + kIdeo, QString()},
        {"blanks at both ends", "  a b  ", "a b"},
        {"inner blanks kept", kIdeo + "a " + kIdeo + " b" + kIdeo, "a " + kIdeo + " b"},
        {"tab and line breaks at the ends kept", "\t a \r\n", "\t a \r\n"},
        {"blanks outside tabs go, tabs stay", " \tx\t ", "\tx\t"},
        {"ideographic space after a CJK character", kCjk + kIdeo, kCjk},
        {"no-break space is not a blank", "\u00a0x\u00a0", "\u00a0x\u00a0"},
        {"character outside the BMP next to blanks", " " + kEmoji + kIdeo, kEmoji},
        {"lone high surrogate before a blank kept", QString(QChar(0xD83D)) + " ",
         QString(QChar(0xD83D))},
        {"lone low surrogate after a blank kept", " " + QString(QChar(0xDE00)),
         QString(QChar(0xDE00))},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.text << row.expected;
    }
}

void TextOpsTest::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString before = text;
    QCOMPARE(TrimBlanks(text), expected);
    QCOMPARE(text, before);
}

void TextOpsTest::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    const struct
    {
        const char* tag;
        QString text;
        QString search;
        QString replacement;
        QString expected;
    } rows[] = {
        {"every occurrence", "a-b-c", "-", "+", "a+b+c"},
        {"left to right without overlap", "aaa", "aa", "b", "ba"},
        {"replacement holding the search text is not searched again", "xax", "a", "aa", "xaax"},
        {"case matters", "Aa", "a", "b", "Ab"},
        {"empty text", QString(), "a", "b", QString()},
        {"empty search text", "abc", QString(), "x", "abc"},
        {"empty replacement removes", "a{$X}b", "{$X}", QString(), "ab"},
        {"search longer than the text", "ab", "abc", "x", "ab"},
        {"match at the very end", "abc", "bc", "X", "aX"},
        {"CJK", kCjk + kCjk + "a", kCjk, "b", "bba"},
        {"character outside the BMP is replaced whole", "a" + kEmoji + "b", kEmoji, "-", "a-b"},
        {"no match across the halves of a surrogate pair", kEmoji + kEmoji,
         kEmoji.right(1) + kEmoji.left(1), "X", kEmoji + kEmoji},
        {"no match that ends inside a surrogate pair", "a" + kEmoji, "a" + kEmoji.left(1), "X",
         "a" + kEmoji},
        {"lone high surrogate can be searched", QString(QChar(0xD83D)) + "a",
         QString(QChar(0xD83D)), "?", "?a"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.text << row.search << row.replacement << row.expected;
    }
}

void TextOpsTest::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceAll(text, search, replacement), expected);
}

void TextOpsTest::toDecimalText_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("negative") << qint64(-12) << "-12";
    QTest::newRow("no grouping") << qint64(1234567) << "1234567";
    QTest::newRow("largest") << qint64(std::numeric_limits<qint32>::max()) << "2147483647";
    QTest::newRow("smallest") << qint64(std::numeric_limits<qint32>::min()) << "-2147483648";
    // IDs are the engine's 64-bit integers: none is cut to its low 32 bits.
    QTest::newRow("past 32 bits") << qint64(4294967297) << "4294967297";
    QTest::newRow("largest ID") << std::numeric_limits<qint64>::max() << "9223372036854775807";
    QTest::newRow("smallest 64-bit")
        << std::numeric_limits<qint64>::min() << "-9223372036854775808";
}

void TextOpsTest::toDecimalText()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(ToDecimalText(value), expected);
}

void TextOpsTest::dateTimeDayCount_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<double>("days");

    const struct
    {
        const char* tag;
        QDateTime local;
        double days;
    } rows[] = {
        {"day zero", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {"1900-01-01", QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
        {"2000-01-01 noon", QDateTime(QDate(2000, 1, 1), QTime(12, 0)), 36526.5},
        {"six in the morning", QDateTime(QDate(1900, 1, 1), QTime(6, 0)), 2.25},
        {"before day zero counts the time forwards", QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
         -1.25},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.local << row.days;
    }
}

void TextOpsTest::dateTimeDayCount()
{
    QFETCH(QDateTime, local);
    QFETCH(double, days);
    QCOMPARE(ToDateTime(local), days);
    QCOMPARE(FromDateTime(days), local);
}

void TextOpsTest::currentDateTimeIsWholeSecondsNow()
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const DateTime now = CurrentDateTime();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime back = FromDateTime(now);
    QVERIFY2(back >= before && back <= after, qPrintable(back.toString(Qt::ISODateWithMs)));
    QCOMPARE(back.time().msec(), 0);
}

void TextOpsTest::truncateToInt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("positive half") << 7.5 << 7;
    QTest::newRow("negative half toward zero") << -0.5 << 0;
    QTest::newRow("negative toward zero") << -2.5 << -2;
    QTest::newRow("whole") << 455.0 / 2 << 227;
    QTest::newRow("odd halved negative") << -3.0 / 2 << -1;
}

void TextOpsTest::truncateToInt()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(TruncateToInt(value), expected);
}

QTEST_GUILESS_MAIN(TextOpsTest)
#include "tst_text.moc"
