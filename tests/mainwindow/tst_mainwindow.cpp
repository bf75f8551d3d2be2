// The main window against real data files and a real web view: its controls, the account list
// and its count, what the detail pane shows for the selection, and the layout.

#include "DataFileWriter.h"
#include "detail/DetailView.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/LinkColours.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowLayout.h"
#include "mainwindow/ToolbarCommands.h"
#include "mainwindow/ToolbarFlow.h"
#include "MainWindowFixture.h"
#include "PageProbe.h"
#include "RawDatabase.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "WindowChecks.h"

#include <QAccessible>
#include <QAction>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolTip>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

QByteArray FileDigest(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The empty page: the last page asked for is in the document, and it has no account table.
bool ShowsEmptyPage(QWebEngineView* view)
{
    return IsDetailPageShown(view) && ShownValues(view).isEmpty() &&
           view->title() == QStringLiteral("UserAccount");
}

// The page of the account whose site is `webSite`.
bool ShowsAccount(QWebEngineView* view, const QString& webSite)
{
    return IsDetailPageShown(view) && ShownValues(view).value(0) == webSite;
}

} // namespace

class MainWindowTest : public QObject, private MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutArithmetic_data();
    void layoutArithmetic();
    void toolbarFlow_data();
    void toolbarFlow();
    void linkColours_data();
    void linkColours();

    void windowSettings();
    void toolbarItems_data();
    void toolbarItems();
    void listAndStatusBarSettings();
    void layoutInvariantsInTheWindow();
    void toolbarWrapsAtAnyFont_data();
    void toolbarWrapsAtAnyFont();
    void toolbarDividerAlongTopEdge();
    void imagesForScreensThatScaleBy2();
    void textsReadableOnLightAndDark_data();
    void textsReadableOnLightAndDark();
    void detailViewComesAfterFirstPaint();
    void escapeClosesTheWindow();
    void createsAgainAfterDelete();
    void webLinkOpensTheShippedGuide();

    void startWithoutDataFile();
    void foreignFileLeavesListEmpty();
    void listsAccountsInIdOrderAsStored();
    void arrowKeysShowEachAccount();
    void listKeys_data();
    void listKeys();
    void pageKeysMoveByAPage();
    void cutCellShowsItsWholeText_data();
    void cutCellShowsItsWholeText();
    void tabReachesListPageAndLinks();
    void statusLinksArePressedByKeysAndScreenReaders_data();
    void statusLinksArePressedByKeysAndScreenReaders();
    void mouseShowsTheClickedAccount();
    void releaseWithoutSelectionShowsEmptyPage();
    void clickBelowTheRowsSelectsNone();
    void accountDeletedElsewhereShowsEmptyPage();
    void replacedFileShowsTheNewAccount();
    void rowsFollowTheProgramsChanges();

    // Where the status-bar links send an address, instead of the system's browser.
    void recordOpenedUrl(const QUrl& url) { m_openedUrls << url; }

private:
    QWebEngineView* view() const { return detailView(); }
    void selectWithKeys(int row);
    bool openWindowWithAccounts(int count);

    // The desktop's font and palette at start.
    QFont m_font;
    QPalette m_palette;
    QList<QUrl> m_openedUrls;
};

void MainWindowTest::initTestCase()
{
    m_font = QApplication::font();
    m_palette = QApplication::palette();
}

void MainWindowTest::init()
{
    setUpWindowTest();
}

void MainWindowTest::cleanup()
{
    tearDownWindowTest();
    // Tests that change the desktop's font or palette leave the usual ones behind.
    QApplication::setFont(m_font);
    QApplication::setPalette(m_palette);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    m_openedUrls.clear();
}

void MainWindowTest::selectWithKeys(int row)
{
    QTableView* accounts = list();
    accounts->setFocus();
    if (list()->SelectedAccountRow() < 0) {
        QTest::keyClick(accounts, Qt::Key_Home);
    }
    while (list()->SelectedAccountRow() < row) {
        QTest::keyClick(accounts, Qt::Key_Down);
    }
    while (list()->SelectedAccountRow() > row) {
        QTest::keyClick(accounts, Qt::Key_Up);
    }
}

// Opens the window on accounts 1 to `count`, whose sites are "site1.example" and so on.
bool MainWindowTest::openWindowWithAccounts(int count)
{
    QList<ListedAccount> accounts;
    for (int id = 1; id <= count; ++id) {
        accounts << ListedAccount{id, QStringLiteral("site%1.example").arg(id),
                                  QStringLiteral("u%1").arg(id), QString()};
    }
    return WriteDataFile(dataFile(), accounts) && openWindow() != nullptr;
}

void MainWindowTest::layoutArithmetic_data()
{
    QTest::addColumn<MainLayoutInput>("input");
    QTest::addColumn<QRect>("accountList");
    QTest::addColumn<QRect>("detailView");
    QTest::addColumn<QList<int>>("parts");
    QTest::addColumn<QPoint>("webLink");
    QTest::addColumn<QPoint>("idLink");

    const auto input = [](int clientWidth, int statusHeight) {
        return MainLayoutInput{clientWidth, 28, 352, statusHeight, QSize(144, 14), QSize(128, 14)};
    };

    const struct
    {
        const char* tag;
        MainLayoutInput input;
        QRect accountList;
        QRect detailView;
        QList<int> parts;
        QPoint webLink;
        QPoint idLink;
    } rows[] = {
        {"designed window, odd width leaves 9 pixels on the right", input(479, 20),
         QRect(8, 33, 227, 311), QRect(243, 33, 227, 311), QList<int>{197, 149, 133},
         QPoint(200, 3), QPoint(348, 3)},
        {"even width leaves 8 pixels on the right", input(480, 20), QRect(8, 33, 228, 311),
         QRect(244, 33, 228, 311), QList<int>{198, 149, 133}, QPoint(201, 3), QPoint(349, 3)},
        {"status bar one pixel lower than the links puts them at top 0", input(479, 13),
         QRect(8, 33, 227, 311), QRect(243, 33, 227, 311), QList<int>{197, 149, 133},
         QPoint(200, 0), QPoint(348, 0)},
        {"negative halves truncate toward zero", input(1, 11), QRect(8, 33, -11, 311),
         QRect(5, 33, -11, 311), QList<int>{-281, 149, 133}, QPoint(-278, -1), QPoint(-130, -1)},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.input << row.accountList << row.detailView << row.parts
                               << row.webLink << row.idLink;
    }
}

