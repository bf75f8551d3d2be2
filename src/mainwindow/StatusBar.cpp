// The main window's status bar: the count of accounts, its three parts and the two links.
#include "mainwindow/AccountList.h"
#include "mainwindow/LinkColours.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowParts.h"
#include "shell/EventRoute.h"
#include "shell/TextOps.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QUrl>

namespace {

constexpr QSize kWebLinkSize(144, 14);
constexpr QSize kIdLinkSize(128, 14);
constexpr int kDesignedStatusHeight = 20;

// The status bar's controls while the main window exists; all are owned by the bar.
struct StatusBarState
{
    QLabel* countText = nullptr;
    QFrame* parts[3] = {nullptr, nullptr, nullptr};
    QLabel* webLink = nullptr;
    QLabel* idLink = nullptr;
    QString guidePath;
};

StatusBarState statusBar;

// Blue, lighter under the mouse, and readable on the window's background whatever the
// desktop's palette makes it. Setting a colour that the link already has changes nothing, so
// the palette change that this causes ends here.
void ColourLink(QLabel* link, bool hovered)
{
    const LinkColours colours = ReadableLinkColours(link->palette().color(QPalette::Window));
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, hovered ? colours.hover : colours.normal);
    link->setPalette(palette);
}

QFont LinkFont()
{
    QFont font;
    // SimSun where it is installed, otherwise a Song-style (serif) CJK face, then any CJK face.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    font.setUnderline(true);
    return font;
}

void OpenUserGuide()
{
    if (!statusBar.guidePath.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(statusBar.guidePath));
    }
}

// Both links turn light blue under the mouse, and follow a new palette; a click on WebLink
// opens the user guide.
bool OnLinkEvent(QObject* watched, QEvent* event)
{
    auto* link = static_cast<QLabel*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
        ColourLink(link, true);
        break;
    case QEvent::Leave:
        ColourLink(link, false);
        break;
    case QEvent::PaletteChange:
        ColourLink(link, link->underMouse());
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (link == statusBar.webLink && mouse->button() == Qt::LeftButton &&
            link->rect().contains(mouse->position().toPoint())) {
            OpenUserGuide();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

QLabel* CreateLink(QWidget* parent, const QString& objectName, const QString& caption,
                   QSize designedSize)
{
    auto* link = new QLabel(caption, parent);
    link->setObjectName(objectName);
    link->setAccessibleName(caption);
    link->setFont(LinkFont());
    link->setCursor(Qt::PointingHandCursor);
    link->setAttribute(Qt::WA_Hover);
    ColourLink(link, false);
    RouteEvents(link, &OnLinkEvent);
    // The designed size is for a 12-pixel font; a CJK face with a taller line must not clip.
    link->resize(designedSize.expandedTo(link->sizeHint()));
    return link;
}

} // namespace

QStatusBar* CreateStatusBar(QMainWindow* window)
{
    auto* status = new QStatusBar(window);
    QObject::connect(status, &QObject::destroyed, [] { statusBar = StatusBarState(); });
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);

    // Three sunken parts side by side; the layout sets their widths. Part 0 is the count text.
    statusBar.countText = new QLabel(status);
    statusBar.countText->setObjectName(QStringLiteral("CountText"));
    statusBar.countText->setIndent(3);
    statusBar.parts[0] = statusBar.countText;
    for (int part = 1; part < 3; ++part) {
        statusBar.parts[part] = new QFrame(status);
        statusBar.parts[part]->setObjectName(QStringLiteral("StatusPart%1").arg(part));
    }
    for (QFrame* part : statusBar.parts) {
        part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        part->setGeometry(0, 0, 150, kDesignedStatusHeight);
    }

    // The links lie over parts 1 and 2.
    statusBar.webLink = CreateLink(status, QStringLiteral("WebLink"),
                                   QStringLiteral("使用说明 [帮助]"), kWebLinkSize);
    statusBar.idLink = CreateLink(status, QStringLiteral("IdLink"),
                                  QStringLiteral("帐号备忘录 v" MEMO_VERSION), kIdLinkSize);

    const int textHeight = qMax(statusBar.countText->sizeHint().height(),
                                qMax(statusBar.webLink->height(), statusBar.idLink->height()));
    status->setFixedHeight(qMax(kDesignedStatusHeight, textHeight + 4));
    window->setStatusBar(status);
    return status;
}

void FindUserGuide(const QString& programDirectory)
{
    statusBar.guidePath = UserGuidePath(programDirectory);
    if (statusBar.webLink != nullptr) {
        statusBar.webLink->setProperty("address",
                                       statusBar.guidePath.isEmpty()
                                           ? QString()
                                           : QUrl::fromLocalFile(statusBar.guidePath).toString());
    }
}

QString UserGuidePath(const QString& programDirectory)
{
    const QString candidates[] = {
        programDirectory + QStringLiteral("/../share/doc/account-memo/guide.html"),
        programDirectory + QStringLiteral("/guide.html"),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
        }
    }
    return QString();
}

void RefreshCountText()
{
    if (statusBar.countText == nullptr) {
        return;
    }
    statusBar.countText->setText(QStringLiteral("当前共有 ") + ToDecimalText(AccountRowCount()) +
                                 QStringLiteral(" 条数据"));
}

void ReadStatusBarLayoutInput(MainLayoutInput& input)
{
    input.webLinkSize = statusBar.webLink->size();
    input.idLinkSize = statusBar.idLink->size();
}

void PlaceStatusBarParts(const MainLayout& layout, int statusHeight)
{
    int left = 0;
    for (int part = 0; part < 3; ++part) {
        statusBar.parts[part]->setGeometry(left, 0, qMax(0, layout.partWidths[part]), statusHeight);
        left += layout.partWidths[part];
    }
    statusBar.webLink->move(layout.webLinkPos);
    statusBar.idLink->move(layout.idLinkPos);
}
