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
    m_ranks.clear();
    return index;
}

namespace {
// A cheap mix of the length and the first and last eight bytes, enough to spread a few texts.
size_t recentSlot(const char *data, qsizetype size, size_t count)
{
    quint64 head = 0;
    quint64 tail = 0;
    const size_t n = size_t(std::min<qsizetype>(size, 8));
    std::memcpy(&head, data, n);
    std::memcpy(&tail, data + size - qsizetype(n), n);
    const quint64 mixed = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ quint64(size)) * 0xD6E8FEB86659FD93ull;
    return size_t(mixed >> 32) % count;
}

bool holds(const std::string &utf8, const char *data, qsizetype size)
{
    return utf8.size() == size_t(size) && std::memcmp(utf8.data(), data, size_t(size)) == 0;
}
} // namespace

quint32 TextPool::internUtf8(const char *data, qsizetype size)
{
    if (m_recent.empty())
        m_recent.resize(512);
    const Recent &last = m_recent[m_lastSlot];
    if (last.used && holds(last.utf8, data, size))
        return last.index;
    m_lastSlot = recentSlot(data, size, m_recent.size());
    Recent &recent = m_recent[m_lastSlot];
    if (!recent.used || !holds(recent.utf8, data, size)) {
        recent.utf8.assign(data, size_t(size));
        recent.index = lookUpUtf8(data, size);
        recent.used = true;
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
    m_recent.clear();
    m_lastSlot = 0;
    m_texts.clear();
    m_byText.clear();
    m_byUtf8.clear();
    m_ranks.clear();
}