void MainWindowTest::layoutArithmetic()
{
    QFETCH(MainLayoutInput, input);
    const MainLayout layout = ComputeMainLayout(input);
    QTEST(layout.accountList, "accountList");
    QTEST(layout.detailView, "detailView");
    QTEST((QList<int>{layout.partWidths[0], layout.partWidths[1], layout.partWidths[2]}), "parts");
    QTEST(layout.webLinkPos, "webLink");
    QTEST(layout.idLinkPos, "idLink");
}

void MainWindowTest::toolbarFlow_data()
{
    QTest::addColumn<QList<int>>("widths"); // a negative width stands for a separator
    QTest::addColumn<int>("toolbarWidth");
    QTest::addColumn<QRect>("keepClear");
    QTest::addColumn<QList<QPoint>>("places");
    QTest::addColumn<int>("height");

    // Buttons 22 high, separators 6 wide; margins 1 (the top one 3, with the divider),
    // spacing 2.
    const QList<int> items{-6, 40, -6, 40, -6, 40};
    QTest::newRow("everything fits in one row")
        << items << 200 << QRect()
        << QList<QPoint>{{1, 3}, {9, 3}, {51, 3}, {59, 3}, {101, 3}, {109, 3}} << 26;
    QTest::newRow("the last button and its separator wrap to a second row")
        << items << 140 << QRect()
        << QList<QPoint>{{1, 3}, {9, 3}, {51, 3}, {59, 3}, {1, 27}, {9, 27}} << 50;
    QTest::newRow("a third row when two are not enough")
        << items << 60 << QRect()
        << QList<QPoint>{{1, 3}, {9, 3}, {1, 27}, {9, 27}, {1, 51}, {9, 51}} << 74;
    QTest::newRow("a label over the first row's right end moves its button down")
        << items << 200 << QRect(105, 4, 56, 16)
        << QList<QPoint>{{1, 3}, {9, 3}, {51, 3}, {59, 3}, {1, 27}, {9, 27}} << 50;
    QTest::newRow("a label reaching into the second row keeps both rows clear")
        << items << 100 << QRect(55, 4, 40, 30)
        << QList<QPoint>{{1, 3}, {9, 3}, {1, 27}, {9, 27}, {1, 51}, {9, 51}} << 74;
    QTest::newRow("a trailing separator that does not fit starts a row of its own")
        << QList<int>{-6, 40, -6} << 50 << QRect() << QList<QPoint>{{1, 3}, {9, 3}, {1, 27}} << 50;
    QTest::newRow("a button wider than the toolbar stays in its row")
        << QList<int>{-6, 300} << 100 << QRect() << QList<QPoint>{{1, 3}, {9, 3}} << 26;
}

void MainWindowTest::toolbarFlow()
{
    QFETCH(QList<int>, widths);
    ToolbarFlowInput input;
    for (int width : widths) {
        input.isSeparator << (width < 0);
        input.itemSizes << (width < 0 ? QSize(-width, 6) : QSize(width, 22));
    }
    QFETCH(int, toolbarWidth);
    input.width = toolbarWidth;
    input.margins = QMargins(1, 3, 1, 1);
    input.spacing = 2;
    QFETCH(QRect, keepClear);
    input.keepClear = keepClear;

    const ToolbarFlow flow = FlowToolbarItems(input);
    QList<QPoint> places;
    for (int item = 0; item < flow.places.size(); ++item) {
        places << flow.places[item].topLeft();
        // Every item keeps its width; separators span their row.
        QCOMPARE(flow.places[item].width(), input.itemSizes[item].width());
        QCOMPARE(flow.places[item].height(), 22);
        QVERIFY(!flow.places[item].intersects(keepClear));
    }
    QTEST(places, "places");
    QTEST(flow.height, "height");
}

void MainWindowTest::linkColours_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("normal"); // invalid: any readable colour
    QTest::addColumn<QColor>("hover");

    const QColor blue(0, 0, 255);
    const QColor lightBlue(51, 153, 255);
    QTest::newRow("white keeps the designed colours") << QColor(Qt::white) << blue << lightBlue;
    QTest::newRow("the usual light grey keeps them")
        << QColor(0xef, 0xef, 0xef) << blue << lightBlue;
    QTest::newRow("black takes the designed light blue")
        << QColor(Qt::black) << lightBlue << QColor();
    QTest::newRow("a dark theme's grey takes a lighter blue")
        << QColor(0x35, 0x35, 0x35) << QColor() << QColor();
    QTest::newRow("a mid grey takes a darker blue")
        << QColor(0x80, 0x80, 0x80) << QColor() << QColor();
}

void MainWindowTest::linkColours()
{
    QFETCH(QColor, background);
    const LinkColours colours = ReadableLinkColours(background);
    QFETCH(QColor, normal);
    QFETCH(QColor, hover);
    if (normal.isValid()) {
        QCOMPARE(colours.normal, normal);
    }
    if (hover.isValid()) {
        QCOMPARE(colours.hover, hover);
    }
    QVERIFY2(Contrast(colours.normal, background) >= 4.5,
             qPrintable(colours.normal.name() + " on " + background.name()));
    QCOMPARE(ContrastRatio(colours.normal, background), Contrast(colours.normal, background));
    // Still a blue: the blue channel leads.
    QVERIFY(colours.normal.blue() > colours.normal.red());
    QVERIFY(colours.normal.blue() >= colours.normal.green());
    if (background != Qt::white && background != QColor(0xef, 0xef, 0xef)) {
        // Readable under the mouse too, wherever the designed colours are not kept.
        QVERIFY2(Contrast(colours.hover, background) >= 4.5,
                 qPrintable(colours.hover.name() + " on " + background.name()));
    }
}

