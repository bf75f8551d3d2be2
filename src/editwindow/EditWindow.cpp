// EditWindow: the add/modify window, its fields, and the save.
#include "editwindow/EditWindow.h"

#include "editwindow/ButtonMnemonic.h"
#include "editwindow/FieldAccessibility.h"
#include "editwindow/FieldCaptions.h"
#include "editwindow/StoreFailureText.h"
#include "shell/AccessibleInterface.h"
#include "shell/MessageBoxes.h"
#include "shell/TextOps.h"
#include "shell/WindowPlacement.h"
#include "store/Store.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <limits>

namespace {

// The client area that the designed 421 x 384 outer frame leaves.
constexpr int kClientWidth = 415;
constexpr int kClientHeight = 356;

// The size of font that the window's fixed places were laid out for: 12 pixels at 96 dots per
// inch, a line of which fits a 20-pixel field.
constexpr qreal kDesignedPointSize = 9.0;

enum class FieldKind {
    Combo, // an editable combo box whose list stays empty
    Line,  // a single-line edit box
    Text,  // a multi-line box: Enter starts a new line, lines are not wrapped
};

struct FieldDesign
{
    const char* objectName;
    const char16_t* caption; // as beside the field, without its colon
    const char* column;      // the record's field and the table's column
    QString AccountRecord::*member;
    FieldKind kind;
    QRect place;
};

// In the order of the window, top to bottom, which is also the order of Tab.
const FieldDesign kFields[] = {
    {"WebSiteBox", u"所属网站", "WebSite", &AccountRecord::WebSite, FieldKind::Combo,
     QRect(69, 8, 184, 20)},
    {"LoginURLBox", u"登录地址", "LoginURL", &AccountRecord::LoginURL, FieldKind::Combo,
     QRect(69, 32, 184, 20)},
    {"UserNameBox", u"帐号名称", "UserName", &AccountRecord::UserName, FieldKind::Line,
     QRect(69, 56, 184, 20)},
    {"UserPasswdBox", u"登录密码", "UserPasswd", &AccountRecord::UserPasswd, FieldKind::Line,
     QRect(69, 80, 184, 20)},
    {"UserMailBox", u"绑定邮箱", "UserMail", &AccountRecord::UserMail, FieldKind::Combo,
     QRect(69, 104, 184, 20)},
    {"UserMobileBox", u"绑定手机", "UserMobile", &AccountRecord::UserMobile, FieldKind::Combo,
     QRect(69, 128, 184, 20)},
    {"ProtectionBox", u"密码保护", "Protection", &AccountRecord::Protection, FieldKind::Text,
     QRect(69, 153, 192, 70)},
    {"RemarkBox", u"备注信息", "Remark", &AccountRecord::Remark, FieldKind::Text,
     QRect(69, 227, 192, 70)},
};
static_assert(std::size(kFields) == EditWindow::kFieldCount);
// The first four fields must hold something.
constexpr int kRequiredFieldCount = 4;

int FieldOfColumn(const QString& column)
{
    for (int field = 0; field < EditWindow::kFieldCount; ++field) {
        if (column == QLatin1String(kFields[field].column)) {
            return field;
        }
    }
    return -1;
}

QLineEdit* CreateLineEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // Long texts are the store's to judge: the box cuts nothing off.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

QWidget* CreateField(const FieldDesign& design, QWidget* parent)
{
    QWidget* field = nullptr;
    switch (design.kind) {
    case FieldKind::Combo: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setLineEdit(CreateLineEdit(combo));
        NameComboByCaption(combo, QString::fromUtf16(design.caption));
        // Enter would otherwise add the typed text to the list, which stays empty.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        field = combo;
        break;
    }
    case FieldKind::Line:
        field = CreateLineEdit(parent);
        break;
    case FieldKind::Text: {
        auto* text = new QPlainTextEdit(parent);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab moves on to the next field, as in the rest of the window.
        text->setTabChangesFocus(true);
        field = text;
        break;
    }
    }
    field->setObjectName(QLatin1String(design.objectName));
    field->setAccessibleName(QString::fromUtf16(design.caption));
    field->setGeometry(design.place);
    return field;
}

