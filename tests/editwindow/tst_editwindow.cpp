// The add/modify window, opened as a user opens it through the real main window, against real
// data files and a real web view. The window and its message boxes are answered from timer
// callbacks while they are open.

#include "DataFileWriter.h"
#include "detail/DetailView.h"
#include "editwindow/EditWindow.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ToolbarCommands.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "PageProbe.h"
#include "PowerCut.h"
#include "RawDatabase.h"
#include "shell/ProgramState.h"
#include "shell/QtTranslation.h"
#include "shell/TextOps.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QWebEngineView>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

const QStringList kFieldNames{
    QStringLiteral("WebSiteBox"),    QStringLiteral("LoginURLBox"), QStringLiteral("UserNameBox"),
    QStringLiteral("UserPasswdBox"), QStringLiteral("UserMailBox"), QStringLiteral("UserMobileBox"),
    QStringLiteral("ProtectionBox"), QStringLiteral("RemarkBox"),
};

bool IsEditWindow(QWidget* w)
{
    return w->objectName() == QStringLiteral("EditWindow");
}

template <typename T> T* Child(QWidget* window, const QString& name)
{
    return window->findChild<T*>(name);
}

QWidget* Field(QDialog* window, const QString& name)
{
    return window->findChild<QWidget*>(name);
}

// The text of a field as the window holds it.
QString TextOf(QDialog* window, const QString& name)
{
    QWidget* field = Field(window, name);
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        return combo->currentText();
    }
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        return line->text();
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(field)) {
        return text->toPlainText();
    }
    return QString();
}

// Types text, as a user would: printable ASCII key by key, everything else (Chinese, the
// ideographic space, a tab inside a field) as an input method commits it.
void KeyIn(QWidget* target, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7f) {
            QTest::keyClick(target, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(target, &commit);
        }
    }
}

QWidget* TypingTarget(QWidget* field)
{
    auto* combo = qobject_cast<QComboBox*>(field);
    return combo != nullptr ? combo->lineEdit() : field;
}

// Types into a field after what it holds.
void Type(QDialog* window, const QString& name, const QString& text)
{
    QWidget* field = Field(window, name);
    field->setFocus();
    KeyIn(TypingTarget(field), text);
}

// Types the four required fields and nothing else.
void TypeRequired(QDialog* window, const QString& site, const QString& user = "li")
{
    Type(window, "WebSiteBox", site);
    Type(window, "LoginURLBox", "https://" + site + "/login");
    Type(window, "UserNameBox", user);
    Type(window, "UserPasswdBox", "pw");
}

// Replaces what a field holds with `text`, as select-all and typing would.
void Retype(QDialog* window, const QString& name, const QString& text)
{
    QWidget* field = Field(window, name);
    QWidget* target = TypingTarget(field);
    field->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    KeyIn(target, text);
}

QString FocusName(QDialog* window)
{
    QWidget* focus = window->focusWidget();
    // An editable combo box's line edit works for the box.
    if (focus != nullptr && qobject_cast<QComboBox*>(focus->parentWidget()) != nullptr) {
        focus = focus->parentWidget();
    }
    return focus != nullptr ? focus->objectName() : QString();
}

} // namespace

class EditWindowTest : public QObject, private MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowDesign();
    void textsFitTheDesignedPlacesAtAnyFont_data();
    void textsFitTheDesignedPlacesAtAnyFont();
    void contextMenusSpeakChinese_data();
    void contextMenusSpeakChinese();
    void tabGoesTopToBottomThenButtons();
    void escapeClosesWithoutSaving_data();
    void escapeClosesWithoutSaving();
    void enterDoesNothingInSingleLineFields_data();
    void enterDoesNothingInSingleLineFields();
    void cancelButtonClosesWithoutSaving();

    void firstSaveCreatesTheFile();
    void altSSaves();
    void mnemonicsActAtOnce_data();
    void mnemonicsActAtOnce();
    void requiredFields_data();
    void requiredFields();
    void trimsBlanksOnlyAtTheEnds();
    void multiLineBoxesKeepEveryCharacter();
    void modifyKeepsAddTimeAndWebIdAndDropsTheIcon();
    void modifyEditsTheSelectedRowsAccount();
    void modifyWithoutSelectionDoesNothing();
    void doubleClickModifiesThatRow();
    void addAfterModifyStartsEmpty();

    void tooLongTextIsNamedAndNothingIsLost_data();
    void tooLongTextIsNamedAndNothingIsLost();
    void refusedSaveKeepsTheWindow_data();
    void refusedSaveKeepsTheWindow();
    void lockedFileCanBeSavedOnceReleased();
    void vanishedAccountIsNotAppended();
    void diskErrorAfterTheCommitStillSaves_data();
    void diskErrorAfterTheCommitStillSaves();
    void fullDiskWhileTheFileIsMadeSaysSo();

    void screenReaderPressReturnsAtOnce();
    void commandKeys_data();
    void commandKeys();
    void fieldsKeepTheirCaptionsForScreenReaders();
    void captionBuddiesChangeNoPixel();
    void keyboardOnlyWalk();

private:
    // Opens the edit window through a toolbar item and runs `work` in it.
    bool inEditWindow(int position, const std::function<void(QDialog*)>& work);
};

void EditWindowTest::init()
{
    setUpWindowTest();
    EditingAccountId = 0;
}

void EditWindowTest::cleanup()
{
    tearDownWindowTest();
}

bool EditWindowTest::inEditWindow(int position, const std::function<void(QDialog*)>& work)
{
    bool opened = false;
    WhenModalOpens(
        &IsEditWindow,
        [&](QWidget* w) {
            auto* window = static_cast<QDialog*>(w);
            // Keys go to the active window, and mnemonics work only there; on a busy machine
            // the window system activates the new window a while after it is shown.
            if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; },
                                 10000)) {
                qWarning("The edit window did not become active");
            }
            work(window);
        },
        &opened);
    click(position);
    return opened && CurrentEditWindow() == nullptr;
}

