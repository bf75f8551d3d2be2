// StatusBar: the main window's count of accounts, its three sunken parts and its two links.
#pragma once

#include <QStatusBar>

struct MainLayout;
class QFrame;
class QLabel;
class StatusLink;

// Part 0 holds the count text, parts 1 and 2 WebLink and IdLink. The window's layout decides
// the parts' widths and the links' places; the bar only puts them there.
class StatusBar final : public QStatusBar
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent);

    // Writes "当前共有 N 条数据" into part 0.
    void showCount(int count);
    // WebLink opens the user guide at `path`; an empty path opens nothing.
    void setUserGuide(const QString& path);

    // What the layout reads (the links keep their sizes) and where it puts the parts and links.
    QSize webLinkSize() const;
    QSize idLinkSize() const;
    void placeParts(const MainLayout& layout);

private:
    void createParts();
    void createLinks();
    void openUserGuide();

    QLabel* m_countText = nullptr;
    QFrame* m_parts[3] = {nullptr, nullptr, nullptr};
    StatusLink* m_webLink = nullptr;
    StatusLink* m_idLink = nullptr;
    QString m_guidePath;
};
