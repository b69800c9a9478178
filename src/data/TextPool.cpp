/*
 * Interns the distinct texts of a column, giving each an index in the order it was first met.
 * intern() works from a QString through a text-keyed hash. internUtf8() serves UTF-8 bytes read
 * from a file through three checks in turn: the cache slot used last, then one slot of a 512-entry
 * cache chosen from a mix of the text's length and its first and last eight bytes, and only then
 * lookUpUtf8(). That function keeps a hash keyed by bytes and builds a QString only for a text it
 * has not seen. ranks() sorts lazily, and any new text discards its result.
 */
#include "data/TextPool.h"

#include <algorithm>
#include <cstring>
#include <numeric>

quint32 TextPool::intern(const QString &text)
{
    const auto it = m_byText.constFind(text);
    if (it != m_byText.constEnd())
        return it.value();
    const auto index = quint32(m_texts.size());
    m_texts.push_back(text);
    m_byText.insert(text, index);
    // A new text invalidates the ranks, so the next ranks() call sorts the whole pool again.
    m_ranks.clear();
    return index;
}

namespace {
// The first and last eight bytes of a text, or all of it with zeros after when it is shorter.
void endsOf(const char *data, qsizetype size, quint64 *head, quint64 *tail)
{
    if (size >= 8) {
        std::memcpy(head, data, 8);
        std::memcpy(tail, data + size - 8, 8);
        return;
    }
    quint64 word = 0;
    for (qsizetype i = 0; i < size; ++i)
        word |= quint64(uchar(data[i])) << (8 * i);
    *head = *tail = word;
}
} // namespace

quint32 TextPool::internUtf8(const char *data, qsizetype size)
{
    if (m_recent.empty())
        m_recent.resize(512);
    quint64 head = 0;
    quint64 tail = 0;
    endsOf(data, size, &head, &tail);
    // Texts of up to sixteen bytes are compared by their ends alone.
    const auto holds = [&](const Recent &r) {
        return r.size == size && r.head == head && r.tail == tail
               && (size <= 16 || std::memcmp(r.utf8.data() + 8, data + 8, size_t(size - 16)) == 0);
    };
    if (holds(m_recent[m_lastSlot]))
        return m_recent[m_lastSlot].index;
    const quint64 mixed = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ quint64(size)) * 0xD6E8FEB86659FD93ull;
    // The slot comes from the top 32 bits of the mixed value, taken modulo the cache size. Two
    // texts that land on the same slot keep replacing each other there.
    m_lastSlot = size_t(mixed >> 32) % m_recent.size();
    Recent &recent = m_recent[m_lastSlot];
    if (!holds(recent)) {
        recent.size = size;
        recent.head = head;
        recent.tail = tail;
        if (size > 16)
            recent.utf8.assign(data, size_t(size));
        // The slot is overwritten with the new text. Its index still comes from the full
        // byte-keyed lookup, so losing a slot costs only speed.
        recent.index = lookUpUtf8(data, size);
    }
    return recent.index;
}

quint32 TextPool::lookUpUtf8(const char *data, qsizetype size)
{
    const QByteArray key = QByteArray::fromRawData(data, size);
    const auto it = m_byUtf8.constFind(key);
    if (it != m_byUtf8.constEnd())
        return it.value();
    const quint32 index = intern(QString::fromUtf8(data, size));
    m_byUtf8.insert(QByteArray(data, size), index);
    return index;
}

// Each text's position in case-sensitive ascending order, recomputed only when the pool has grown
// since the last call. For example, the texts ["b", "a", "c"] give ranks [1, 0, 2].
const std::vector<quint32> &TextPool::ranks() const
{
    if (m_ranks.size() != m_texts.size()) {
        std::vector<quint32> order(m_texts.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [this](quint32 a, quint32 b) {
            return QString::compare(m_texts[a], m_texts[b], Qt::CaseSensitive) < 0;
        });
        m_ranks.assign(m_texts.size(), 0);
        for (quint32 r = 0; r < order.size(); ++r)
            m_ranks[order[r]] = r;
    }
    return m_ranks;
}

void TextPool::clear()
{
    // The recent-text cache is dropped too. Otherwise its slots would return indices of texts that
    // no longer exist.
    m_recent.clear();
    m_lastSlot = 0;
    m_texts.clear();
    m_byText.clear();
    m_byUtf8.clear();
    m_ranks.clear();
}