void EditWindowTest::windowDesign()
{
    QVERIFY(openMainWindow());
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        QCOMPARE(CurrentEditWindow(), window);
        QCOMPARE(window->windowTitle(), QStringLiteral("添加/修改"));
        QCOMPARE(window->size(), QSize(415, 356));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(window->isModal());
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowContextHelpButtonHint)));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Centred, give or take the frame that the window system adds.
        QVERIFY(qAbs(window->geometry().center().x() - screen.center().x()) <= 4);
        QVERIFY(qAbs(window->geometry().center().y() - screen.center().y()) <= 4);

        auto* captions = Child<QLabel>(window, "FieldCaptions");
        QVERIFY(captions);
        QCOMPARE(
            captions->text(),
            QStringLiteral("所属网站:\r\n\r\n登录地址:\r\n\r\n帐号名称:\r\n\r\n登录密码:\r\n\r\n"
                           "绑定邮箱:\r\n\r\n绑定手机:\r\n\r\n密码保护:\r\n\r\n\r\n\r\n\r\n\r\n"
                           "备注信息:\r\n\r\n"));
        QCOMPARE(captions->geometry(), QRect(8, 12, 56, 232));

        const QList<QRect> places{{69, 8, 184, 20},   {69, 32, 184, 20},  {69, 56, 184, 20},
                                  {69, 80, 184, 20},  {69, 104, 184, 20}, {69, 128, 184, 20},
                                  {69, 153, 192, 70}, {69, 227, 192, 70}};
        const QStringList names{"所属网站", "登录地址", "帐号名称", "登录密码",
                                "绑定邮箱", "绑定手机", "密码保护", "备注信息"};
        for (int i = 0; i < kFieldNames.size(); ++i) {
            QWidget* field = Field(window, kFieldNames[i]);
            QVERIFY2(field, qPrintable(kFieldNames[i]));
            QCOMPARE(field->geometry(), places[i]);
            QCOMPARE(field->accessibleName(), names[i]);
            QVERIFY(TextOf(window, kFieldNames[i]).isEmpty());
        }
        for (const char* name : {"WebSiteBox", "LoginURLBox", "UserMailBox", "UserMobileBox"}) {
            auto* combo = Child<QComboBox>(window, name);
            QVERIFY2(combo && combo->isEditable(), name);
            QCOMPARE(combo->count(), 0);
            QVERIFY(combo->lineEdit()->maxLength() > 100000);
        }
        for (const char* name : {"UserNameBox", "UserPasswdBox"}) {
            auto* line = Child<QLineEdit>(window, name);
            QVERIFY2(line, name);
            QCOMPARE(line->echoMode(), QLineEdit::Normal); // the password shows as typed
            QVERIFY(line->maxLength() > 100000);
        }
        for (const char* name : {"ProtectionBox", "RemarkBox"}) {
            auto* text = Child<QPlainTextEdit>(window, name);
            QVERIFY2(text, name);
            QCOMPARE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
            QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }

        auto* icon = Child<QLabel>(window, "IconBox");
        QVERIFY(icon);
        QCOMPARE(icon->geometry(), QRect(264, 8, 20, 20));
        QVERIFY(icon->property("tag").toString().isEmpty());
        QCOMPARE(Child<QFrame>(window, "SeparatorDark")->geometry(), QRect(0, 305, 480, 1));
        QCOMPARE(Child<QFrame>(window, "SeparatorLight")->geometry(), QRect(0, 306, 480, 1));

        const QList<std::pair<const char*, QString>> buttons{{"SaveButton", "保存(&S)"},
                                                             {"CancelButton", "取消(&C)"}};
        for (const auto& [name, caption] : buttons) {
            auto* button = Child<QPushButton>(window, name);
            QVERIFY2(button, name);
            QCOMPARE(button->text(), caption);
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
        QCOMPARE(Child<QPushButton>(window, "SaveButton")->geometry(), QRect(72, 312, 85, 30));
        QCOMPARE(Child<QPushButton>(window, "CancelButton")->geometry(), QRect(168, 312, 85, 30));

        // The site field has the focus when the window opens.
        QCOMPARE(FocusName(window), QStringLiteral("WebSiteBox"));
    }));
    QVERIFY(!QFile::exists(dataFile()));
}

void EditWindowTest::textsFitTheDesignedPlacesAtAnyFont_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("9 pt") << 9;
    QTest::newRow("11 pt") << 11;
    QTest::newRow("14 pt") << 14;
    QTest::newRow("20 pt") << 20;
}

void EditWindowTest::textsFitTheDesignedPlacesAtAnyFont()
{
    QFETCH(int, pointSize);
    const QFont desktop = QApplication::font();
    const auto restore = qScopeGuard([desktop] { QApplication::setFont(desktop); });
    QFont font = desktop;
    font.setPointSize(pointSize);
    QApplication::setFont(font);
    QVERIFY(openMainWindow());
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        auto* captions = Child<QLabel>(window, "FieldCaptions");
        QCOMPARE(captions->geometry(), QRect(8, 12, 56, 232));
        // Every caption is drawn whole within the designed width, however large the desktop's
        // font: nothing of it reaches the label's right edge, where it would be cut off.
        const QImage image = captions->grab().toImage();
        const QRgb background = window->palette().color(QPalette::Window).rgb();
        int right = -1;
        QSet<int> inkedBands;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != background) {
                    right = std::max(right, x);
                    inkedBands << static_cast<int>(y / image.devicePixelRatio()) / 24;
                }
            }
        }
        QVERIFY2(right >= 0 && right < image.width() - image.devicePixelRatio(),
                 qPrintable(QStringLiteral("ink up to x %1 of %2").arg(right).arg(image.width())));
        // Each caption is beside its field: the bands of 24 pixels hold the captions of the six
        // single-line fields, then the two of the boxes.
        for (const int band : {0, 1, 2, 3, 4, 5, 6, 9}) {
            QVERIFY2(inkedBands.contains(band), qPrintable(QString::number(band)));
        }
        // A line of text fits the designed 20-pixel fields, in the desktop's face.
        for (QLineEdit* line : window->findChildren<QLineEdit*>()) {
            QVERIFY2(line->fontMetrics().height() <= 20 - 2, qPrintable(line->objectName()));
            QCOMPARE(line->font().family(), font.family());
        }
        QCOMPARE(Child<QPushButton>(window, "SaveButton")->font().pointSizeF(),
                 qMin<qreal>(pointSize, 9));
    }));
}

