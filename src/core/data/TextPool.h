#pragma once

#include "core/data/Utf8Texts.h"

#include <QHash>
#include <QString>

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
    std::vector<QString> m_texts;
    QHash<QString, quint32> m_byText;
    mutable std::vector<quint32> m_ranks;
    // Texts read from files, by their bytes: bytes that are no valid UTF-8 may make the same
    // string as other bytes, so each is numbered by the string it makes.
    Utf8Texts m_utf8;
    std::vector<quint32> m_utf8Index; // of each text of m_utf8, in m_texts
};
