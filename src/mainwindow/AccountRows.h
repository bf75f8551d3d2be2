// The account list's rows, kept compactly: IDs and UTF-8 texts, decoded only when shown.
#pragma once

#include "mainwindow/PageBuffer.h"
#include "store/Store.h"

#include <QString>

#include <string_view>

// The list's rows in the order shown. A list of a million accounts is one array of small
// entries (an ID and where its texts lie) and one buffer of the texts as the file holds them
// (UTF-8, a third of a decoded Chinese text's size), with no object per row or text: the view
// asks for the few cells it paints, and only those are decoded.
class AccountRows
{
public:
    qsizetype size() const { return static_cast<qsizetype>(m_entries.size() / sizeof(Entry)); }
    // The row's account ID, and its text in column 0 (site), 1 (user name) or 2 (remark),
    // decoded; 0 and the empty text for a row or column that does not exist.
    qint64 id(qsizetype row) const;
    QString text(qsizetype row, int column) const;

    // Appends a row; the texts are UTF-8.
    void append(qint64 id, std::string_view webSite, std::string_view userName,
                std::string_view remark);
    // Gives a row a new ID and new texts.
    void set(qsizetype row, qint64 id, const QString& webSite, const QString& userName,
             const QString& remark);
    void remove(qsizetype row);

private:
    struct Entry
    {
        std::size_t offset; // the first byte of the site; the user name and the remark follow
        qint64 id;
        quint32 lengths[3]; // the bytes of WebSite, UserName and Remark
    };

    Entry* entries() { return reinterpret_cast<Entry*>(m_entries.data()); }
    const Entry* entries() const { return reinterpret_cast<const Entry*>(m_entries.data()); }
    // Writes the texts at the end of the text buffer and points `entry` at them.
    void appendTexts(Entry& entry, std::string_view webSite, std::string_view userName,
                     std::string_view remark);
    // Drops the unused bytes once they are the larger part of the text buffer.
    void compactIfWasteful();

    PageBuffer m_entries;
    PageBuffer m_texts;
    // Bytes of the text buffer that no entry points at any more (rows changed or removed).
    std::size_t m_unusedBytes = 0;
};

// How reading the list went: whether the store opened, and then whether every row was read.
struct RowsReadOutcome
{
    OpenOutcome opened = OpenOutcome::Missing;
    ReadOutcome read = ReadOutcome::NotOpen;
};

// Reads every account's row from the data file, in ascending ID, into `rows` (which it empties
// first), opening and closing the store. `rows` stays empty when the store cannot be opened; a
// read that ends part of the way keeps the rows read until then, which are real accounts.
RowsReadOutcome ReadAccountRows(AccountRows& rows);