void EditWindowTest::contextMenusSpeakChinese_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("combo box") << "WebSiteBox";
    QTest::newRow("line edit") << "UserNameBox";
    QTest::newRow("multi-line box") << "ProtectionBox";
}

void EditWindowTest::contextMenusSpeakChinese()
{
    QFETCH(QString, field);
    // Without Qt's translation the program runs all the same: nothing is installed.
    QTemporaryDir empty;
    QCOMPARE(InstallChineseQtTexts(qApp, empty.path()), nullptr);

    QTranslator* chinese = InstallChineseQtTexts(qApp);
    if (chinese == nullptr) {
        QSKIP("Qt's Chinese translation (qt6-translations-l10n) is not installed");
    }
    const auto uninstall = qScopeGuard([chinese] {
        QCoreApplication::removeTranslator(chinese);
        delete chinese;
    });
    QVERIFY(openMainWindow());
    QStringList texts;
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        QWidget* target = Field(window, field);
        if (auto* combo = qobject_cast<QComboBox*>(target)) {
            target = combo->lineEdit();
        } else if (auto* box = qobject_cast<QPlainTextEdit*>(target)) {
            target = box->viewport();
        }
        target->setFocus();
        // What a right click on the field sends it.
        const QPoint at(10, 10);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (const QAction* action : menu->actions()) {
            texts << action->text();
        }
        menu->close();
    }));
    const QString joined = texts.join(u" / ");
    QVERIFY2(joined.contains(QStringLiteral("复制")), qPrintable(joined));
    QVERIFY2(joined.contains(QStringLiteral("粘贴")), qPrintable(joined));
    QVERIFY2(joined.contains(QStringLiteral("全选")), qPrintable(joined));
    QVERIFY2(!joined.contains(QStringLiteral("Copy")), qPrintable(joined));
}

void EditWindowTest::tabGoesTopToBottomThenButtons()
{
    QVERIFY(openMainWindow());
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        QStringList visited{FocusName(window)};
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            visited << FocusName(window);
        }
        const QStringList expected =
            kFieldNames + QStringList{"SaveButton", "CancelButton", "WebSiteBox"};
        QCOMPARE(visited, expected);
    }));
}

void EditWindowTest::escapeClosesWithoutSaving_data()
{
    QTest::addColumn<QString>("field");
    for (const QString& name : kFieldNames) {
        QTest::newRow(qPrintable("from " + name)) << name;
    }
    QTest::newRow("from SaveButton") << QStringLiteral("SaveButton");
}

void EditWindowTest::escapeClosesWithoutSaving()
{
    QFETCH(QString, field);
    QVERIFY(openMainWindow());
    bool closedByEscape = false;
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "escape.example");
        Field(window, field)->setFocus();
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
        closedByEscape = !window->isVisible();
    }));
    QVERIFY(closedByEscape);
    QVERIFY(!QFile::exists(dataFile()));
    QCOMPARE(list()->AccountRowCount(), 0);
}

void EditWindowTest::enterDoesNothingInSingleLineFields_data()
{
    QTest::addColumn<QString>("field");
    for (const QString& name : kFieldNames.first(6)) {
        QTest::newRow(qPrintable("in " + name)) << name;
    }
}

void EditWindowTest::enterDoesNothingInSingleLineFields()
{
    QFETCH(QString, field);
    QVERIFY(openMainWindow());
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "enter.example");
        Field(window, field)->setFocus();
        const QString before = TextOf(window, field);
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        QTest::keyClick(window->focusWidget(), Qt::Key_Enter);
        QVERIFY(window->isVisible());
        QCOMPARE(FocusName(window), field);
        QCOMPARE(TextOf(window, field), before);
        if (auto* combo = Child<QComboBox>(window, field)) {
            QCOMPARE(combo->count(), 0); // Enter adds nothing to the list
        }
    }));
    QVERIFY(!QFile::exists(dataFile()));
}

void EditWindowTest::cancelButtonClosesWithoutSaving()
{
    QVERIFY(openMainWindow());
    bool closed = false;
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "cancel.example");
        QTest::keyClick(window->focusWidget(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!window->isVisible());
        closed = true;
    }));
    QVERIFY(closed);
    QVERIFY(!QFile::exists(dataFile()));
    QCOMPARE(list()->AccountRowCount(), 0);
}

void EditWindowTest::firstSaveCreatesTheFile()
{
    QVERIFY(openMainWindow());
    QCOMPARE(countText(), QStringLiteral("当前共有 0 条数据"));
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "first.example", "第一个");
        Type(window, "RemarkBox", "备注");
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
    }));
    QVERIFY(QFile::exists(dataFile()));
    QCOMPARE(table(), (QList<QVariantList>{{1, "first.example", "第一个", "备注"}}));
    QCOMPARE(list()->AccountRowCount(), 1);
    QCOMPARE(list()->AccountRowId(0), 1);
    QCOMPARE(list()->AccountRowText(0, 0), QStringLiteral("first.example"));
    QCOMPARE(list()->AccountRowText(0, 1), QStringLiteral("第一个"));
    QCOMPARE(list()->AccountRowText(0, 2), QStringLiteral("备注"));
    QCOMPARE(countText(), QStringLiteral("当前共有 1 条数据"));
    QCOMPARE(EditingAccountId, 0);
}

void EditWindowTest::altSSaves()
{
    QVERIFY(openMainWindow());
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "alt.example");
        QTest::keyClick(window->focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(!window->isVisible());
    }));
    QCOMPARE(table("WebSite"), (QList<QVariantList>{{"alt.example"}}));
}

void EditWindowTest::mnemonicsActAtOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("saves");

    QTest::newRow("Alt+S saves and closes at once") << int(Qt::Key_S) << true;
    QTest::newRow("Alt+C closes at once without saving") << int(Qt::Key_C) << false;
}

void EditWindowTest::mnemonicsActAtOnce()
{
    QFETCH(int, key);
    QFETCH(bool, saves);
    QVERIFY(openMainWindow());
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "at-once.example");
        // No event runs between the key and the checks: the button's work is done within the
        // key's own delivery, not after a visible press.
        QTest::keyClick(window->focusWidget(), static_cast<Qt::Key>(key), Qt::AltModifier);
        QVERIFY(!window->isVisible());
        QCOMPARE(list()->AccountRowCount(), saves ? 1 : 0);
        QCOMPARE(table("WebSite"),
                 saves ? QList<QVariantList>{{"at-once.example"}} : QList<QVariantList>{});
    }));
    QCOMPARE(list()->AccountRowCount(), saves ? 1 : 0);
}