void MainWindowTest::windowSettings()
{
    QVERIFY(openWindow());
    QCOMPARE(m_window->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("栗墨帐号备忘录"));
    QCOMPARE(m_window->size(), QSize(479, 372));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(m_window->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!m_window->windowIcon().isNull());
    // Centred on the screen, frame included; here no window manager adds a frame.
    const QPoint offset =
        m_window->frameGeometry().center() - m_window->screen()->availableGeometry().center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));

    auto* more = m_window->findChild<QLabel*>("MoreLabel");
    QVERIFY(more);
    QCOMPARE(more->text(), QStringLiteral("更多..."));
    QCOMPARE(more->pos(), QPoint(427, 4));
    QVERIFY(more->width() >= more->sizeHint().width());

    // Enter is nobody's key in this window: the list, the toolbar and the window stay.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Return);
    QVERIFY(m_window->isVisible());
}

void MainWindowTest::toolbarItems_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checkable");

    const struct
    {
        const char* tag;
        int position;
        QString text;
        QString name;
        bool enabled;
        bool checkable;
    } rows[] = {
        {"add", kAddPosition, "添加", "AddAction", true, false},
        {"modify", kModifyPosition, "修改", "ModifyAction", true, false},
        {"delete", kDeletePosition, "删除", "DeleteAction", true, false},
        {"backup greyed", kBackupPosition, "备份", "BackupAction", false, false},
        {"restore greyed", kRestorePosition, "恢复", "RestoreAction", false, false},
        {"settings greyed", kSettingsPosition, "设置", "SettingsAction", false, false},
        {"stay on top is a check button", kStayOnTopPosition, "置顶", "StayOnTopAction", true,
         true},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.position << row.text << row.name << row.enabled
                               << row.checkable;
    }
}

void MainWindowTest::toolbarItems()
{
    QFETCH(int, position);
    QVERIFY(openWindow());
    auto* toolbar = m_window->findChild<QToolBar*>("MainToolbar");
    QVERIFY(toolbar);
    QCOMPARE(toolbar->actions().size(), kToolbarItemCount);
    for (int item = 0; item < kToolbarItemCount; item += 2) {
        QVERIFY(toolbarItem(item)->isSeparator());
    }
    QCOMPARE(toolbarItem(kToolbarItemCount), nullptr);
    QCOMPARE(toolbarItem(-1), nullptr);

    QAction* action = toolbarItem(position);
    QVERIFY(action);
    QCOMPARE(toolbar->actions().indexOf(action), position);
    QTEST(action->text(), "text");
    QTEST(action->objectName(), "name");
    QTEST(action->isEnabled(), "enabled");
    QTEST(action->isCheckable(), "checkable");
    QVERIFY(!action->isChecked());
    QVERIFY(!action->icon().isNull());
    QCOMPARE(toolbar->iconSize(), QSize(16, 16));
    QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    // Every button is on the toolbar itself, left of "更多...", with room for its caption.
    QWidget* button = toolbar->widgetForAction(action);
    QVERIFY(button && button->isVisible());
    QVERIFY(button->mapTo(m_window, QPoint(button->width(), 0)).x() <=
            m_window->findChild<QLabel*>("MoreLabel")->x());
    QVERIFY(button->width() >= 16 + button->fontMetrics().horizontalAdvance(action->text()));

    // No button has a tip: hovering shows none, though Qt would offer the caption as one.
    QHelpEvent hover(QEvent::ToolTip, button->rect().center(),
                     button->mapToGlobal(button->rect().center()));
    QApplication::sendEvent(button, &hover);
    QVERIFY(!QToolTip::isVisible());
}

