// StatusBar: the main window's count of accounts, its three sunken parts and its two links.
#include "mainwindow/StatusBar.h"

#include "mainwindow/MainWindowLayout.h"
#include "mainwindow/StatusLink.h"
#include "shell/TextOps.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace {

constexpr QSize kWebLinkSize(144, 14);
constexpr QSize kIdLinkSize(128, 14);
constexpr int kDesignedStatusHeight = 20;

} // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    createParts();
    createLinks();
    const int textHeight =
        qMax(m_countText->sizeHint().height(), qMax(m_webLink->height(), m_idLink->height()));
    setFixedHeight(qMax(kDesignedStatusHeight, textHeight + 4));
}

// Three sunken parts side by side; the layout sets their widths. Part 0 is the count text.
void StatusBar::createParts()
{
    m_countText = new QLabel(this);
    m_countText->setObjectName(QStringLiteral("CountText"));
    m_countText->setIndent(3);
    m_parts[0] = m_countText;
    for (int part = 1; part < 3; ++part) {
        m_parts[part] = new QFrame(this);
        m_parts[part]->setObjectName(QStringLiteral("StatusPart%1").arg(part));
    }
    for (QFrame* part : m_parts) {
        part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        part->setGeometry(0, 0, 150, kDesignedStatusHeight);
    }
}

// The links lie over parts 1 and 2. IdLink names the author and has no address: pressing it
// opens nothing.
void StatusBar::createLinks()
{
    m_webLink = new StatusLink(QStringLiteral("WebLink"), QStringLiteral("使用说明 [帮助]"),
                               kWebLinkSize, this);
    m_idLink = new StatusLink(QStringLiteral("IdLink"), QStringLiteral("帐号备忘录 v" MEMO_VERSION),
                              kIdLinkSize, this);
    connect(m_webLink, &StatusLink::activated, this, &StatusBar::openUserGuide);
}

void StatusBar::showCount(int count)
{
    m_countText->setText(QStringLiteral("当前共有 ") + ToDecimalText(count) +
                         QStringLiteral(" 条数据"));
}

void StatusBar::setUserGuide(const QString& path)
{
    m_guidePath = path;
    m_webLink->setProperty("address",
                           path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString());
}

void StatusBar::openUserGuide()
{
    if (!m_guidePath.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_guidePath));
    }
}

QSize StatusBar::webLinkSize() const
{
    return m_webLink->size();
}

QSize StatusBar::idLinkSize() const
{
    return m_idLink->size();
}

void StatusBar::placeParts(const MainLayout& layout)
{
    int left = 0;
    for (int part = 0; part < 3; ++part) {
        m_parts[part]->setGeometry(left, 0, qMax(0, layout.partWidths[part]), height());
        left += layout.partWidths[part];
    }
    m_webLink->move(layout.webLinkPos);
    m_idLink->move(layout.idLinkPos);
}
