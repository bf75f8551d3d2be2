// What a list cell shows of a stored text, and the tip of a cell that cannot show it all: the
// first line, bounded, cut between characters, whatever the text's length.

#include "mainwindow/CellText.h"

#include <QTest>

namespace {

// A QString rather than a QChar, so it can be appended with + to the expected texts.
const QString kEllipsis(QChar(0x2026));

// Gives a view of the array's bytes, length included, in the form CellText and CellTipText take.
std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// `count` lines "1", "2", ... joined by `lineBreak`.
QByteArray Lines(int count, const QByteArray& lineBreak = "\n")
{
    // For example, Lines(3, "\r\n") is "1\r\n2\r\n3", with no break after the last line.
    QByteArrayList lines;
    for (int line = 1; line <= count; ++line) {
        lines.append(QByteArray::number(line));
    }
    return lines.join(lineBreak);
}

// Decodes the way the expected texts are built: bytes that are not UTF-8 become U+FFFD.
QString Text(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8);
}

// 8 characters of 3 bytes is 24 bytes; 436906 repeats give 10485744 bytes on one line, with no
// line break anywhere.
const QByteArray kTenMegabytes = QByteArray("十兆字节的备注。").repeated(10 * 1024 * 1024 / 24);

} // namespace

class CellTextTest : public QObject
{
    Q_OBJECT

private slots:
    void cellShowsTheFirstLineBounded_data();
    void cellShowsTheFirstLineBounded();
    void strayBytesDoNotStretchTheBound();
    void tipShowsTheFirstLinesBounded_data();
    void tipShowsTheFirstLinesBounded();
};

void CellTextTest::cellShowsTheFirstLineBounded_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("shortened");

    // Each of these characters is 3 bytes; each emoji on the next line is 4 bytes and two UTF-16
    // units, so these rows show whether the bound counts characters.
    const QByteArray atBound = QByteArray("备").repeated(kCellCharacters);
    const QByteArray emoji = QByteArray("😀").repeated(kCellCharacters);
    const QByteArray beforeBound = QByteArray("a").repeated(kCellCharacters - 1);

    QTest::newRow("short text as stored")
        << QByteArray("  淘宝网 ") << QStringLiteral("  淘宝网 ") << false;
    QTest::newRow("empty text") << QByteArray() << QString() << false;
    QTest::newRow("second line after CR LF left out")
        << QByteArray("第一行\r\n第二行") << QStringLiteral("第一行") << true;
    QTest::newRow("second line after LF left out")
        << QByteArray("a\nb") << QStringLiteral("a") << true;
    QTest::newRow("second line after CR left out")
        << QByteArray("a\rb") << QStringLiteral("a") << true;
    // U+2028 ends the first line just as LF and CR do.
    QTest::newRow("second line after U+2028 left out")
        << QByteArray("a\u2028b") << QStringLiteral("a") << true;
    QTest::newRow("second paragraph after U+2029 left out")
        << QByteArray("a\u2029b") << QStringLiteral("a") << true;
    // A line break with nothing after it leaves nothing out, so the text is not reported as
    // shortened.
    QTest::newRow("final line break alone leaves nothing out")
        << QByteArray("第一行\r\n") << QStringLiteral("第一行") << false;
    // The cell is empty, yet the second line is still left out, so the text counts as shortened.
    QTest::newRow("empty first line") << QByteArray("\n第二行") << QString() << true;
    QTest::newRow("exactly at the bound") << atBound << Text(atBound) << false;
    QTest::newRow("one character over the bound")
        << atBound + "备" << Text(atBound) + kEllipsis << true;
    QTest::newRow("at the bound, then a line break") << atBound + "\nx" << Text(atBound) << true;
    // kCellCharacters − 1 letters plus one emoji fill the bound exactly; the second emoji goes
    // over, and the cut falls between the two emoji, never inside one.
    QTest::newRow("4-byte character across the bound")
        << beforeBound + "😀😀" << Text(beforeBound + "😀") + kEllipsis << true;
    QTest::newRow("4-byte characters up to the bound and over")
        << emoji + "x" << Text(emoji) + kEllipsis << true;
    // The first 3 × kCellCharacters bytes are kCellCharacters whole characters, since every
    // character here is 3 bytes long.
    QTest::newRow("10 MB on one line")
        << kTenMegabytes << Text(kTenMegabytes.left(3 * kCellCharacters)) + kEllipsis << true;
    // The stray byte becomes one replacement character; the text stays under the bound, so it is
    // not shortened.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("a\xff"
                                                            "b")
                                              << QStringLiteral("a\uFFFDb") << false;
}