void MainWindowTest::listAndStatusBarSettings()
{
    QVERIFY(openWindow());
    QTableView* accounts = list();
    QVERIFY(accounts);
    QCOMPARE(accounts->model()->columnCount(), 3);
    const QStringList headers{QStringLiteral("网站"), QStringLiteral("帐号"),
                              QStringLiteral("备注")};
    const QList<int> widths{60, 70, 90};
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(accounts->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
        QCOMPARE(accounts->columnWidth(column), widths[column]);
    }
    QCOMPARE(accounts->horizontalHeader()->defaultAlignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
    QCOMPARE(accounts->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(accounts->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(accounts->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!accounts->isSortingEnabled());
    QVERIFY(accounts->showGrid());
    QVERIFY(!accounts->accessibleName().isEmpty());
    // The selection is not drawn while the list lacks the focus.
    QCOMPARE(accounts->palette().color(QPalette::Inactive, QPalette::Highlight),
             accounts->palette().color(QPalette::Inactive, QPalette::Base));

    auto* status = m_window->findChild<QStatusBar*>("StatusBar");
    QVERIFY(status);
    QCOMPARE(m_window->statusBar(), status);
    const QStringList parts{QStringLiteral("CountText"), QStringLiteral("StatusPart1"),
                            QStringLiteral("StatusPart2")};
    for (const QString& name : parts) {
        auto* part = status->findChild<QFrame*>(name);
        QVERIFY2(part, qPrintable(name));
        QCOMPARE(part->frameShadow(), QFrame::Sunken);
    }
    for (const char* name : {"WebLink", "IdLink"}) {
        auto* link = status->findChild<QLabel*>(name);
        QVERIFY2(link, name);
        QCOMPARE(link->parentWidget(), status);
        QCOMPARE(link->font().pointSize(), 9);
        QVERIFY(link->font().underline());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(!link->text().isEmpty());
        QVERIFY(!link->accessibleName().isEmpty());
        // The caption fits in the label.
        QVERIFY(link->width() >= link->sizeHint().width());
        QVERIFY(link->height() >= link->sizeHint().height());

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(link, &enter);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(51, 153, 255));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
    QVERIFY(status->findChild<QLabel*>("IdLink")->text().contains(QStringLiteral("1.0")));
    QVERIFY(status->findChild<QLabel*>("IdLink")->property("address").toString().isEmpty());
}

void MainWindowTest::layoutInvariantsInTheWindow()
{
    QVERIFY(openWindow());
    const auto check = [this] {
        const QRect listRect = list()->geometry();
        const QRect viewRect = view()->geometry();
        auto* toolbar = m_window->findChild<QToolBar*>("MainToolbar");
        auto* status = m_window->findChild<QStatusBar*>("StatusBar");
        const int clientWidth = m_window->width();
        QCOMPARE(listRect.left(), 8);
        QCOMPARE(viewRect.left() - listRect.right() - 1, 8);
        QCOMPARE(viewRect.size(), listRect.size());
        QCOMPARE(m_window->findChild<QFrame*>("DetailFrame")->geometry(), viewRect);
        QCOMPARE(clientWidth - viewRect.right() - 1, 8 + (clientWidth - 24) % 2);
        QCOMPARE(listRect.top(), toolbar->geometry().bottom() + 1 + 5);
        QCOMPARE(status->y() - listRect.bottom() - 1, 8);
        QCOMPARE(status->geometry(),
                 QRect(0, m_window->height() - status->height(), clientWidth, status->height()));

        int partsWidth = 0;
        for (const char* name : {"CountText", "StatusPart1", "StatusPart2"}) {
            auto* part = status->findChild<QFrame*>(name);
            QCOMPARE(part->x(), partsWidth);
            partsWidth += part->width();
        }
        QCOMPARE(partsWidth, clientWidth);
        auto* webLink = status->findChild<QLabel*>("WebLink");
        auto* idLink = status->findChild<QLabel*>("IdLink");
        QCOMPARE(webLink->x(), status->findChild<QFrame*>("StatusPart1")->x() + 3);
        QCOMPARE(idLink->geometry().right() + 1, clientWidth - 3);
        QVERIFY(webLink->y() >= 0 && webLink->geometry().bottom() < status->height());
        QCOMPARE(idLink->y(), webLink->y());
    };
    check();
    if (QTest::currentTestFailed()) {
        return;
    }
    // Every size change lays the window out again.
    m_window->setFixedSize(640, 480);
    QTRY_COMPARE(m_window->size(), QSize(640, 480));
    check();
    if (QTest::currentTestFailed()) {
        return;
    }
    // So does restoring the window from minimised, whatever happened to it meanwhile.
    const QRect laidOut = list()->geometry();
    m_window->showMinimized();
    list()->setGeometry(0, 0, 10, 10);
    m_window->showNormal();
    QTRY_COMPARE(list()->geometry(), laidOut);
    check();
}

void MainWindowTest::toolbarWrapsAtAnyFont_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("wraps");

    QTest::newRow("9 pt fits in one row") << 9 << false;
    QTest::newRow("11 pt") << 11 << false;
    QTest::newRow("12 pt") << 12 << false;
    QTest::newRow("14 pt") << 14 << false;
    QTest::newRow("20 pt wraps") << 20 << true;
    QTest::newRow("28 pt wraps") << 28 << true;
}

void MainWindowTest::toolbarWrapsAtAnyFont()
{
    QFETCH(int, pointSize);
    QVERIFY(openWindow());
    auto* toolbar = m_window->findChild<QToolBar*>("MainToolbar");
    const int oneRow = toolbar->height();
    QVERIFY(ToolbarProblems(m_window).isEmpty());

    // The desktop's font changes while the program runs: the buttons grow, wrap where they no
    // longer fit, and the panes move down below the taller toolbar.
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    QApplication::setFont(font);
    QTRY_COMPARE(toolbar->widgetForAction(toolbarItem(kStayOnTopPosition))->font().pointSize(),
                 pointSize);
    // "更多..." stays where it was designed, as large as its text.
    auto* more = m_window->findChild<QLabel*>("MoreLabel");
    QTRY_VERIFY(more->width() >= more->sizeHint().width());
    QCOMPARE(more->pos(), QPoint(427, 4));
    QTRY_VERIFY2(PaneProblems(m_window).isEmpty(),
                 qPrintable(PaneProblems(m_window).join(QLatin1Char('\n'))));
    const QStringList problems = ToolbarProblems(m_window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    QSet<int> rows;
    int bottom = 0;
    for (int position = 0; position < kToolbarItemCount; ++position) {
        const QRect place = toolbar->widgetForAction(toolbarItem(position))->geometry();
        rows << place.top();
        bottom = qMax(bottom, place.bottom());
    }
    QFETCH(bool, wraps);
    // Whether it wraps depends on the font's width; only the clear cases are told here.
    if (wraps) {
        QVERIFY(rows.size() > 1);
        QVERIFY(toolbar->height() > oneRow);
    }
    // The toolbar holds its last row, with two pixels of air below it.
    QCOMPARE(toolbar->height(), bottom + 1 + 2);

    // Back at the starting font, the toolbar is one row high again.
    QApplication::setFont(m_font);
    QTRY_COMPARE(toolbar->height(), oneRow);
    QTRY_VERIFY(PaneProblems(m_window).isEmpty());
}

void MainWindowTest::toolbarDividerAlongTopEdge()
{
    QVERIFY(openWindow());
    auto* toolbar = m_window->findChild<QToolBar*>("MainToolbar");
    const QImage image = toolbar->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QPalette palette = toolbar->palette();
    const int x = qRound(toolbar->width() * ratio) - 2; // right of every item
    QCOMPARE(image.pixel(x, 0), palette.color(QPalette::Dark).rgb());
    QCOMPARE(image.pixel(x, qRound(1 * ratio)), palette.color(QPalette::Light).rgb());
    // Below it the window's face colour, down to the bottom edge: no line there.
    for (int y = qRound(2 * ratio); y < image.height(); ++y) {
        QCOMPARE(image.pixel(x, y), palette.color(QPalette::Window).rgb());
    }
}

void MainWindowTest::imagesForScreensThatScaleBy2()
{
    QVERIFY(openWindow());
    for (int position = 1; position < kToolbarItemCount; position += 2) {
        const QIcon icon = toolbarItem(position)->icon();
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        // Painted at twice the size from the larger image, not blown up from the smaller one.
        const QImage twice = icon.pixmap(QSize(16, 16), 2.0).toImage();
        QCOMPARE(twice.size(), QSize(32, 32));
        const QImage drawn(QStringLiteral(":/toolbar/%1@2x.png")
                               .arg(toolbarItem(position)->objectName().chopped(6).toLower()));
        QVERIFY(!drawn.isNull());
        QCOMPARE(twice.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    const QList<QSize> iconSizes = m_window->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(32, 32)));
    QVERIFY(iconSizes.contains(QSize(64, 64)));
}

void MainWindowTest::textsReadableOnLightAndDark_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

void MainWindowTest::textsReadableOnLightAndDark()
{
    QFETCH(bool, dark);
    if (dark) {
        QApplication::setPalette(DarkPalette());
    }
    QVERIFY(openWindow());
    const auto readable = [](QWidget* widget, const char* state) {
        const PaintedText painted = ReadPaintedText(widget);
        const double contrast = Contrast(painted.text, painted.background);
        return contrast >= 4.5 ? QString()
                               : QStringLiteral("%1 %2: %3 on %4, %5 : 1")
                                     .arg(widget->objectName(), QLatin1String(state),
                                          painted.text.name(), painted.background.name())
                                     .arg(contrast, 0, 'f', 2);
    };
    QStringList faults;
    for (const char* name : {"WebLink", "IdLink", "CountText", "MoreLabel"}) {
        auto* widget = m_window->findChild<QWidget*>(name);
        QVERIFY2(widget, name);
        faults << readable(widget, "");
    }
    const QColor designed(0, 0, 255);
    for (const char* name : {"WebLink", "IdLink"}) {
        auto* link = m_window->findChild<QLabel*>(name);
        // On the light palette the links keep their designed blue.
        const QColor painted = ReadPaintedText(link).text;
        QCOMPARE(painted == designed, !dark);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(link, &enter);
        if (dark) {
            // The designed light blue under the mouse is not readable on a light background,
            // and is kept there as designed; on a dark one it is the lighter colour.
            faults << readable(link, "under the mouse");
        }
        QVERIFY(ReadPaintedText(link).text != painted);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QCOMPARE(ReadPaintedText(link).text, painted);
    }
    faults.removeAll(QString());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // The palette changes while the program runs: the links follow it.
    QApplication::setPalette(dark ? m_palette : DarkPalette());
    auto* webLink = m_window->findChild<QLabel*>("WebLink");
    QTRY_COMPARE(ReadPaintedText(webLink).text == designed, dark);
    const QString fault = readable(webLink, "after the palette changed");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void MainWindowTest::detailViewComesAfterFirstPaint()
{
    m_window = new MainWindow;
    // Until the window has been painted a frame holds the view's place.
    QCOMPARE(m_window->findChild<QWebEngineView*>("DetailView"), nullptr);
    auto* frame = m_window->findChild<QFrame*>("DetailFrame");
    QVERIFY(frame);
    QCOMPARE(frame->geometry().left() - list()->geometry().right() - 1, 8);
    QCOMPARE(frame->size(), list()->size());

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QWebEngineView* detail = nullptr;
    QTRY_VERIFY((detail = m_window->findChild<QWebEngineView*>("DetailView")) != nullptr);
    QCOMPARE(detailView(), detail);
    QCOMPARE(detail->geometry(), frame->geometry());
    QVERIFY(detail->isVisible());
    QTRY_VERIFY(ShowsEmptyPage(detail));
}

void MainWindowTest::escapeClosesTheWindow()
{
    QVERIFY(openWindow());
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Escape);
    QTRY_VERIFY(!m_window->isVisible());
}

void MainWindowTest::createsAgainAfterDelete()
{
    QVERIFY(WriteDataFile(dataFile(),
                          {{1, QStringLiteral("a.example"), QStringLiteral("u"), QString()}}));
    QVERIFY(openWindow());
    // Every part of the first window, and whatever it held, goes with it.
    const QPointer<AccountList> firstList = list();
    const QPointer<QAction> firstAdd = toolbarItem(kAddPosition);
    delete m_window;
    m_window = nullptr;
    QVERIFY(firstList.isNull());
    QVERIFY(firstAdd.isNull());

    QVERIFY(openWindow());
    QCOMPARE(list()->AccountRowCount(), 1);
    QCOMPARE(countText(), QStringLiteral("当前共有 1 条数据"));
    QCOMPARE(toolbarItem(kAddPosition)->objectName(), QStringLiteral("AddAction"));
}

void MainWindowTest::webLinkOpensTheShippedGuide()
{
    // The program beside its build tree's share/, as it is installed.
    ProgramDirectory = QStringLiteral(MEMO_PROGRAM_DIRECTORY);
    m_window = new MainWindow;
    const QString address = m_window->findChild<QLabel*>("WebLink")->property("address").toString();
    QVERIFY2(address.startsWith(QStringLiteral("file://")), qPrintable(address));
    QFile guide(QUrl(address).toLocalFile());
    QVERIFY(guide.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(guide.readAll()).contains(QStringLiteral("使用说明")));

    // A folder with nothing beside the program has no guide and no address.
    QCOMPARE(UserGuidePath(m_dir->path()), QString());
    QFile copy(m_dir->filePath(QStringLiteral("guide.html")));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.close();
    QCOMPARE(UserGuidePath(m_dir->path()), copy.fileName());
}

void MainWindowTest::startWithoutDataFile()
{
    QVERIFY(openWindow());
    QCOMPARE(DataFilePath, dataFile());
    QCOMPARE(list()->AccountRowCount(), 0);
    QCOMPARE(list()->SelectedAccountRow(), -1);
    QCOMPARE(list()->AccountRowId(-1), 0);
    QCOMPARE(list()->AccountRowId(0), 0);
    QCOMPARE(countText(), QStringLiteral("当前共有 0 条数据"));
    QTRY_VERIFY(ShowsEmptyPage(view()));
    QVERIFY(!QFile::exists(dataFile()));
}

void MainWindowTest::foreignFileLeavesListEmpty()
{
    QVERIFY(WriteForeignFile(dataFile(), "Not an account file: somebody's notes.\n"));
    const QByteArray before = FileDigest(dataFile());

    QVERIFY(openWindow());
    QCOMPARE(list()->AccountRowCount(), 0);
    QCOMPARE(countText(), QStringLiteral("当前共有 0 条数据"));
    QTRY_VERIFY(ShowsEmptyPage(view()));
    QCOMPARE(FileDigest(dataFile()), before);
}

void MainWindowTest::listsAccountsInIdOrderAsStored()
{
    QVERIFY(WriteDataFile(
        dataFile(),
        {{7, QStringLiteral("seven.example"), QStringLiteral("  阿七"), QStringLiteral("第七")},
         {2, QStringLiteral("  two.example"), QStringLiteral("two"), QString()},
         {5, QStringLiteral("five.example"), QStringLiteral("五 "), QStringLiteral(" remark ")}}));
    QVERIFY(openWindow());
    QCOMPARE(list()->AccountRowCount(), 3);
    QCOMPARE(countText(), QStringLiteral("当前共有 3 条数据"));
    const QList<qint32> ids{2, 5, 7};
    const QList<QStringList> texts{
        {QStringLiteral("  two.example"), QStringLiteral("two"), QString()},
        {QStringLiteral("five.example"), QStringLiteral("五 "), QStringLiteral(" remark ")},
        {QStringLiteral("seven.example"), QStringLiteral("  阿七"), QStringLiteral("第七")}};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(list()->AccountRowId(row), ids[row]);
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(list()->AccountRowText(row, column), texts[row][column]);
            QCOMPARE(list()->model()->index(row, column).data().toString(), texts[row][column]);
        }
    }
    QCOMPARE(list()->AccountRowId(3), 0);
    QCOMPARE(list()->SelectedAccountRow(), -1);
    QTRY_VERIFY(ShowsEmptyPage(view()));
}

void MainWindowTest::arrowKeysShowEachAccount()
{
    QVERIFY(WriteDataFile(dataFile(),
                          {{1, QStringLiteral("one.example"), QStringLiteral("u1"), QString()},
                           {2, QStringLiteral("two.example"), QStringLiteral("u2"), QString()},
                           {3, QStringLiteral("three.example"), QStringLiteral("u3"), QString()}}));
    QVERIFY(openWindow());
    const QStringList sites{QStringLiteral("one.example"), QStringLiteral("two.example"),
                            QStringLiteral("three.example")};
    for (int row : {0, 1, 2, 1}) {
        selectWithKeys(row);
        QCOMPARE(list()->SelectedAccountRow(), row);
        QTRY_VERIFY(ShowsAccount(view(), sites[row]));
    }
}

void MainWindowTest::listKeys_data()
{
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");

    QTest::newRow("first Down with nothing selected: the first row")
        << -1 << int(Qt::Key_Down) << 0 << 0;
    QTest::newRow("first Up with nothing selected: the last row")
        << -1 << int(Qt::Key_Up) << 0 << 4;
    QTest::newRow("Page Down with nothing selected: the first row")
        << -1 << int(Qt::Key_PageDown) << 0 << 0;
    QTest::newRow("Page Up with nothing selected: the last row")
        << -1 << int(Qt::Key_PageUp) << 0 << 4;
    QTest::newRow("keypad Down with nothing selected: the first row")
        << -1 << int(Qt::Key_Down) << int(Qt::KeypadModifier) << 0;
    QTest::newRow("Home: the first row") << 3 << int(Qt::Key_Home) << 0 << 0;
    QTest::newRow("End: the last row") << 1 << int(Qt::Key_End) << 0 << 4;
    QTest::newRow("End with nothing selected: the last row") << -1 << int(Qt::Key_End) << 0 << 4;
    QTest::newRow("Ctrl+Home: the first row")
        << 2 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
    QTest::newRow("Down: the next row") << 1 << int(Qt::Key_Down) << 0 << 2;
    QTest::newRow("Up: the row before") << 1 << int(Qt::Key_Up) << 0 << 0;
    QTest::newRow("Down on the last row stays") << 4 << int(Qt::Key_Down) << 0 << 4;
}

void MainWindowTest::listKeys()
{
    QFETCH(int, selected);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    QVERIFY(openWindowWithAccounts(5));
    QTableView* accounts = list();
    if (selected >= 0) {
        accounts->selectRow(selected);
        QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("site%1.example").arg(selected + 1)));
    }
    // The list takes the focus as Tab gives it, which makes a row current, unselected.
    accounts->setFocus(Qt::TabFocusReason);
    QCOMPARE(list()->SelectedAccountRow(), selected);
    QTest::keyClick(accounts, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(list()->SelectedAccountRow(), expected);
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("site%1.example").arg(expected + 1)));
}