void EditWindowTest::requiredFields_data()
{
    QTest::addColumn<QStringList>("typed"); // site, login address, user name, password
    QTest::addColumn<bool>("message");
    QTest::addColumn<QString>("focus");

    const struct
    {
        const char* tag;
        QStringList typed;
        bool message;
        QString focus;
    } rows[] = {
        {"all four empty: message, then the site", QStringList{"", "", "", ""}, true, "WebSiteBox"},
        {"site typed, login address empty: message, then the login address",
         QStringList{"a.example", "", "u", "p"}, true, "LoginURLBox"},
        {"password empty: message, then the password",
         QStringList{"a.example", "https://a.example", "u", ""}, true, "UserPasswdBox"},
        {"login address of ASCII blanks: no message, the login address",
         QStringList{"a.example", "   ", "u", "p"}, false, "LoginURLBox"},
        {"user name of ideographic blanks: no message, the user name",
         QStringList{"a.example", "https://a.example", "\u3000\u3000", "p"}, false, "UserNameBox"},
        {"empty password after a blank site: message, then the site",
         QStringList{" ", "https://a.example", "u", ""}, true, "WebSiteBox"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.typed << row.message << row.focus;
    }
}

void EditWindowTest::requiredFields()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, message);
    QFETCH(QString, focus);
    QVERIFY(openMainWindow());
    BoxSeen box;
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        for (int i = 0; i < 4; ++i) {
            Type(window, kFieldNames[i], typed[i]);
        }
        Type(window, "RemarkBox", "kept");
        if (message) {
            AnswerNextBox(&box);
        }
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
        QVERIFY(window->isVisible());
        QCOMPARE(FocusName(window), focus);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(TextOf(window, kFieldNames[i]), typed[i]);
        }
        QCOMPARE(TextOf(window, "RemarkBox"), QStringLiteral("kept"));
    }));
    QCOMPARE(box.shown, message);
    if (message) {
        QCOMPARE(box.text, QStringLiteral("请至少填写前四项内容"));
        QCOMPARE(box.title, QStringLiteral("信息："));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QStringList{"确定"});
        QVERIFY(!box.hasOwner);
        QCOMPARE(box.modality, Qt::ApplicationModal);
    }
    QVERIFY(!QFile::exists(dataFile()));
    QCOMPARE(list()->AccountRowCount(), 0);
}

void EditWindowTest::trimsBlanksOnlyAtTheEnds()
{
    QVERIFY(openMainWindow());
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        Type(window, "WebSiteBox", "  site.example\u3000");
        Type(window, "LoginURLBox", " https://site.example ");
        Type(window, "UserNameBox", "\u3000李 四 ");
        Type(window, "UserPasswdBox", "\tpw ");
        Type(window, "UserMailBox", "   ");
        Type(window, "RemarkBox", " note\t");
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        // The window keeps what was typed until it goes.
        QCOMPARE(TextOf(window, "WebSiteBox"), QStringLiteral("  site.example\u3000"));
        QCOMPARE(TextOf(window, "UserNameBox"), QStringLiteral("\u3000李 四 "));
    }));
    QCOMPARE(table("WebSite, LoginURL, UserName, UserPasswd, UserMail, Remark"),
             (QList<QVariantList>{
                 {"site.example", "https://site.example", "李 四", "\tpw", QVariant(), "note\t"}}));
    QCOMPARE(list()->AccountRowText(0, 0), QStringLiteral("site.example"));
    QCOMPARE(list()->AccountRowText(0, 1), QStringLiteral("李 四"));
    QCOMPARE(list()->AccountRowText(0, 2), QStringLiteral("note\t"));
}

void EditWindowTest::multiLineBoxesKeepEveryCharacter()
{
    QVERIFY(openMainWindow());
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "lines.example");
        Type(window, "ProtectionBox", "问题：");
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        KeyIn(window->focusWidget(), "答案\u00a0甲");
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        Type(window, "RemarkBox", "x");
        QTest::keyClick(window->focusWidget(), Qt::Key_Enter);
        QTest::keyClick(window->focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(window->isVisible()); // Enter here is a new line, not a save
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
    }));
    // Line breaks at the ends are kept; so is the no-break space, which is no blank.
    QCOMPARE(table("Protection, Remark"),
             (QList<QVariantList>{{"问题：\n答案\u00a0甲\n", "x\n\n"}}));
}

void EditWindowTest::modifyKeepsAddTimeAndWebIdAndDropsTheIcon()
{
    QVERIFY(openMainWindow({{4, "old.example", "u", "r"}}));
    RawDatabase(dataFile())
        .exec("UPDATE UserAccount SET WebID = 7, Icon = 'old.ico', "
              "AddTime = 40000.5, ModifyTime = 40000.5, UserMail = 'm@x', "
              "Protection = 'p1' WHERE ID = 4");
    selectRow(0);
    const DateTime before = CurrentDateTime();
    QVERIFY(inEditWindow(kModifyPosition, [&](QDialog* window) {
        QCOMPARE(EditingAccountId, 4);
        QCOMPARE(TextOf(window, "WebSiteBox"), QStringLiteral("old.example"));
        QCOMPARE(TextOf(window, "LoginURLBox"), QStringLiteral("https://old.example"));
        QCOMPARE(TextOf(window, "UserNameBox"), QStringLiteral("u"));
        QCOMPARE(TextOf(window, "UserPasswdBox"), QStringLiteral("pw-u"));
        QCOMPARE(TextOf(window, "UserMailBox"), QStringLiteral("m@x"));
        QCOMPARE(TextOf(window, "UserMobileBox"), QString());
        QCOMPARE(TextOf(window, "ProtectionBox"), QStringLiteral("p1"));
        QCOMPARE(TextOf(window, "RemarkBox"), QStringLiteral("r"));
        Retype(window, "WebSiteBox", "new.example");
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
    }));
    const QList<QVariantList> rows = table("ID, WebSite, WebID, Icon, AddTime, ModifyTime");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].mid(0, 5), (QVariantList{4, "new.example", 7, QVariant(), 40000.5}));
    QVERIFY(rows[0][5].toDouble() >= before);
    QVERIFY(rows[0][5].toDouble() < before + 60.0 / 86400);
    QCOMPARE(list()->AccountRowText(0, 0), QStringLiteral("new.example"));
    QCOMPARE(countText(), QStringLiteral("当前共有 1 条数据"));
}