void CellTextTest::cellShowsTheFirstLineBounded()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(bool, shortened);
    const QString cell = CellText(View(stored));
    QCOMPARE(cell, shown);
    // The shortened flag must agree with the ellipsis and the left-out lines, without the text
    // being built.
    QCOMPARE(IsCellTextShortened(View(stored)), shortened);
    // Never half a surrogate pair.
    QVERIFY(cell.isValidUtf16());
}

void CellTextTest::strayBytesDoNotStretchTheBound()
{
    // Bytes that continue a character with none begun: each is a character of its own, shown
    // as a replacement character, and there are not megabytes of them.
    const QByteArray stray(10 * 1024 * 1024, '\x80');
    const QChar replaced = QChar::ReplacementCharacter;
    // 10 MiB of 0x80 bytes count as that many characters, so only kCellCharacters replacement
    // characters are shown, followed by the ellipsis.
    QCOMPARE(CellText(View(stray)), QString(kCellCharacters, replaced) + kEllipsis);
    QVERIFY(IsCellTextShortened(View(stray)));
    // The tip is bounded the same way, at kTipCharacters.
    QCOMPARE(CellTipText(View(stray)), QString(kTipCharacters, replaced) + kEllipsis);
}

void CellTextTest::tipShowsTheFirstLinesBounded_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("tip");

    const QByteArray atBound = QByteArray("备").repeated(kTipCharacters);
    const QByteArray beforeBound = QByteArray("a").repeated(kTipCharacters - 1);

    QTest::newRow("short text as stored") << QByteArray("  淘宝网 ") << QStringLiteral("  淘宝网 ");
    // CR LF, CR, LF and U+2028 each become a single LF.
    QTest::newRow("line breaks as LF")
        << QByteArray("一\r\n二\r三\n四\u2028五") << QStringLiteral("一\n二\n三\n四\n五");
    QTest::newRow("empty lines kept") << QByteArray("一\n\n三") << QStringLiteral("一\n\n三");
    // Exactly kTipLines lines are kept whole, with no ellipsis, and their CR LF breaks become LF.
    QTest::newRow("as many lines as a tip holds")
        << Lines(kTipLines, "\r\n") << Text(Lines(kTipLines));
    QTest::newRow("one line more than a tip holds")
        << Lines(kTipLines + 1) << Text(Lines(kTipLines)) + kEllipsis;
    QTest::newRow("final line break alone") << Lines(kTipLines) + "\n" << Text(Lines(kTipLines));
    QTest::newRow("exactly at the bound") << atBound << Text(atBound);
    QTest::newRow("one character over the bound") << atBound + "备" << Text(atBound) + kEllipsis;
    // The bound counts characters across every line: 一 plus kTipCharacters − 1 of 备 fill it, so
    // the line break is not counted.
    QTest::newRow("bound reached on the second line")
        << "一\n" + atBound << "一\n" + Text(atBound.chopped(3)) + kEllipsis;
    QTest::newRow("4-byte character across the bound")
        << beforeBound + "😀😀" << Text(beforeBound + "😀") + kEllipsis;
    QTest::newRow("10 MB on one line")
        << kTenMegabytes << Text(kTenMegabytes.left(3 * kTipCharacters)) + kEllipsis;
}

void CellTextTest::tipShowsTheFirstLinesBounded()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, tip);
    const QString made = CellTipText(View(stored));
    QCOMPARE(made, tip);
    // The cut falls on a character boundary, so no surrogate pair is split.
    QVERIFY(made.isValidUtf16());
}

// No QApplication with widgets is needed; the functions under test only turn bytes into strings.
QTEST_GUILESS_MAIN(CellTextTest)
#include "tst_celltext.moc"