void MainWindowTest::pageKeysMoveByAPage()
{
    QVERIFY(openWindowWithAccounts(60));
    QTableView* accounts = list();
    accounts->setFocus(Qt::TabFocusReason);
    const int rowsInView = accounts->viewport()->height() / accounts->rowHeight(0);
    QVERIFY(rowsInView > 3);

    QTest::keyClick(accounts, Qt::Key_PageDown); // nothing selected: the first row
    QCOMPARE(list()->SelectedAccountRow(), 0);
    QTest::keyClick(accounts, Qt::Key_PageDown);
    const int paged = list()->SelectedAccountRow();
    QVERIFY2(paged >= rowsInView - 1 && paged <= rowsInView + 1,
             qPrintable(QString::number(paged)));
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("site%1.example").arg(paged + 1)));
    // The row paged to is on screen.
    QVERIFY(accounts->viewport()->rect().contains(
        accounts->visualRect(accounts->model()->index(paged, 0))));
    QTest::keyClick(accounts, Qt::Key_PageUp);
    QCOMPARE(list()->SelectedAccountRow(), 0);
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("site1.example")));

    QTest::keyClick(accounts, Qt::Key_End);
    QCOMPARE(list()->SelectedAccountRow(), 59);
    QVERIFY(accounts->viewport()->rect().contains(
        accounts->visualRect(accounts->model()->index(59, 0))));
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("site60.example")));
}