void EditWindowTest::modifyEditsTheSelectedRowsAccount()
{
    QVERIFY(openMainWindow({{3, "three.example", "u3", ""},
                            {8, "eight.example", "u8", ""},
                            {12, "twelve.example", "u12", "r12"}}));
    selectRow(2);
    QTRY_COMPARE(ShownValues(detailView()).value(0), QStringLiteral("twelve.example"));
    const QStringList shown = ShownValues(detailView());
    QVERIFY(inEditWindow(kModifyPosition, [&](QDialog* window) {
        QCOMPARE(EditingAccountId, 12);
        QCOMPARE(TextOf(window, "WebSiteBox"), QStringLiteral("twelve.example"));
        Retype(window, "UserNameBox", "新名字");
        Retype(window, "RemarkBox", "新备注");
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
    }));
    QCOMPARE(table(), (QList<QVariantList>{{3, "three.example", "u3", QVariant()},
                                           {8, "eight.example", "u8", QVariant()},
                                           {12, "twelve.example", "新名字", "新备注"}}));
    QCOMPARE(list()->AccountRowCount(), 3);
    QCOMPARE(list()->AccountRowId(2), 12);
    QCOMPARE(list()->AccountRowText(2, 1), QStringLiteral("新名字"));
    QCOMPARE(list()->AccountRowText(2, 2), QStringLiteral("新备注"));
    QCOMPARE(list()->AccountRowText(1, 1), QStringLiteral("u8"));
    QCOMPARE(countText(), QStringLiteral("当前共有 3 条数据"));
    // The save renders nothing: the pane shows the account as it was until it is selected anew.
    QCOMPARE(ShownValues(detailView()), shown);
}

void EditWindowTest::modifyWithoutSelectionDoesNothing()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    EditingAccountId = 1;
    QVERIFY(NoModalOpensDuring([&] { click(kModifyPosition); }));
    QCOMPARE(EditingAccountId, 1); // untouched
}

void EditWindowTest::doubleClickModifiesThatRow()
{
    QVERIFY(openMainWindow({{5, "five.example", "u5", ""}, {6, "six.example", "u6", ""}}));
    QTableView* accounts = list();
    const QPoint where = accounts->visualRect(accounts->model()->index(1, 0)).center();
    bool opened = false;
    QString site;
    WhenModalOpens(
        &IsEditWindow,
        [&](QWidget* w) {
            site = TextOf(static_cast<QDialog*>(w), "WebSiteBox");
            static_cast<QDialog*>(w)->reject();
        },
        &opened);
    // A double click is a click and then the second press.
    QTest::mouseClick(accounts->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(accounts->viewport(), Qt::LeftButton, {}, where);
    QTRY_VERIFY(opened);
    QCOMPARE(EditingAccountId, 6);
    QCOMPARE(site, QStringLiteral("six.example"));
    QCOMPARE(list()->SelectedAccountRow(), 1);
}

void EditWindowTest::addAfterModifyStartsEmpty()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", "r1"}}));
    selectRow(0);
    QVERIFY(inEditWindow(kModifyPosition, [&](QDialog* window) {
        QCOMPARE(TextOf(window, "RemarkBox"), QStringLiteral("r1"));
        window->reject();
    }));
    // Add while a row is selected adds, with every field empty.
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        QCOMPARE(EditingAccountId, 0);
        for (const QString& name : kFieldNames) {
            QVERIFY2(TextOf(window, name).isEmpty(), qPrintable(name));
        }
        TypeRequired(window, "two.example", "u2");
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
    }));
    QCOMPARE(table("ID, WebSite"), (QList<QVariantList>{{1, "one.example"}, {2, "two.example"}}));
    QCOMPARE(list()->AccountRowCount(), 2);
    QCOMPARE(list()->AccountRowText(0, 0), QStringLiteral("one.example"));
    QCOMPARE(list()->AccountRowId(1), 2);
    QCOMPARE(countText(), QStringLiteral("当前共有 2 条数据"));
}

void EditWindowTest::tooLongTextIsNamedAndNothingIsLost_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const struct
    {
        const char* tag;
        QString field;
        QString text;
        QString message;
    } rows[] = {
        {"user name of 51 characters", "UserNameBox", QString(51, u'x'), "帐号名称 最多 50 个字符"},
        {"password of 51 characters", "UserPasswdBox", QString(51, u'p'),
         "登录密码 最多 50 个字符"},
        {"site of 256 CJK characters", "WebSiteBox", QString(256, u'网'),
         "所属网站 最多 255 个字符"},
        {"mobile of 51 characters", "UserMobileBox", QString(51, u'1'), "绑定手机 最多 50 个字符"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.field << row.text << row.message;
    }
}

void EditWindowTest::tooLongTextIsNamedAndNothingIsLost()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    BoxSeen box;
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "long.example");
        Type(window, "RemarkBox", "保留");
        Retype(window, field, text);
        Child<QPushButton>(window, "SaveButton")->setFocus();
        AnswerNextBox(&box);
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
        QVERIFY(window->isVisible());
        QCOMPARE(FocusName(window), field);
        QCOMPARE(TextOf(window, field), text);
        QCOMPARE(TextOf(window, "RemarkBox"), QStringLiteral("保留"));
    }));
    QVERIFY(box.shown);
    QCOMPARE(box.text, message);
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(!box.hasOwner);
    QCOMPARE(table("ID, WebSite"), (QList<QVariantList>{{1, "one.example"}}));
    QCOMPARE(list()->AccountRowCount(), 1);
    QCOMPARE(countText(), QStringLiteral("当前共有 1 条数据"));
}

