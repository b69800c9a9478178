#include "core/data/Utf8Texts.h"

#include <cstring>

namespace {
// The first and last eight bytes of a text, or all of it with zeros after when it is shorter.
// Loads overlap rather than loop over the bytes of a short text: the bytes both loads take are
// the same, so or-ing them in place keeps them.
void endsOf(const char *data, size_t length, quint64 *head, quint64 *tail)
{
    if (length >= 8) {
        std::memcpy(head, data, 8);
        std::memcpy(tail, data + length - 8, 8);
        return;
    }
    quint64 word = 0;
    if (length >= 4) {
        quint32 first = 0;
        quint32 last = 0;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + length - 4, 4);
        word = first | (quint64(last) << (8 * (length - 4)));
    } else if (length > 0) {
        word = quint64(uchar(data[0])) | (quint64(uchar(data[length / 2])) << (8 * (length / 2)))
               | (quint64(uchar(data[length - 1])) << (8 * (length - 1)));
    }
    *head = *tail = word;
}

quint64 hashOf(quint64 head, quint64 tail, size_t length)
{
    quint64 h = (head ^ quint64(length)) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ tail) * 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 32);
}
} // namespace

bool Utf8Texts::holds(const Text &t, quint64 head, quint64 tail, const char *data, size_t length) const
{
    // Texts longer than sixteen bytes also differ where their ends do not reach.
    return t.length == length && t.head == head && t.tail == tail
           && (length <= 16 || std::memcmp(m_bytes.data() + t.start + 8, data + 8, length - 16) == 0);
}

quint32 Utf8Texts::intern(const char *data, qsizetype length)
{
    const auto bytes = size_t(length);
    quint64 head = 0;
    quint64 tail = 0;
    endsOf(data, bytes, &head, &tail);
    if (m_last != 0 && holds(m_texts[m_last - 1], head, tail, data, bytes))
        return m_last - 1;
    const quint64 hash = hashOf(head, tail, bytes);
    const auto tag = quint32(hash >> 32);
    if ((m_texts.size() + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t slot = size_t(hash) & mask;
    for (; m_slots[slot].index != 0; slot = (slot + 1) & mask) {
        const Slot &s = m_slots[slot];
        if (s.tag == tag && holds(m_texts[s.index - 1], head, tail, data, bytes)) {
            m_last = s.index;
            return s.index - 1;
        }
    }
    m_texts.push_back({head, tail, m_bytes.size(), bytes});
    m_bytes.append(data, bytes);
    m_last = quint32(m_texts.size());
    m_slots[slot] = {tag, m_last};
    return m_last - 1;
}

void Utf8Texts::grow()
{
    m_slots.assign(m_slots.empty() ? 64 : m_slots.size() * 2, Slot{0, 0});
    const size_t mask = m_slots.size() - 1;
    for (quint32 i = 0; i < m_texts.size(); ++i) {
        const Text &t = m_texts[i];
        const quint64 hash = hashOf(t.head, t.tail, t.length);
        size_t slot = size_t(hash) & mask;
        while (m_slots[slot].index != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = {quint32(hash >> 32), i + 1};
    }
}
