// The account list's rows, kept compactly: IDs and UTF-8 texts, decoded only when shown.
#include "mainwindow/AccountRows.h"

#include "store/Store.h"

#include <QByteArray>

#include <cstring>
#include <limits>
#include <new>

namespace {

// Below this many unused bytes the buffer is never rewritten: a few edits are not worth it.
constexpr std::size_t kLeastWorthCompacting = 64 * 1024;

constexpr std::size_t kLongestText = std::numeric_limits<quint32>::max();

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The bytes of three texts together; false when one is too long for a row to hold.
bool TextBytes(std::string_view webSite, std::string_view userName, std::string_view remark,
               std::size_t& bytes)
{
    if (webSite.size() > kLongestText || userName.size() > kLongestText ||
        remark.size() > kLongestText) {
        return false;
    }
    bytes = webSite.size() + userName.size() + remark.size();
    return true;
}

} // namespace

AccountRows::AccountRows(RowBuffer::Reallocate reallocate) noexcept
    : m_entries(reallocate), m_texts(reallocate)
{}

qsizetype AccountRows::size() const noexcept
{
    return static_cast<qsizetype>(m_entries.size() / sizeof(Entry));
}

qint64 AccountRows::id(qsizetype row) const noexcept
{
    return row >= 0 && row < size() ? entries()[row].id : 0;
}

std::string_view AccountRows::bytes(qsizetype row, int column) const noexcept
{
    if (row < 0 || row >= size() || column < 0 || column > 2) {
        return {};
    }
    const Entry& entry = entries()[row];
    std::size_t start = entry.offset;
    for (int before = 0; before < column; ++before) {
        start += entry.lengths[before];
    }
    return {m_texts.data() + start, entry.lengths[column]};
}

QString AccountRows::text(qsizetype row, int column) const
{
    const std::string_view utf8 = bytes(row, column);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool AccountRows::reserve(qsizetype rows, std::size_t textBytes) noexcept
{
    if (rows < 0 ||
        static_cast<std::size_t>(rows) > std::numeric_limits<std::size_t>::max() / sizeof(Entry)) {
        return false;
    }
    // Growing the texts and then failing the entries leaves more room, and every row as it was.
    return m_texts.reserve(textBytes) &&
           m_entries.reserve(static_cast<std::size_t>(rows) * sizeof(Entry));
}

void AccountRows::writeTexts(char* place, std::string_view webSite, std::string_view userName,
                             std::string_view remark) noexcept
{
    for (const std::string_view text : {webSite, userName, remark}) {
        if (!text.empty()) {
            std::memcpy(place, text.data(), text.size());
            place += text.size();
        }
    }
}

bool AccountRows::append(qint64 id, std::string_view webSite, std::string_view userName,
                         std::string_view remark) noexcept
{
    std::size_t bytes = 0;
    if (!TextBytes(webSite, userName, remark, bytes) || !reserve(1, bytes)) {
        return false;
    }
    // Nothing below can fail.
    const Entry entry{m_texts.size(),
                      id,
                      {static_cast<quint32>(webSite.size()), static_cast<quint32>(userName.size()),
                       static_cast<quint32>(remark.size())}};
    writeTexts(m_texts.extend(bytes), webSite, userName, remark);
    new (m_entries.extend(sizeof(Entry))) Entry(entry);
    return true;
}

bool AccountRows::set(qsizetype row, qint64 id, std::string_view webSite, std::string_view userName,
                      std::string_view remark) noexcept
{
    std::size_t bytes = 0;
    if (row < 0 || row >= size() || !TextBytes(webSite, userName, remark, bytes)) {
        return false;
    }
    Entry& entry = entries()[row];
    const std::size_t oldBytes =
        std::size_t(entry.lengths[0]) + entry.lengths[1] + entry.lengths[2];
    if (bytes <= oldBytes) {
        // The new texts fit where the old ones were.
        writeTexts(m_texts.data() + entry.offset, webSite, userName, remark);
        m_unusedBytes += oldBytes - bytes;
    } else {
        // The new texts go to the end; the old ones stay unused until the buffer is compacted.
        if (!m_texts.reserve(bytes)) {
            return false;
        }
        entry.offset = m_texts.size();
        writeTexts(m_texts.extend(bytes), webSite, userName, remark);
        m_unusedBytes += oldBytes;
    }
    entry.id = id;
    entry.lengths[0] = static_cast<quint32>(webSite.size());
    entry.lengths[1] = static_cast<quint32>(userName.size());
    entry.lengths[2] = static_cast<quint32>(remark.size());
    compactIfWasteful();
    return true;
}

bool AccountRows::set(qsizetype row, qint64 id, const QString& webSite, const QString& userName,
                      const QString& remark) noexcept
{
    try {
        const QByteArray texts[] = {webSite.toUtf8(), userName.toUtf8(), remark.toUtf8()};
        return set(row, id, View(texts[0]), View(texts[1]), View(texts[2]));
    } catch (const std::bad_alloc&) {
        return false; // no room for the texts' UTF-8: nothing has changed
    }
}

void AccountRows::remove(qsizetype row) noexcept
{
    if (row < 0 || row >= size()) {
        return;
    }
    Entry* removed = entries() + row;
    m_unusedBytes += std::size_t(removed->lengths[0]) + removed->lengths[1] + removed->lengths[2];
    std::memmove(removed, removed + 1, sizeof(Entry) * static_cast<std::size_t>(size() - row - 1));
    m_entries.truncate(m_entries.size() - sizeof(Entry));
    compactIfWasteful();
}

void AccountRows::clear() noexcept
{
    *this = AccountRows(m_texts.reallocate());
}

void AccountRows::compactIfWasteful() noexcept
{
    if (m_unusedBytes < kLeastWorthCompacting || m_unusedBytes < m_texts.size() / 2) {
        return;
    }
    RowBuffer compacted(m_texts.reallocate());
    if (!compacted.reserve(m_texts.size() - m_unusedBytes)) {
        return; // the old buffer and every entry are as they were
    }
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
    rows.clear();
    RowsReadOutcome outcome;
    outcome.opened = OpenStoreFor(false);
    if (outcome.opened != OpenOutcome::Opened) {
        return outcome;
    }
    bool kept = true;
    // The store reads on to the end whatever the visitor does; once a row could not be kept,
    // no later one is, so that the list never shows some accounts with others missing.
    outcome.read =
        ForEachListRow([&rows, &kept](qint64 id, std::string_view webSite,
                                      std::string_view userName, std::string_view remark) {
            kept = kept && rows.append(id, webSite, userName, remark);
        });
    CloseStore();
    if (!kept) {
        rows.clear();
        outcome.outOfMemory = true;
    }
    return outcome;
}
