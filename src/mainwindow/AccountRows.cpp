// The account list's rows, kept compactly: IDs and UTF-8 texts, decoded only when shown.
#include "mainwindow/AccountRows.h"

#include "store/Store.h"

#include <QByteArray>

#include <cstring>
#include <new>

namespace {

// Below this many unused bytes the buffer is never rewritten: a few edits are not worth it.
constexpr std::size_t kLeastWorthCompacting = 64 * 1024;

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

qint64 AccountRows::id(qsizetype row) const
{
    return row >= 0 && row < size() ? entries()[row].id : 0;
}

QString AccountRows::text(qsizetype row, int column) const
{
    if (row < 0 || row >= size() || column < 0 || column > 2) {
        return QString();
    }
    const Entry& entry = entries()[row];
    std::size_t start = entry.offset;
    for (int before = 0; before < column; ++before) {
        start += entry.lengths[before];
    }
    return QString::fromUtf8(m_texts.data() + start, entry.lengths[column]);
}

void AccountRows::appendTexts(Entry& entry, std::string_view webSite, std::string_view userName,
                              std::string_view remark)
{
    entry.offset = m_texts.size();
    entry.lengths[0] = static_cast<quint32>(webSite.size());
    entry.lengths[1] = static_cast<quint32>(userName.size());
    entry.lengths[2] = static_cast<quint32>(remark.size());
    char* end = m_texts.extend(webSite.size() + userName.size() + remark.size());
    for (const std::string_view text : {webSite, userName, remark}) {
        if (!text.empty()) {
            std::memcpy(end, text.data(), text.size());
            end += text.size();
        }
    }
}

void AccountRows::append(qint64 id, std::string_view webSite, std::string_view userName,
                         std::string_view remark)
{
    Entry entry{0, id, {}};
    appendTexts(entry, webSite, userName, remark);
    new (m_entries.extend(sizeof(Entry))) Entry(entry);
}

void AccountRows::set(qsizetype row, qint64 id, const QString& webSite, const QString& userName,
                      const QString& remark)
{
    Entry& entry = entries()[row];
    m_unusedBytes += std::size_t(entry.lengths[0]) + entry.lengths[1] + entry.lengths[2];
    entry.id = id;
    // The new texts go to the end; the old ones stay unused until the buffer is compacted.
    appendTexts(entry, View(webSite.toUtf8()), View(userName.toUtf8()), View(remark.toUtf8()));
    compactIfWasteful();
}

void AccountRows::remove(qsizetype row)
{
    Entry* removed = entries() + row;
    m_unusedBytes += std::size_t(removed->lengths[0]) + removed->lengths[1] + removed->lengths[2];
    std::memmove(removed, removed + 1, sizeof(Entry) * static_cast<std::size_t>(size() - row - 1));
    m_entries.truncate(m_entries.size() - sizeof(Entry));
    compactIfWasteful();
}

void AccountRows::compactIfWasteful()
{
    if (m_unusedBytes < kLeastWorthCompacting || m_unusedBytes < m_texts.size() / 2) {
        return;
    }
    PageBuffer compacted;
    for (qsizetype row = 0; row < size(); ++row) {
        Entry& entry = entries()[row];
        const std::size_t bytes =
            std::size_t(entry.lengths[0]) + entry.lengths[1] + entry.lengths[2];
        char* place = compacted.extend(bytes);
        if (bytes > 0) {
            std::memcpy(place, m_texts.data() + entry.offset, bytes);
        }
        entry.offset = static_cast<std::size_t>(place - compacted.data());
    }
    m_texts = std::move(compacted);
    m_unusedBytes = 0;
}

RowsReadOutcome ReadAccountRows(AccountRows& rows)
{
    rows = AccountRows();
    RowsReadOutcome outcome;
    outcome.opened = OpenStoreFor(false);
    if (outcome.opened != OpenOutcome::Opened) {
        return outcome;
    }
    outcome.read = ForEachListRow(
        [&rows](qint64 id, std::string_view webSite, std::string_view userName,
                std::string_view remark) { rows.append(id, webSite, userName, remark); });
    CloseStore();
    return outcome;
}