void EditWindowTest::refusedSaveKeepsTheWindow_data()
{
    AddObstacleRows({
        {"data file that is not ours", Obstacle::ForeignFile, "打开数据库失败"},
        {"data file that cannot be written", Obstacle::ReadOnly, "数据文件不能写入，保存失败"},
        {"data file locked by another program", Obstacle::Locked,
         "数据文件正被其他程序使用，保存失败"},
    });
}

void EditWindowTest::refusedSaveKeepsTheWindow()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, message);
    if (obstacle == Obstacle::ForeignFile) {
        QVERIFY(WriteForeignFile(dataFile()));
        QVERIFY(openMainWindow());
    } else {
        QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    }
    QVERIFY(obstruct(obstacle));
    const int rows = list()->AccountRowCount();
    BoxSeen box;
    for (const int position : {kAddPosition, kModifyPosition}) {
        if (rows == 0 && position == kModifyPosition) {
            break; // nothing to modify
        }
        if (rows > 0) {
            selectRow(0);
        }
        box = BoxSeen();
        QVERIFY(inEditWindow(position, [&](QDialog* window) {
            Retype(window, "WebSiteBox", "typed.example");
            Retype(window, "LoginURLBox", "https://typed.example");
            Retype(window, "UserNameBox", "typed");
            Retype(window, "UserPasswdBox", "pw");
            AnswerNextBox(&box);
            QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
            QVERIFY(window->isVisible());
            QCOMPARE(TextOf(window, "WebSiteBox"), QStringLiteral("typed.example"));
        }));
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, QStringLiteral("提示"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(list()->AccountRowCount(), rows);
        if (rows > 0) {
            QCOMPARE(list()->AccountRowText(0, 0), QStringLiteral("one.example"));
        }
    }
    removeObstacle();
    if (obstacle != Obstacle::ForeignFile) {
        QCOMPARE(table("ID, WebSite"), (QList<QVariantList>{{1, "one.example"}}));
    }
}

void EditWindowTest::lockedFileCanBeSavedOnceReleased()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    QVERIFY(obstruct(Obstacle::Locked));
    BoxSeen box;
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "later.example");
        AnswerNextBox(&box);
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
        QVERIFY(window->isVisible());
        // The other program lets go; the same texts save with a second press.
        removeObstacle();
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
    }));
    QVERIFY(box.shown);
    QCOMPARE(table("ID, WebSite"), (QList<QVariantList>{{1, "one.example"}, {2, "later.example"}}));
    QCOMPARE(list()->AccountRowCount(), 2);
    QCOMPARE(list()->AccountRowId(1), 2);
}

void EditWindowTest::vanishedAccountIsNotAppended()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}, {2, "two.example", "u2", ""}}));
    selectRow(1);
    BoxSeen box;
    QVERIFY(inEditWindow(kModifyPosition, [&](QDialog* window) {
        // Another running copy deletes the account while the window is open.
        QVERIFY(RawDatabase(dataFile()).exec("DELETE FROM UserAccount WHERE ID = 2"));
        Retype(window, "RemarkBox", "我的修改");
        AnswerNextBox(&box);
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
        QVERIFY(window->isVisible());
        QCOMPARE(TextOf(window, "RemarkBox"), QStringLiteral("我的修改"));
        QCOMPARE(TextOf(window, "WebSiteBox"), QStringLiteral("two.example"));
    }));
    QCOMPARE(box.text, QStringLiteral("这条数据已不存在，修改未能保存"));
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(table("ID, WebSite"), (QList<QVariantList>{{1, "one.example"}}));
    QCOMPARE(list()->AccountRowCount(), 2);
    QCOMPARE(list()->AccountRowId(1), 2);
    QCOMPARE(list()->AccountRowText(1, 0), QStringLiteral("two.example"));
    QCOMPARE(countText(), QStringLiteral("当前共有 2 条数据"));
}

void EditWindowTest::diskErrorAfterTheCommitStillSaves_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<QVariantList>>("stored");
    QTest::newRow("add") << kAddPosition
                         << QList<QVariantList>{{1, "one.example"}, {2, "new.example"}};
    QTest::newRow("modify") << kModifyPosition << QList<QVariantList>{{1, "new.example"}};
}

// The folder's sync after the journal's deletion fails: the change is in the file all the same.
// The window closes and the list follows, as after any save, and the user hears that the disk
// complained; there is no failed save left to try again and store twice.
void EditWindowTest::diskErrorAfterTheCommitStillSaves()
{
    QFETCH(int, position);
    QFETCH(QList<QVariantList>, stored);
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    selectRow(0);
    BoxSeen warning;
    bool struck = false;
    QVERIFY(inEditWindow(position, [&](QDialog* window) {
        Retype(window, "WebSiteBox", "new.example");
        Retype(window, "LoginURLBox", "https://new.example");
        Retype(window, "UserNameBox", "u1");
        Retype(window, "UserPasswdBox", "pw");
        // The engine syncs the folder twice: after creating the journal and after deleting it.
        ArmFault(m_dir->path(), {FaultPoint::SyncDirectory, QString(), EIO, 1});
        AnswerNextBox(&warning);
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
        struck = FaultStruck();
        DisarmFault();
    }));
    QVERIFY2(struck, "the fault never struck: the save went another way");
    QCOMPARE(warning.text, QStringLiteral("已保存，但磁盘报告了写入错误：断电后这次改动可能丢失。"
                                          "请检查磁盘，并备份数据文件。"));
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(table("ID, WebSite"), stored);
    QCOMPARE(list()->AccountRowCount(), stored.size());
    QCOMPARE(list()->AccountRowText(stored.size() - 1, 0), QStringLiteral("new.example"));
    QCOMPARE(countText(), QStringLiteral("当前共有 %1 条数据").arg(stored.size()));
}

