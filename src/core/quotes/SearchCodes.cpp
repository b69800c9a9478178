/*
 * Reads the four quote page markers from a marker file, and fetches that file. The caller starts
 * the request with fetchSearchCodes, passes the finished answer to searchCodesText, then splits
 * the text with parseSearchCodes. defaultSearchCodes supplies built-in markers.
 */
#include "core/quotes/SearchCodes.h"

#include "core/quotes/HttpClient.h"

namespace {

const QString kSeparator = QStringLiteral("@#");

bool isBlankOrControl(QChar c)
{
    // Space, tab, newline and every other code point up to 0x20 count as blank, as does DEL; a
    // non-breaking space (0xA0) does not.
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}

QString trimmedOfControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

SearchCodes defaultSearchCodes()
{
    return {QStringLiteral("range-current"),
            QStringLiteral("\""),
            QStringLiteral("data-pricehint=\"2\" value="),
            QStringLiteral("\"")};
}

SearchCodes parseSearchCodes(const QString &text)
{
    QString rest = text;
    // Fields the loop never reaches stay as empty strings.
    QString fields[4];
    for (int i = 0; i < 4; ++i) {
        const qsizetype at = rest.indexOf(kSeparator);
        if (at < 0)
            break; // this field and the ones after it stay empty
        fields[i] = rest.left(at);
        // Only the text after a separator is trimmed. For example, "a @#\n b@#" gives the fields
        // "a " and "b".
        rest = trimmedOfControls(rest.mid(at + kSeparator.size()));
    }
    return {fields[0], fields[1], fields[2], fields[3]};
}

HttpRequest *fetchSearchCodes(HttpClient &http, const QUrl &url)
{
    if (url.isEmpty() || !url.isValid() || url.host().isEmpty())
        return nullptr;
    return http.start(url);
}

std::optional<QString> searchCodesText(const HttpResult &answer)
{
    if (!answer.ok)
        return std::nullopt;
    return QString::fromUtf8(answer.body);
}