void MainWindowTest::cutCellShowsItsWholeText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tip");

    QTest::newRow("site wider than its 60 pixels")
        << 0 << QStringLiteral("中国银行网上银行个人版") << true;
    QTest::newRow("user name that fits") << 1 << QStringLiteral("li") << false;
    QTest::newRow("remark wider than its 90 pixels")
        << 2 << QStringLiteral("这是一条相当长的备注信息，列里放不下") << true;
    QTest::newRow("remark whose second line the row hides")
        << 2 << QStringLiteral("第一行\n第二行") << true;
    QTest::newRow("remark with markup, shown as typed")
        << 2 << QStringLiteral("<b>粗体</b> &amp; <i>斜体</i>  两个空格") << true;
    QTest::newRow("empty remark") << 2 << QString() << false;
}

void MainWindowTest::cutCellShowsItsWholeText()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, tip);
    ListedAccount account{1, QStringLiteral("a.example"), QStringLiteral("u"), QString()};
    (column == 0 ? account.webSite : column == 1 ? account.userName : account.remark) = text;
    QVERIFY(WriteDataFile(dataFile(), {account}));
    QVERIFY(openWindow());
    QTableView* accounts = list();
    QCOMPARE(list()->AccountRowText(0, column), text);

    QToolTip::hideText();
    const QPoint where = accounts->visualRect(accounts->model()->index(0, column)).center();
    QHelpEvent hover(QEvent::ToolTip, where, accounts->viewport()->mapToGlobal(where));
    QApplication::sendEvent(accounts->viewport(), &hover);
    QCOMPARE(QToolTip::isVisible(), tip);
    if (tip) {
        // What the tip shows, as its rich text lays it out.
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), text);
    }
    QToolTip::hideText();
}