// The first save makes the data file, and the disk is full: the user reads why, the window keeps
// what was typed, and no part of a data file is left.
void EditWindowTest::fullDiskWhileTheFileIsMadeSaysSo()
{
    QVERIFY(openMainWindow());
    BoxSeen box;
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        TypeRequired(window, "first.example");
        // The blank database goes to a temporary file first, whose sync fails.
        ArmFault(m_dir->path(), {FaultPoint::SyncFile, QStringLiteral(".AccountData.dat"), ENOSPC,
                                 0, /*nameIsStart=*/true});
        AnswerNextBox(&box);
        QTest::mouseClick(Child<QPushButton>(window, "SaveButton"), Qt::LeftButton);
        DisarmFault();
        QVERIFY(window->isVisible());
        QCOMPARE(TextOf(window, "WebSiteBox"), QStringLiteral("first.example"));
    }));
    QCOMPARE(box.text, QStringLiteral("磁盘空间不足，保存失败"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(list()->AccountRowCount(), 0);
}

void EditWindowTest::screenReaderPressReturnsAtOnce()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""}}));
    selectRow(0);
    auto* toolbar = m_window->findChild<QToolBar*>("MainToolbar");
    const auto pressButton = [this, toolbar](int position) {
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(toolbar->widgetForAction(toolbarItem(position)));
        QVERIFY(button && button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };

    bool pressedWhileOpen = false;
    WhenModalOpens(&IsEditWindow, [&](QWidget* w) {
        // Pressed again meanwhile, through a way that the window's modality does not block:
        // nothing opens over the first window.
        pressButton(kAddPosition);
        pressButton(kModifyPosition);
        QTest::qWait(300);
        QCOMPARE(QApplication::activeModalWidget(), w);
        QCOMPARE(CurrentEditWindow(), w);
        pressedWhileOpen = true;
        static_cast<QDialog*>(w)->reject();
    });
    pressButton(kAddPosition);
    // The press has returned, and the window is yet to open.
    QCOMPARE(CurrentEditWindow(), nullptr);
    QTRY_VERIFY(pressedWhileOpen);
    QTRY_COMPARE(CurrentEditWindow(), nullptr);
    bool openedAgain = false;
    WhenModalOpens(
        &IsEditWindow, [](QWidget*) {}, &openedAgain, 1000);
    QTest::qWait(1100);
    QVERIFY(!openedAgain);
    QCOMPARE(EditingAccountId, 0);
}

void EditWindowTest::commandKeys_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("selected");  // -1: none
    QTest::addColumn<bool>("fromPage"); // the detail page has the focus, not the list
    QTest::addColumn<int>("editing");   // EditingAccountId in the window; -1: no window

    QTest::newRow("Ctrl+N adds") << QKeySequence(Qt::CTRL | Qt::Key_N) << 1 << false << 0;
    QTest::newRow("Insert adds") << QKeySequence(Qt::Key_Insert) << -1 << false << 0;
    QTest::newRow("Ctrl+N adds from the detail page")
        << QKeySequence(Qt::CTRL | Qt::Key_N) << 1 << true << 0;
    QTest::newRow("F2 modifies the selected row") << QKeySequence(Qt::Key_F2) << 2 << false << 12;
    QTest::newRow("Ctrl+E modifies the selected row")
        << QKeySequence(Qt::CTRL | Qt::Key_E) << 1 << false << 8;
    QTest::newRow("F2 modifies from the detail page")
        << QKeySequence(Qt::Key_F2) << 2 << true << 12;
    QTest::newRow("F2 with nothing selected opens nothing")
        << QKeySequence(Qt::Key_F2) << -1 << false << -1;
}

void EditWindowTest::commandKeys()
{
    QFETCH(QKeySequence, key);
    QFETCH(int, selected);
    QFETCH(bool, fromPage);
    QFETCH(int, editing);
    QVERIFY(openMainWindow({{3, "three.example", "u3", ""},
                            {8, "eight.example", "u8", ""},
                            {12, "twelve.example", "u12", ""}}));
    list()->setFocus();
    if (selected >= 0) {
        selectRow(selected);
        QTRY_COMPARE(ShownValues(detailView()).value(0), list()->AccountRowText(selected, 0));
    }
    QWidget* target = list();
    if (fromPage) {
        detailView()->setFocus();
        QTRY_VERIFY((target = QApplication::focusWidget()) != list());
        QVERIFY(detailView()->isAncestorOf(target));
    }
    EditingAccountId = -1;
    bool opened = false;
    QString site;
    WhenModalOpens(
        &IsEditWindow,
        [&](QWidget* w) {
            site = TextOf(static_cast<QDialog*>(w), "WebSiteBox");
            static_cast<QDialog*>(w)->reject();
        },
        &opened, 1000);
    QTest::keySequence(target, key);
    if (editing < 0) {
        QTest::qWait(1100);
        QVERIFY(!opened);
        QCOMPARE(EditingAccountId, -1);
        return;
    }
    QTRY_VERIFY(opened);
    QCOMPARE(EditingAccountId, editing);
    QCOMPARE(site, editing == 0 ? QString() : list()->AccountRowText(selected, 0));
}

void EditWindowTest::fieldsKeepTheirCaptionsForScreenReaders()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", "r1"}}));
    RawDatabase(dataFile())
        .exec("UPDATE UserAccount SET UserMail = 'm@one.example', UserMobile = '13600002222', "
              "Protection = 'p1' WHERE ID = 1");
    selectRow(0);
    const QStringList captions{"所属网站", "登录地址", "帐号名称", "登录密码",
                               "绑定邮箱", "绑定手机", "密码保护", "备注信息"};
    const QStringList values{"one.example",   "https://one.example", "u1", "pw-u1",
                             "m@one.example", "13600002222",         "p1", "r1"};
    QVERIFY(inEditWindow(kModifyPosition, [&](QDialog* window) {
        for (int i = 0; i < kFieldNames.size(); ++i) {
            QWidget* field = Field(window, kFieldNames[i]);
            QCOMPARE(TextOf(window, kFieldNames[i]), values[i]);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), captions[i]);
            const auto labels = accessible->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first().first->text(QAccessible::Name), captions[i] + ':');
            if (auto* combo = qobject_cast<QComboBox*>(field)) {
                QCOMPARE(accessible->role(), QAccessible::ComboBox);
                QCOMPARE(accessible->text(QAccessible::Value), values[i]);
                QAccessibleInterface* edit =
                    QAccessible::queryAccessibleInterface(combo->lineEdit());
                QCOMPARE(edit->text(QAccessible::Name), captions[i]);
                QCOMPARE(edit->text(QAccessible::Value), values[i]);
                QCOMPARE(accessible->indexOfChild(edit), 0);
            } else {
                QCOMPARE(accessible->role(), QAccessible::EditableText);
            }
        }
        // The combo box being edited hands the caret to its text field.
        Type(window, "LoginURLBox", "/x");
        QAccessibleInterface* login =
            QAccessible::queryAccessibleInterface(Field(window, "LoginURLBox"));
        QCOMPARE(login->focusChild()->object(),
                 Child<QComboBox>(window, "LoginURLBox")->lineEdit());
        QCOMPARE(login->text(QAccessible::Name), QStringLiteral("登录地址"));

        const QList<std::pair<const char*, QString>> buttons{{"SaveButton", "保存"},
                                                             {"CancelButton", "取消"}};
        for (const auto& [name, caption] : buttons) {
            QAccessibleInterface* button =
                QAccessible::queryAccessibleInterface(Child<QPushButton>(window, name));
            QCOMPARE(button->text(QAccessible::Name), caption);
            QVERIFY2(!button->text(QAccessible::Accelerator).isEmpty(), name);
        }
        QAccessibleInterface* icon =
            QAccessible::queryAccessibleInterface(Child<QLabel>(window, "IconBox"));
        QCOMPARE(icon->role(), QAccessible::Graphic);
        QCOMPARE(icon->text(QAccessible::Name), QStringLiteral("图标"));
        for (const char* name : {"SeparatorDark", "SeparatorLight"}) {
            QAccessibleInterface* line =
                QAccessible::queryAccessibleInterface(Child<QFrame>(window, name));
            QCOMPARE(line->role(), QAccessible::Separator);
            QCOMPARE(line->text(QAccessible::Name), QStringLiteral("分隔线"));
        }
        window->reject();
    }));
}

