// The main window's status bar: the count of accounts, its three parts and the two links.
#include "mainwindow/AccountList.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowParts.h"
#include "shell/TextOps.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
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

void OpenUserGuide()
{
    if (!statusBar.guidePath.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(statusBar.guidePath));
    }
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
    statusBar.webLink = CreateStatusLink(status, QStringLiteral("WebLink"),
                                         QStringLiteral("使用说明 [帮助]"), kWebLinkSize);
    statusBar.idLink = CreateStatusLink(status, QStringLiteral("IdLink"),
                                        QStringLiteral("帐号备忘录 v" MEMO_VERSION), kIdLinkSize);

    const int textHeight = qMax(statusBar.countText->sizeHint().height(),
                                qMax(statusBar.webLink->height(), statusBar.idLink->height()));
    status->setFixedHeight(qMax(kDesignedStatusHeight, textHeight + 4));
    window->setStatusBar(status);
    return status;
}

void OnStatusLinkActivated(QLabel* link)
{
    // IdLink names the author and has no address: pressing it opens nothing.
    if (link == statusBar.webLink) {
        OpenUserGuide();
    }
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
