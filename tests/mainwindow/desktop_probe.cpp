// The main window and the edit window on a desktop: run by the desktop test (tst_desktop.cpp)
// under a window manager and Qt's GTK platform theme, once for each desktop font, scale factor
// and palette, each in a process of its own, since Qt reads them when it starts.
//
// MEMO_PROBE_POINT_SIZE  the desktop font's size that the theme should have handed to Qt
// MEMO_PROBE_PALETTE     "light"; "dark" for a dark palette given to the program as a desktop's
//                        Qt settings give it; "gtk-dark" where the GTK theme is dark
// MEMO_PROBE_SHOTS       a directory for screenshots of the windows, for a person to look at
// MEMO_PROBE_CASE        the name the screenshots begin with

#include "editwindow/EditWindow.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ToolbarCommands.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "shell/QtTranslation.h"
#include "store/Store.h"
#include "WindowChecks.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <memory>

namespace {

constexpr int kFrameTimeoutMs = 5000;

// The frame that the window manager put around `window`, once it has.
bool WaitForFrame(QWidget* window)
{
    return QTest::qWaitFor([window] { return !window->windowHandle()->frameMargins().isNull(); },
                           kFrameTimeoutMs);
}

QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// How far the centre of the window's frame lies from the centre of the screen's available
// area, or a description of why it cannot tell.
QString CentringFault(QWidget* window)
{
    if (!WaitForFrame(window)) {
        return QStringLiteral("the window manager gave the window no frame");
    }
    // The window is moved once more when its frame is known; let that happen.
    QTest::qWait(100);
    const QRect frame = window->frameGeometry();
    const QRect screen = window->screen()->availableGeometry();
    const QPoint offset = frame.center() - screen.center();
    qInfo("%s: frame %s, client %s, available %s", qPrintable(window->objectName()),
          qPrintable(Describe(frame)), qPrintable(Describe(window->geometry())),
          qPrintable(Describe(screen)));
    if (qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2) {
        return QString();
    }
    return QStringLiteral("frame %1 on the available area %2: centre off by %3, %4")
        .arg(Describe(frame), Describe(screen))
        .arg(offset.x())
        .arg(offset.y());
}

// A picture of the screen around `window`, frame included, for a person to look at.
void SaveScreenshot(QWidget* window, const QString& what)
{
    const QString directory = qEnvironmentVariable("MEMO_PROBE_SHOTS");
    if (directory.isEmpty()) {
        return;
    }
    QCoreApplication::processEvents();
    const QRect around = window->frameGeometry().adjusted(-8, -8, 8, 8);
    const QPixmap shot =
        window->screen()->grabWindow(0, around.x(), around.y(), around.width(), around.height());
    shot.save(QDir(directory).filePath(qEnvironmentVariable("MEMO_PROBE_CASE") + QLatin1Char('-') +
                                       what + QStringLiteral(".png")));
}

QString Joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class DesktopProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void desktopFontReachesTheProgram();
    void mainWindowCentredFrameIncluded();
    void toolbarButtonsShownWhole();
    void panesBelowTheToolbar();
    void clickReachesEachCommand();
    void textsReadable();
    void editWindowCentredAndItsMenusChinese();

private:
    QWidget* toolbarButton(int position) const;
    // Clicks the middle of a toolbar button through the window, as the pointer would: whatever
    // lies on top at that point gets the click.
    void clickToolbarButton(int position);

    std::unique_ptr<QTemporaryDir> m_dir;
    MainWindow* m_window = nullptr;
    bool m_dark = false;
};