void MainWindowTest::tabReachesListPageAndLinks()
{
    QVERIFY(openWindowWithAccounts(1));
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTableView* accounts = list();
    accounts->setFocus(Qt::TabFocusReason);
    QTest::keyClick(accounts, Qt::Key_Down);
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("site1.example")));

    // From the list into the page, through its links, and on to the status bar's links.
    QTest::keyClick(accounts, Qt::Key_Tab);
    QTRY_VERIFY(view()->isAncestorOf(QApplication::focusWidget()));
    QStringList focusedLinks;
    auto* webLink = m_window->findChild<QLabel*>("WebLink");
    for (int press = 0; press < 10 && QApplication::focusWidget() != webLink; ++press) {
        QTRY_COMPARE_WITH_TIMEOUT(
            RunScript(view(), QStringLiteral("document.activeElement.tagName")),
            QStringLiteral("A"), 5000);
        focusedLinks << RunScript(view(), QStringLiteral("document.activeElement.textContent"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::qWait(100);
        QTRY_VERIFY(view()->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == webLink);
    }
    // The login address, then the user name, password, e-mail and mobile to copy (the last two
    // are empty here, and an empty link takes no focus).
    QCOMPARE(focusedLinks.first(), QStringLiteral("https://site1.example"));
    QVERIFY2(focusedLinks.contains(QStringLiteral("pw-u1")), qPrintable(focusedLinks.join(',')));
    QCOMPARE(QApplication::focusWidget(), webLink);
    QVERIFY(m_window->findChild<QWidget*>("FocusMark") != nullptr);
    QVERIFY(webLink->findChild<QWidget*>("FocusMark")->isVisible());

    QTest::keyClick(webLink, Qt::Key_Tab);
    auto* idLink = m_window->findChild<QLabel*>("IdLink");
    QCOMPARE(QApplication::focusWidget(), idLink);
    QVERIFY(!webLink->findChild<QWidget*>("FocusMark")->isVisible());
    // The toolbar's buttons take no focus: their commands have keys of their own.
    QTest::keyClick(idLink, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), accounts);
}

void MainWindowTest::statusLinksArePressedByKeysAndScreenReaders_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opensGuide");
    QTest::newRow("help link opens the user guide") << QStringLiteral("WebLink") << true;
    QTest::newRow("author's link opens nothing") << QStringLiteral("IdLink") << false;
}

void MainWindowTest::statusLinksArePressedByKeysAndScreenReaders()
{
    QFETCH(QString, link);
    QFETCH(bool, opensGuide);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "recordOpenedUrl");
    ProgramDirectory = QStringLiteral(MEMO_PROGRAM_DIRECTORY);
    QVERIFY(openWindow());
    auto* label = m_window->findChild<QLabel*>(link);
    const QString guide = label->property("address").toString();
    const QList<QUrl> expected = opensGuide ? QList<QUrl>{QUrl(guide)} : QList<QUrl>();

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Link);
    QCOMPARE(accessible->text(QAccessible::Name), label->text());
    QVERIFY(accessible->state().focusable);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // A screen reader's press returns before the link does anything.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(m_openedUrls.isEmpty());
    QTest::qWait(50);
    QCOMPARE(m_openedUrls, expected);

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        m_openedUrls.clear();
        label->setFocus(Qt::TabFocusReason);
        QTest::keyClick(label, key);
        QCOMPARE(m_openedUrls, expected);
    }
    m_openedUrls.clear();
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(m_openedUrls, expected);
}

void MainWindowTest::mouseShowsTheClickedAccount()
{
    QVERIFY(WriteDataFile(dataFile(),
                          {{4, QStringLiteral("four.example"), QStringLiteral("u4"), QString()},
                           {9, QStringLiteral("nine.example"), QStringLiteral("u9"), QString()}}));
    QVERIFY(openWindow());
    QTableView* accounts = list();
    for (int row : {1, 0}) {
        const QPoint where = accounts->visualRect(accounts->model()->index(row, 1)).center();
        QTest::mouseClick(accounts->viewport(), Qt::LeftButton, {}, where);
        QCOMPARE(list()->SelectedAccountRow(), row);
        QTRY_VERIFY(ShowsAccount(view(), row == 1 ? QStringLiteral("nine.example")
                                                  : QStringLiteral("four.example")));
    }
}

