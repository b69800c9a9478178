#pragma once

#include <QByteArrayView>

#include <string>
#include <vector>

// Distinct texts as their UTF-8 bytes, numbered in the order met: what a reader of a table file
// needs to tell the texts of its rows apart without making a string of each. Short texts are
// told apart by two machine words.
class Utf8Texts
{
public:
    quint32 intern(const char *data, qsizetype length);
    quint32 size() const { return quint32(m_texts.size()); }
    QByteArrayView at(quint32 index) const
    {
        const Text &t = m_texts[index];
        return QByteArrayView(m_bytes.data() + t.start, qsizetype(t.length));
    }

private:
    struct Text
    {
        quint64 head; // the first and last eight bytes, which are all of a text up to sixteen
        quint64 tail;
        size_t start; // in m_bytes
        size_t length;
    };
    struct Slot
    {
        quint32 tag;   // the high half of the text's hash
        quint32 index; // the text's number + 1, 0 for an empty slot
    };

    bool holds(const Text &t, quint64 head, quint64 tail, const char *data, size_t length) const;
    void grow();

    std::string m_bytes; // every text, one after another
    std::vector<Text> m_texts;
    std::vector<Slot> m_slots; // open addressing, kept under half full
    quint32 m_last = 0;        // the number + 1 of the text met last, which rows often repeat
};
