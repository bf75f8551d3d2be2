// The account list's rows, kept compactly: IDs and UTF-8 texts, decoded only when shown.
#pragma once

#include "mainwindow/RowBuffer.h"
#include "store/Store.h"

#include <QString>

#include <string_view>

// The list's rows in the order shown. A list of a million accounts is one array of small
// entries (an ID and where its texts lie) and one buffer of the texts as the file holds them
// (UTF-8, a third of a decoded Chinese text's size), with no object per row or text: the view
// asks for the few cells it paints, and only those are decoded.
//
// Nothing here throws. A change that needs memory gets all of it before it writes anything,
// so when the memory cannot be had it returns false and every row reads as it did before.
class AccountRows
{
public:
    AccountRows() noexcept = default;
    // Rows whose buffers get their memory through `reallocate` (see RowBuffer).
    explicit AccountRows(RowBuffer::Reallocate reallocate) noexcept;

    qsizetype size() const noexcept;
    // The row's account ID; 0 for a row that does not exist.
    qint64 id(qsizetype row) const noexcept;
    // The row's whole text in column 0 (site), 1 (user name) or 2 (remark), decoded; the empty
    // text for a row or column that does not exist.
    QString text(qsizetype row, int column) const;
    // The same text as the file holds it (UTF-8), undecoded; valid until the rows next change.
    std::string_view bytes(qsizetype row, int column) const noexcept;

    // Makes room for `rows` more rows holding `textBytes` bytes of texts in all, so that
    // appending them cannot fail; false, changing nothing, when the memory cannot be had.
    [[nodiscard]] bool reserve(qsizetype rows, std::size_t textBytes) noexcept;
    // Appends a row; the texts are UTF-8 and lie outside these rows. False, changing nothing,
    // when the memory cannot be had.
    [[nodiscard]] bool append(qint64 id, std::string_view webSite, std::string_view userName,
                              std::string_view remark) noexcept;
    // Gives a row a new ID and new texts (UTF-8, lying outside these rows). False, changing
    // nothing, when there is no such row or the memory cannot be had.
    [[nodiscard]] bool set(qsizetype row, qint64 id, std::string_view webSite,
                           std::string_view userName, std::string_view remark) noexcept;
    [[nodiscard]] bool set(qsizetype row, qint64 id, const QString& webSite,
                           const QString& userName, const QString& remark) noexcept;
    // Removes a row, if there is one; needs no memory.
    void remove(qsizetype row) noexcept;
    // Removes every row and gives their memory back.
    void clear() noexcept;

private:
// 28 bytes a row rather than the 32 that the 8-byte fields' alignment would make it.
#pragma pack(push, 4)
    struct Entry
    {
        quint64 offset; // the first byte of the site; the user name and the remark follow
        qint64 id;
        quint32 lengths[3]; // the bytes of WebSite, UserName and Remark
    };
#pragma pack(pop)
    static_assert(sizeof(Entry) == 28);

    Entry* entries() noexcept
    {
        return reinterpret_cast<Entry*>(m_entries.data());
    }
    const Entry* entries() const noexcept
    {
        return reinterpret_cast<const Entry*>(m_entries.data());
    }
    // Writes the texts into `place`, one after the other.
    static void writeTexts(char* place, std::string_view webSite, std::string_view userName,
                           std::string_view remark) noexcept;
    // Drops the unused bytes once they are the larger part of the text buffer. Only a saving:
    // when the memory for the new buffer cannot be had, everything stays as it is, and the next
    // change tries again.
    void compactIfWasteful() noexcept;

    RowBuffer m_entries;
    RowBuffer m_texts;
    // Bytes of the text buffer that no entry points at any more (rows changed or removed).
    std::size_t m_unusedBytes = 0;
};

// How reading the list went: whether the store opened, whether every row was read, and whether
// the rows could be kept.
struct RowsReadOutcome
{
    OpenOutcome opened = OpenOutcome::Missing;
    ReadOutcome read = ReadOutcome::NotOpen;
    bool outOfMemory = false;
};

// Reads every account's row from the data file, in ascending ID, into `rows` (which it empties
// first), opening and closing the store. `rows` stays empty when the store cannot be opened, and
// when the memory for the rows cannot be had. A read that ends part of the way keeps the rows
// read until then, which are real accounts.
[[nodiscard]] RowsReadOutcome ReadAccountRows(AccountRows& rows);
