/*
 * Gives each distinct text a stable index in the order first met, reaches the same index from raw
 * UTF-8 bytes through a byte-level table, and keeps a sort-rank table that is rebuilt lazily after
 * any new text.
 */
#include "core/data/TextPool.h"

#include <algorithm>
#include <numeric>

quint32 TextPool::intern(const QString &text)
{
    const auto it = m_byText.constFind(text);
    if (it != m_byText.constEnd())
        return it.value();
    const auto index = quint32(m_texts.size());
    m_texts.push_back(text);
    m_byText.insert(text, index);
    // Drops the stale ranks so ranks() rebuilds them.
    m_ranks.clear();
    return index;
}

quint32 TextPool::internUtf8(const char *data, qsizetype size)
{
    const quint32 i = m_utf8.intern(data, size);
    // A number equal to this table's size means the bytes are new, so they are decoded once;
    // intern may still return an older index when other bytes decoded to the same string.
    if (i == m_utf8Index.size())
        m_utf8Index.push_back(intern(QString::fromUtf8(data, size)));
    return m_utf8Index[i];
}

const std::vector<quint32> &TextPool::ranks() const
{
    if (m_ranks.size() != m_texts.size()) {
        std::vector<quint32> order(m_texts.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [this](quint32 a, quint32 b) {
            return QString::compare(m_texts[a], m_texts[b], Qt::CaseSensitive) < 0;
        });
        m_ranks.assign(m_texts.size(), 0);
        // ranks[index] is the sorted position: texts MSFT, AAPL, IBM sort as indexes 1, 2, 0,
        // giving ranks 2, 0, 1.
        for (quint32 r = 0; r < order.size(); ++r)
            m_ranks[order[r]] = r;
    }
    return m_ranks;
}

void TextPool::clear()
{
    m_texts.clear();
    m_byText.clear();
    // Reset together with m_utf8Index, whose positions follow m_utf8's numbers.
    m_utf8 = Utf8Texts();
    m_utf8Index.clear();
    m_ranks.clear();
}