void CreateRule(QWidget* parent, const char* objectName, const QRect& place, QColor colour)
{
    auto* line = new QFrame(parent);
    SetAccessibleRole(line, QAccessible::Separator);
    line->setObjectName(QLatin1String(objectName));
    line->setAccessibleName(QStringLiteral("分隔线"));
    line->setFrameStyle(QFrame::NoFrame);
    line->setGeometry(place);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    line->setAutoFillBackground(true);
}

QPushButton* CreateButton(QWidget* parent, const char* objectName, const QString& caption,
                          const QString& accessibleName, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(accessibleName);
    // Neither button is pressed by Enter: in a dialog every push button would otherwise be
    // pressed by Enter while it has the focus, and the first one even from a text field.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(place);
    // Alt and the underlined letter click at once, as the mouse does.
    ClickAtOnceOnMnemonic(button);
    return button;
}

} // namespace

EditWindow::EditWindow(qint64 accountId, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_accountId(accountId)
{
    setObjectName(QStringLiteral("EditWindow"));
    setWindowTitle(QStringLiteral("添加/修改"));
    FixWindowSize(this, QSize(kClientWidth, kClientHeight));
    setModal(true);
    // A larger desktop font would cut its lines off in the fields, which keep their designed
    // sizes; the desktop's face is kept.
    if (font().pointSizeF() > kDesignedPointSize) {
        QFont designed = font();
        designed.setPointSizeF(kDesignedPointSize);
        setFont(designed);
    }
    // Created in the order of Tab: the fields top to bottom, then Save and Cancel.
    createCaptions();
    createFields();
    createIconBox();
    createSeparator();
    createButtons();
    CentreOnScreen(this);

    OnEditWindowCreated();
    m_fields[0]->setFocus();
}

void EditWindow::createCaptions()
{
    CreateFieldCaptions(this);
}

void EditWindow::createFields()
{
    for (int field = 0; field < kFieldCount; ++field) {
        m_fields[field] = CreateField(kFields[field], this);
    }
    for (int field = 0; field < kFieldCount; ++field) {
        LabelField(m_fields[field], QString::fromUtf16(kFields[field].caption));
    }
}

void EditWindow::createIconBox()
{
    m_iconBox = new QLabel(this);
    SetAccessibleRole(m_iconBox, QAccessible::Graphic);
    m_iconBox->setObjectName(QStringLiteral("IconBox"));
    m_iconBox->setAccessibleName(QStringLiteral("图标"));
    m_iconBox->setGeometry(264, 8, 20, 20);
    m_iconBox->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_iconBox->setLineWidth(1);
    QPalette white = m_iconBox->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_iconBox->setPalette(white);
    m_iconBox->setAutoFillBackground(true);
    // The account's icon would be named here; nothing names one yet, so every save stores none.
    m_iconBox->setProperty("tag", QString());
}

// Two lines, dark over light, make one etched rule between the fields and the buttons.
void EditWindow::createSeparator()
{
    CreateRule(this, "SeparatorDark", QRect(0, 305, 480, 1), QColor(128, 128, 128));
    CreateRule(this, "SeparatorLight", QRect(0, 306, 480, 1), Qt::white);
}

void EditWindow::createButtons()
{
    m_saveButton = CreateButton(this, "SaveButton", QStringLiteral("保存(&S)"),
                                QStringLiteral("保存"), QRect(72, 312, 85, 30));
    m_cancelButton = CreateButton(this, "CancelButton", QStringLiteral("取消(&C)"),
                                  QStringLiteral("取消"), QRect(168, 312, 85, 30));
    connect(m_saveButton, &QPushButton::clicked, this, &EditWindow::OnSaveButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString EditWindow::fieldText(int field) const
{
    switch (kFields[field].kind) {
    case FieldKind::Combo:
        return static_cast<QComboBox*>(m_fields[field])->currentText();
    case FieldKind::Line:
        return static_cast<QLineEdit*>(m_fields[field])->text();
    case FieldKind::Text: {
        // toPlainText() would turn no-break spaces into plain ones; the raw text keeps every
        // character, with the block separators made line breaks again.
        QString text = static_cast<QPlainTextEdit*>(m_fields[field])->document()->toRawText();
        text.replace(QChar::ParagraphSeparator, u'\n');
        text.replace(QChar::LineSeparator, u'\n');
        return text;
    }
    }
    return QString();
}

void EditWindow::setFieldText(int field, const QString& text)
{
    switch (kFields[field].kind) {
    case FieldKind::Combo:
        static_cast<QComboBox*>(m_fields[field])->setEditText(text);
        break;
    case FieldKind::Line:
        static_cast<QLineEdit*>(m_fields[field])->setText(text);
        break;
    case FieldKind::Text:
        static_cast<QPlainTextEdit*>(m_fields[field])->setPlainText(text);
        break;
    }
}

// Fills the fields from the store when an existing account is being modified.
void EditWindow::OnEditWindowCreated()
{
    if (m_accountId == 0) {
        return; // a new account starts with every field empty
    }
    OpenStore(false);
    const FetchResult fetched = FetchAccountById(m_accountId);
    if (fetched.ran) {
        for (int field = 0; field < kFieldCount; ++field) {
            setFieldText(field, fetched.record.*kFields[field].member);
        }
    }
    CloseStore();
}

// Checks the required fields, writes the account, hands it to the opener and closes the window.
// Anything that stops the save leaves the window open with every text as the user typed it.
void EditWindow::OnSaveButtonClicked()
{
    for (int field = 0; field < kRequiredFieldCount; ++field) {
        if (fieldText(field).isEmpty()) {
            ShowMessage(QStringLiteral("请至少填写前四项内容"), QStringLiteral("信息："),
                        QMessageBox::NoIcon);
            break;
        }
    }

    AccountRecord record;
    record.ID = m_accountId;
    for (int field = 0; field < kFieldCount; ++field) {
        record.*kFields[field].member = TrimBlanks(fieldText(field));
    }
    record.Icon = TrimBlanks(m_iconBox->property("tag").toString());
    record.ModifyTime = CurrentDateTime();

    // A field of blanks only counts as empty; the box keeps the blanks as typed.
    for (int field = 0; field < kRequiredFieldCount; ++field) {
        if ((record.*kFields[field].member).isEmpty()) {
            m_fields[field]->setFocus();
            return;
        }
    }

    const OpenOutcome opened = OpenStoreFor(true);
    if (opened != OpenOutcome::Opened) {
        ShowMessage(OpenFailureMessage(opened, QStringLiteral("保存失败")), QStringLiteral("提示"),
                    QMessageBox::Critical);
        return;
    }
    const StoreResult result = record.ID != 0 ? UpdateAccount(record) : InsertAccount(record);
    // Nothing waits on the file while the user reads a message.
    CloseStore();
    if (!result.stored()) {
        // Nothing was stored: the list and the count stay, the window keeps what was typed.
        reportRefusedSave(result);
        return;
    }
    record.ID = result.id;
    emit accountSaved(record);
    if (result.syncFailed) {
        // The account is in the file: the window closes as after any save, and the user
        // knows that the disk may not keep it.
        ShowMessage(SyncFailedMessage(QStringLiteral("已保存")), QStringLiteral("提示"),
                    QMessageBox::Warning);
    }
    accept();
}

// Shows why the store refused the save and puts the focus where the user can mend it.
void EditWindow::reportRefusedSave(const StoreResult& result)
{
    const QString caption = QStringLiteral("提示");
    if (!result.ran) {
        ShowMessage(m_accountId != 0 ? QStringLiteral("读取现有记录失败")
                                     : QStringLiteral("打开帐号列表失败"),
                    caption, QMessageBox::Critical);
        return;
    }
    switch (result.failure) {
    case StoreFailure::TooLong: {
        const int field = FieldOfColumn(result.column);
        const QString name =
            field >= 0 ? QString::fromUtf16(kFields[field].caption) : result.column;
        ShowMessage(name + QStringLiteral(" 最多 ") + ToDecimalText(result.limit) +
                        QStringLiteral(" 个字符"),
                    caption, QMessageBox::Critical);
        if (field >= 0) {
            m_fields[field]->setFocus();
        }
        return;
    }
    case StoreFailure::NoSuchAccount:
        ShowMessage(QStringLiteral("这条数据已不存在，修改未能保存"), caption,
                    QMessageBox::Critical);
        return;
    default:
        ShowMessage(StoreFailureMessage(result.failure, QStringLiteral("保存失败")), caption,
                    QMessageBox::Critical);
        return;
    }
}