void MainWindowTest::releaseWithoutSelectionShowsEmptyPage()
{
    QVERIFY(WriteDataFile(dataFile(),
                          {{1, QStringLiteral("one.example"), QStringLiteral("u1"), QString()}}));
    QVERIFY(openWindow());
    QTRY_VERIFY(ShowsEmptyPage(view()));
    // Something else on the pane, nothing selected: a release over the list renders anew.
    AccountRecord shown;
    shown.WebSite = QStringLiteral("stale.example");
    ShowAccountDetails(view(), shown);
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("stale.example")));
    QTableView* accounts = list();
    const QPoint belowRows(20, accounts->viewport()->height() - 5);
    QTest::mouseRelease(accounts->viewport(), Qt::LeftButton, {}, belowRows);
    QCOMPARE(list()->SelectedAccountRow(), -1);
    QTRY_VERIFY(ShowsEmptyPage(view()));
}

void MainWindowTest::clickBelowTheRowsSelectsNone()
{
    QVERIFY(WriteDataFile(dataFile(),
                          {{1, QStringLiteral("one.example"), QStringLiteral("u1"), QString()},
                           {2, QStringLiteral("two.example"), QStringLiteral("u2"), QString()}}));
    QVERIFY(openWindow());
    QTableView* accounts = list();
    const QPoint onRow = accounts->visualRect(accounts->model()->index(1, 0)).center();
    QTest::mouseClick(accounts->viewport(), Qt::LeftButton, {}, onRow);
    QCOMPARE(list()->SelectedAccountRow(), 1);
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("two.example")));

    const QPoint belowRows(20, accounts->viewport()->height() - 5);
    QVERIFY(!accounts->indexAt(belowRows).isValid());
    QTest::mouseClick(accounts->viewport(), Qt::LeftButton, {}, belowRows);
    QCOMPARE(list()->SelectedAccountRow(), -1);
    QTRY_VERIFY(ShowsEmptyPage(view()));
    QCOMPARE(list()->AccountRowCount(), 2);
}

void MainWindowTest::accountDeletedElsewhereShowsEmptyPage()
{
    QVERIFY(WriteDataFile(dataFile(),
                          {{1, QStringLiteral("one.example"), QStringLiteral("u1"), QString()},
                           {2, QStringLiteral("two.example"), QStringLiteral("u2"), QString()}}));
    QVERIFY(openWindow());
    selectWithKeys(0);
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("one.example")));

    QVERIFY(RawDatabase(dataFile()).exec("DELETE FROM UserAccount WHERE ID = 2"));
    selectWithKeys(1);
    QTRY_VERIFY(ShowsEmptyPage(view()));
    QCOMPARE(list()->AccountRowCount(), 2);
    QCOMPARE(list()->AccountRowId(1), 2);
    QCOMPARE(list()->AccountRowText(1, 0), QStringLiteral("two.example"));
    QCOMPARE(countText(), QStringLiteral("当前共有 2 条数据"));
}

void MainWindowTest::replacedFileShowsTheNewAccount()
{
    QVERIFY(WriteDataFile(
        dataFile(), {{1, QStringLiteral("old-one.example"), QStringLiteral("u1"), QString()},
                     {2, QStringLiteral("old-two.example"), QStringLiteral("u2"), QString()}}));
    const QString other = m_dir->filePath(QStringLiteral("other.dat"));
    QVERIFY(WriteDataFile(
        other, {{2, QStringLiteral("new-two.example"), QStringLiteral("n2"), QString()}}));
    QVERIFY(openWindow());

    QVERIFY(QFile::remove(dataFile()));
    QVERIFY(QFile::rename(other, dataFile()));
    selectWithKeys(1);
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("new-two.example")));
    QCOMPARE(list()->AccountRowText(1, 0), QStringLiteral("old-two.example"));
    selectWithKeys(0);
    QTRY_VERIFY(ShowsEmptyPage(view()));
    QCOMPARE(list()->AccountRowText(0, 0), QStringLiteral("old-one.example"));
}

void MainWindowTest::rowsFollowTheProgramsChanges()
{
    QVERIFY(WriteDataFile(dataFile(),
                          {{1, QStringLiteral("one.example"), QStringLiteral("u1"), QString()},
                           {2, QStringLiteral("two.example"), QStringLiteral("u2"), QString()}}));
    QVERIFY(openWindow());

    const int row = list()->AppendAccountRow();
    QCOMPARE(row, 2);
    QCOMPARE(list()->AccountRowId(row), 0);
    QCOMPARE(list()->AccountRowText(row, 0), QString());
    list()->SetAccountRow(row, 30, QStringLiteral("new.example"), QStringLiteral("n"),
                          QStringLiteral("r"));
    QCOMPARE(list()->AccountRowId(row), 30);
    QCOMPARE(list()->model()->index(row, 2).data().toString(), QStringLiteral("r"));
    // The list tells the window that its count changed, and the status bar follows at once.
    QCOMPARE(countText(), QStringLiteral("当前共有 3 条数据"));

    // Removing another row keeps the selection on its account.
    selectWithKeys(1);
    QTRY_VERIFY(ShowsAccount(view(), QStringLiteral("two.example")));
    list()->RemoveAccountRow(0);
    QCOMPARE(list()->AccountRowCount(), 2);
    QCOMPARE(countText(), QStringLiteral("当前共有 2 条数据"));
    QCOMPARE(list()->SelectedAccountRow(), 0);
    QCOMPARE(list()->AccountRowId(0), 2);

    // Removing the selected row renders nothing and leaves no row selected: the pane keeps
    // the removed account, and no neighbour is picked for the next command behind the
    // user's back.
    list()->RemoveAccountRow(0);
    QCOMPARE(list()->AccountRowCount(), 1);
    QCOMPARE(list()->AccountRowId(0), 30);
    QCOMPARE(list()->SelectedAccountRow(), -1);
    // A page asked for now would not be in the document yet: the one shown is the last asked.
    QCoreApplication::processEvents();
    QVERIFY(ShowsAccount(view(), QStringLiteral("two.example")));
    list()->RemoveAccountRow(5);
    QCOMPARE(list()->AccountRowCount(), 1);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