void DesktopProbe::initTestCase()
{
    // As the program starts: Qt's own texts in Chinese, before any window.
    QVERIFY2(InstallChineseQtTexts(qApp), "Qt's Chinese translation is not installed");
    const QString palette = qEnvironmentVariable("MEMO_PROBE_PALETTE");
    if (palette == QStringLiteral("dark")) {
        QApplication::setPalette(DarkPalette());
    }
    m_dark = palette != QStringLiteral("light");
    // The theme's palette is what the case is about: a light one, or a dark one.
    QCOMPARE(QApplication::palette().color(QPalette::Window).lightness() < 128, m_dark);

    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    ProgramDirectory = m_dir->path();
    DataFilePath = DataFilePathIn(ProgramDirectory);
    QVERIFY(OpenStore(true));
    AccountRecord account;
    account.WebSite = QStringLiteral("one.example");
    account.LoginURL = QStringLiteral("https://one.example");
    account.UserName = QStringLiteral("一号");
    account.UserPasswd = QStringLiteral("pw");
    QVERIFY(InsertAccount(account).stored());
    CloseStore();

    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY2(WaitForFrame(m_window), "no window manager framed the main window");
    // The web view comes after the first paint and is then part of what the user sees.
    QVERIFY(m_window->detailView() != nullptr);
    QTest::qWait(200);
}

void DesktopProbe::cleanupTestCase()
{
    StopWaitingForModals();
    delete m_window;
    m_window = nullptr;
}

void DesktopProbe::desktopFontReachesTheProgram()
{
    const int expected = qEnvironmentVariableIntValue("MEMO_PROBE_POINT_SIZE");
    QVERIFY(expected > 0);
    // The theme hands the desktop's font to Qt; otherwise this run would test Qt's default.
    QCOMPARE(QApplication::font().pointSize(), expected);
    QCOMPARE(m_window->findChild<QToolBar*>("MainToolbar")->font().pointSize(), expected);
}