void EditWindowTest::captionBuddiesChangeNoPixel()
{
    QVERIFY(openMainWindow());
    QVERIFY(inEditWindow(kAddPosition, [&](QDialog* window) {
        const QImage withBuddies = window->grab().toImage();
        int buddies = 0;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->buddy() != nullptr) {
                QVERIFY(label->objectName().endsWith(QStringLiteral("Caption")));
                label->hide();
                ++buddies;
            }
        }
        QCOMPARE(buddies, kFieldNames.size());
        QCOMPARE(window->grab().toImage(), withBuddies);
        window->reject();
    }));
}

// A user who has only the keyboard goes through the program's every command.
void EditWindowTest::keyboardOnlyWalk()
{
    QVERIFY(openMainWindow({{1, "one.example", "u1", ""},
                            {2, "two.example", "u2", ""},
                            {3, "three.example", "u3", ""}}));
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    };
    const auto shown = [this] { return ShownValues(detailView()).value(0); };
    list()->setFocus(Qt::TabFocusReason);
    QCOMPARE(list()->SelectedAccountRow(), -1);

    press(Qt::Key_Down);
    QTRY_COMPARE(shown(), QStringLiteral("one.example"));
    press(Qt::Key_Down);
    QTRY_COMPARE(shown(), QStringLiteral("two.example"));
    press(Qt::Key_End);
    QTRY_COMPARE(shown(), QStringLiteral("three.example"));
    press(Qt::Key_Home);
    QTRY_COMPARE(shown(), QStringLiteral("one.example"));

    // Ctrl+N, typing from field to field with Tab, Alt+S.
    bool added = false;
    WhenModalOpens(&IsEditWindow, [&](QWidget* w) {
        QVERIFY(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 10000));
        for (const QString& text :
             {QStringLiteral("four.example"), QStringLiteral("https://four.example"),
              QStringLiteral("u4"), QStringLiteral("pw4")}) {
            KeyIn(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(!w->isVisible());
        added = true;
    });
    press(Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(added);
    QTRY_VERIFY(CurrentEditWindow() == nullptr);
    QCOMPARE(table("ID, WebSite, UserName"), (QList<QVariantList>{{1, "one.example", "u1"},
                                                                  {2, "two.example", "u2"},
                                                                  {3, "three.example", "u3"},
                                                                  {4, "four.example", "u4"}}));
    QCOMPARE(list()->AccountRowText(3, 0), QStringLiteral("four.example"));
    QCOMPARE(countText(), QStringLiteral("当前共有 4 条数据"));

    // F2 on the selected row: account 1; Esc leaves it as it was.
    QTRY_COMPARE(QApplication::focusWidget(), list());
    QCOMPARE(list()->SelectedAccountRow(), 0);
    QString modifying;
    WhenModalOpens(&IsEditWindow, [&](QWidget* w) {
        modifying = TextOf(static_cast<QDialog*>(w), "WebSiteBox");
        QVERIFY(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 10000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    press(Qt::Key_F2);
    QTRY_COMPARE(modifying, QStringLiteral("one.example"));
    QCOMPARE(EditingAccountId, 1);
    QTRY_VERIFY(CurrentEditWindow() == nullptr);

    // Ctrl+T keeps the window on top, and the keyboard in it.
    QTRY_COMPARE(QApplication::focusWidget(), list());
    press(Qt::Key_T, Qt::ControlModifier);
    QTRY_VERIFY(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(toolbarItem(kStayOnTopPosition)->isChecked());
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    // Delete, then Enter on the confirmation, whose default button is OK.
    press(Qt::Key_Down);
    QTRY_COMPARE(shown(), QStringLiteral("two.example"));
    BoxSeen box;
    WhenModalOpens([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                   [&](QWidget* w) {
                       box.shown = true;
                       box.text = static_cast<QMessageBox*>(w)->text();
                       QTest::keyClick(w, Qt::Key_Return);
                   });
    press(Qt::Key_Delete);
    QTRY_COMPARE(list()->AccountRowCount(), 3);
    QCOMPARE(box.text, QStringLiteral("确定要删除这条数据吗?"));
    QCOMPARE(table("ID"), (QList<QVariantList>{{1}, {3}, {4}}));
    QCOMPARE(countText(), QStringLiteral("当前共有 3 条数据"));
    // Nothing is selected after the delete; the first Down starts at the top again.
    QCOMPARE(list()->SelectedAccountRow(), -1);
    QTRY_COMPARE(QApplication::focusWidget(), list());
    press(Qt::Key_Down);
    QCOMPARE(list()->SelectedAccountRow(), 0);
    QTRY_COMPARE(shown(), QStringLiteral("one.example"));
}

QTEST_MAIN(EditWindowTest)
#include "tst_editwindow.moc"
