// The account list's rows, kept compactly: IDs and UTF-8 texts, decoded only when shown.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <string_view>

// One row: the account's ID and where its three texts lie in AccountRows::texts.
struct AccountRowEntry
{
    qsizetype offset = 0; // the first byte of the site; the user name and the remark follow it
    qint32 id = 0;
    quint32 lengths[3] = {}; // the bytes of WebSite, UserName and Remark
};
Q_DECLARE_TYPEINFO(AccountRowEntry, Q_PRIMITIVE_TYPE);

// The list's rows in the order shown. A list of a million accounts is one array of entries and
// one buffer of the texts as the file holds them (UTF-8, a third of a decoded Chinese text's
// size), with no object per row or text: the view asks for the few cells it paints, and only
// those are decoded. Both grow by reallocation, which moves their pages instead of copying them.
struct AccountRows
{
    QList<AccountRowEntry> entries;
    QByteArray texts;
    // Bytes of `texts` that no entry points at any more (rows changed or removed).
    qsizetype unusedBytes = 0;

    qsizetype size() const { return entries.size(); }
    // The row's text in column 0 (site), 1 (user name) or 2 (remark), decoded.
    QString text(qsizetype row, int column) const;

    // Appends a row; the texts are UTF-8.
    void append(qint32 id, std::string_view webSite, std::string_view userName,
                std::string_view remark);
    // Gives a row a new ID and new texts.
    void set(qsizetype row, qint32 id, const QString& webSite, const QString& userName,
             const QString& remark);
    void remove(qsizetype row);

private:
    // Writes the three texts at the end of `texts` and points `entry` at them.
    void appendTexts(AccountRowEntry& entry, std::string_view webSite, std::string_view userName,
                     std::string_view remark);
    // Drops the unused bytes once they are the larger part of the buffer.
    void compactIfWasteful();
};

// Reads every account's row from the data file, in ascending ID, into `rows` (which it empties
// first), opening and closing the store; `rows` stays empty when the store cannot be opened or
// read.
void ReadAccountRows(AccountRows& rows);
