#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string>
#include <vector>

// The distinct texts of one column. Rows hold a 32-bit index, so a symbol repeated in a million
// history rows is kept once.
class TextPool
{
public:
    quint32 intern(const QString &text);
    // The same for UTF-8 bytes straight from a file, without making a QString for repeats.
    quint32 internUtf8(const char *data, qsizetype size);

    const QString &at(quint32 index) const { return m_texts[index]; }
    quint32 size() const { return quint32(m_texts.size()); }

    // Position of each text in ascending character order; rebuilt after texts were added.
    const std::vector<quint32> &ranks() const;

    void clear();

private:
    quint32 lookUpUtf8(const char *data, qsizetype size);

    std::vector<QString> m_texts;
    QHash<QString, quint32> m_byText;
    QHash<QByteArray, quint32> m_byUtf8;
    mutable std::vector<quint32> m_ranks;
    // Rows read from a file often repeat the text of the row before, or one of a few texts met
    // lately (the symbols of one quote run): those are found without hashing the whole text.
    struct Recent
    {
        qsizetype size = -1; // none yet
        quint64 head = 0;    // the first and last eight bytes, which are all of a short text
        quint64 tail = 0;
        std::string utf8;
        quint32 index = 0;
    };
    std::vector<Recent> m_recent; // made at the first text read
    size_t m_lastSlot = 0;        // of the text met last
};
