// The account list's rows, kept compactly: IDs and UTF-8 texts, decoded only when shown.
#include "mainwindow/AccountRows.h"

#include "store/Store.h"

namespace {

// Below this many unused bytes the buffer is never rewritten: a few edits are not worth it.
constexpr qsizetype kLeastWorthCompacting = 64 * 1024;

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

qsizetype TextBytes(const AccountRowEntry& entry)
{
    return qsizetype(entry.lengths[0]) + entry.lengths[1] + entry.lengths[2];
}

} // namespace

QString AccountRows::text(qsizetype row, int column) const
{
    if (row < 0 || row >= size() || column < 0 || column > 2) {
        return QString();
    }
    const AccountRowEntry& entry = entries[row];
    qsizetype start = entry.offset;
    for (int before = 0; before < column; ++before) {
        start += entry.lengths[before];
    }
    return QString::fromUtf8(texts.constData() + start, entry.lengths[column]);
}

void AccountRows::appendTexts(AccountRowEntry& entry, std::string_view webSite,
                              std::string_view userName, std::string_view remark)
{
    entry.offset = texts.size();
    const std::string_view parts[] = {webSite, userName, remark};
    for (int column = 0; column < 3; ++column) {
        entry.lengths[column] = static_cast<quint32>(parts[column].size());
        texts.append(parts[column].data(), static_cast<qsizetype>(parts[column].size()));
    }
}

void AccountRows::append(qint32 id, std::string_view webSite, std::string_view userName,
                         std::string_view remark)
{
    AccountRowEntry entry;
    entry.id = id;
    appendTexts(entry, webSite, userName, remark);
    entries.append(entry);
}

void AccountRows::set(qsizetype row, qint32 id, const QString& webSite, const QString& userName,
                      const QString& remark)
{
    AccountRowEntry& entry = entries[row];
    unusedBytes += TextBytes(entry);
    entry.id = id;
    // The new texts go to the end; the old ones stay unused until the buffer is compacted.
    appendTexts(entry, View(webSite.toUtf8()), View(userName.toUtf8()), View(remark.toUtf8()));
    compactIfWasteful();
}

void AccountRows::remove(qsizetype row)
{
    unusedBytes += TextBytes(entries[row]);
    entries.remove(row);
    compactIfWasteful();
}

void AccountRows::compactIfWasteful()
{
    if (unusedBytes < kLeastWorthCompacting || unusedBytes < texts.size() / 2) {
        return;
    }
    QByteArray compacted;
    compacted.reserve(texts.size() - unusedBytes);
    for (AccountRowEntry& entry : entries) {
        const qsizetype bytes = TextBytes(entry);
        compacted.append(texts.constData() + entry.offset, bytes);
        entry.offset = compacted.size() - bytes;
    }
    texts = std::move(compacted);
    unusedBytes = 0;
}

void ReadAccountRows(AccountRows& rows)
{
    rows = AccountRows();
    if (!OpenStore(false)) {
        return;
    }
    ForEachListRow(
        [&rows](qint32 id, std::string_view webSite, std::string_view userName,
                std::string_view remark) { rows.append(id, webSite, userName, remark); });
    CloseStore();
    // Growing doubles the room; what is left over goes back.
    rows.entries.squeeze();
    rows.texts.squeeze();
}
