#pragma once

#include <QString>

class QFontMetrics;

// The longest beginning of text that fits width, cut between words and ended with " …", so a
// number is shown whole or not at all. A cut never leaves a label ("Total:") or a sign ("=")
// without what follows it, and where parts of the text stand two or more blanks apart, a part that
// does not fit is left out whole. The text itself when it fits; "…" alone, or nothing, when not even
// its first word fits.
QString elideWords(const QString &text, const QFontMetrics &metrics, int width);