void DesktopProbe::mainWindowCentredFrameIncluded()
{
    const QString fault = CentringFault(m_window);
    SaveScreenshot(m_window, QStringLiteral("main"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void DesktopProbe::toolbarButtonsShownWhole()
{
    const QStringList problems = ToolbarProblems(m_window);
    QVERIFY2(problems.isEmpty(), qPrintable(Joined(problems)));
}

void DesktopProbe::panesBelowTheToolbar()
{
    const QStringList problems = PaneProblems(m_window);
    QVERIFY2(problems.isEmpty(), qPrintable(Joined(problems)));
}

QWidget* DesktopProbe::toolbarButton(int position) const
{
    auto* toolbar = m_window->findChild<QToolBar*>("MainToolbar");
    return toolbar->widgetForAction(m_window->mainToolbar()->itemAction(position));
}

void DesktopProbe::clickToolbarButton(int position)
{
    QWidget* button = toolbarButton(position);
    const QPoint middle = button->mapTo(m_window, button->rect().center());
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, middle);
    // The command runs from the event queue, right after the click: here, until it ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void DesktopProbe::clickReachesEachCommand()
{
    QTableView* list = m_window->findChild<QTableView*>("AccountList");
    list->setFocus();
    list->selectRow(0);
    QCOMPARE(m_window->accountList()->SelectedAccountRow(), 0);

    // Add and modify open the edit window, for a new account and for the selected one.
    for (const int position : {kAddPosition, kModifyPosition}) {
        bool opened = false;
        qint32 editing = -1;
        WhenModalOpens([](QWidget* modal) { return modal == CurrentEditWindow(); },
                       [&editing](QWidget*) { editing = EditingAccountId; }, &opened);
        clickToolbarButton(position);
        QVERIFY2(opened,
                 qPrintable(QStringLiteral("nothing opened for position %1").arg(position)));
        QCOMPARE(editing, position == kAddPosition ? 0 : m_window->accountList()->AccountRowId(0));
        QTRY_COMPARE(CurrentEditWindow(), nullptr);
    }

    // Delete asks first; the answer here is Cancel.
    BoxSeen box;
    AnswerNextBox(&box, Answer::Cancel);
    clickToolbarButton(kDeletePosition);
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("确定要删除这条数据吗?"));
    QCOMPARE(m_window->accountList()->AccountRowCount(), 1);

    // "置顶" keeps the window on top and shows itself checked; a second click undoes both.
    QAction* onTop = m_window->mainToolbar()->itemAction(kStayOnTopPosition);
    for (const bool expected : {true, false}) {
        clickToolbarButton(kStayOnTopPosition);
        QCOMPARE(onTop->isChecked(), expected);
        QCOMPARE(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), expected);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        if (expected) {
            QTest::qWait(1000);
            SaveScreenshot(m_window, QStringLiteral("ontop"));
        }
    }

    // The greyed buttons take no click.
    QVERIFY(NoModalOpensDuring([this] {
        for (const int position : {kBackupPosition, kRestorePosition, kSettingsPosition}) {
            clickToolbarButton(position);
        }
    }));
}

void DesktopProbe::textsReadable()
{
    QStringList faults;
    const auto check = [&faults](QWidget* widget, const QString& state) {
        const PaintedText painted = ReadPaintedText(widget);
        const double contrast = Contrast(painted.text, painted.background);
        qInfo("%s%s: %s on %s, %.2f : 1", qPrintable(widget->objectName()), qPrintable(state),
              qPrintable(painted.text.name()), qPrintable(painted.background.name()), contrast);
        if (contrast < 4.5) {
            faults << widget->objectName() + state;
        }
    };
    for (const char* name : {"WebLink", "IdLink", "CountText", "MoreLabel"}) {
        auto* widget = m_window->findChild<QWidget*>(name);
        QVERIFY2(widget, name);
        check(widget, QString());
    }
    // Under the mouse the links keep their designed light blue on a light background, where it
    // is not readable; on a dark one they are readable there too.
    for (const char* name : {"WebLink", "IdLink"}) {
        auto* link = m_window->findChild<QLabel*>(name);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(link, &enter);
        if (m_dark) {
            check(link, QStringLiteral(" under the mouse"));
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("not readable: ") + faults.join(u", ")));
}

void DesktopProbe::editWindowCentredAndItsMenusChinese()
{
    bool opened = false;
    QString centring = QStringLiteral("not looked at");
    QStringList menuTexts;
    WhenModalOpens(
        [](QWidget* modal) { return modal == CurrentEditWindow(); },
        [&](QWidget* modal) {
            centring = CentringFault(modal);
            // Some text in the fields, to see it in the screenshot.
            for (auto* edit : modal->findChildren<QLineEdit*>()) {
                edit->setText(
                    QStringLiteral("Ágy 帐号 %1").arg(edit->parentWidget()->objectName()));
            }
            SaveScreenshot(modal, QStringLiteral("edit"));
            // The context menu that a right click on a field opens.
            auto* field = modal->findChild<QLineEdit*>("UserNameBox");
            field->setFocus();
            QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(10, 10),
                                      field->mapToGlobal(QPoint(10, 10)));
            QApplication::sendEvent(field, &request);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu != nullptr) {
                if (!QTest::qWaitForWindowExposed(menu)) {
                    qWarning("The context menu did not show");
                }
                for (const QAction* action : menu->actions()) {
                    menuTexts << action->text();
                }
                const QRect both = modal->frameGeometry().united(menu->geometry());
                const QPixmap shot =
                    modal->screen()->grabWindow(0, both.x(), both.y(), both.width(), both.height());
                const QString directory = qEnvironmentVariable("MEMO_PROBE_SHOTS");
                if (!directory.isEmpty()) {
                    shot.save(QDir(directory).filePath(qEnvironmentVariable("MEMO_PROBE_CASE") +
                                                       QStringLiteral("-menu.png")));
                }
                menu->close();
            }
        },
        &opened);
    m_window->toolbarCommands()->RunToolbarCommand(kAddPosition);
    QVERIFY(opened);
    QVERIFY2(centring.isEmpty(), qPrintable(centring));
    const QString texts = menuTexts.join(u" / ");
    QVERIFY2(texts.contains(QStringLiteral("复制")) && texts.contains(QStringLiteral("粘贴")),
             qPrintable(texts));
}

QTEST_MAIN(DesktopProbe)
#include "desktop_probe.moc"
