#include "gui/app/ElideWords.h"

#include <QFontMetrics>

#include <algorithm>

namespace {
// A word that only makes sense with the next one: a label or a sign.
bool leadsOn(QStringView word)
{
    return word.endsWith(u':')
           || std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); });
}
} // namespace

QString elideWords(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    const QString mark = QLatin1Char(' ') + ellipsis;
    QString byWords;
    QString byParts;
    qsizetype wordStart = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!text.at(i).isSpace()) {
            if (text.at(i - 1).isSpace())
                wordStart = i;
            continue;
        }
        if (text.at(i - 1).isSpace())
            continue;
        // A word ends at i.
        const QString kept = text.left(i);
        if (metrics.horizontalAdvance(kept + mark) > width)
            break;
        if (leadsOn(QStringView(text).mid(wordStart, i - wordStart)))
            continue;
        byWords = kept;
        if (i + 1 < text.size() && text.at(i + 1).isSpace())
            byParts = kept;
    }
    // A cut inside a part is taken only when not even the first part fits.
    const QString &kept = byParts.isEmpty() ? byWords : byParts;
    if (!kept.isEmpty())
        return kept + mark;
    return metrics.horizontalAdvance(ellipsis) <= width ? ellipsis : QString();
}
