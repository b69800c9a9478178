/*
 * Builds the one-line texts shown for account and holding rows, with fields joined by " - ", and
 * takes an account line back apart into number, name and description. Numbers in holding lines are
 * put in general form, and the point is swapped for the system's decimal separator.
 */
#include "core/data/AccountLine.h"

#include "core/data/NumberFormat.h"
#include "core/data/TableStore.h"

#include <QLocale>

namespace {
const QString kSeparator = QStringLiteral(" - ");

QString generalNumber(const QVariant &value)
{
    if (value.isNull())
        return {};
    // formatGeneral yields a point as separator, and it is swapped for the locale's, e.g. "12.5"
    // becomes "12,5" where the comma is the decimal point; a null value gives an empty part rather
    // than "0".
    QString text = formatGeneral(value.toDouble());
    text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
    return text;
}
} // namespace

QString accountLineText(const TableStore &accounts)
{
    return accounts.value(QStringLiteral("AccountNo")).toString() + kSeparator
           + accounts.value(QStringLiteral("AccountName")).toString() + kSeparator
           + accounts.value(QStringLiteral("AccountDesc")).toString();
}

QString holdingLineText(const TableStore &holdings)
{
    return holdingLineText(holdings, holdings.recNo());
}

QString holdingLineText(const TableStore &holdings, int row)
{
    const auto value = [&](const char *field) {
        // Values are read by row index and field index rather than from the current record, so any
        // row can be rendered without moving the store.
        return holdings.valueAt(row, holdings.fieldIndex(QString::fromLatin1(field)));
    };
    return value("Symbol").toString() + kSeparator + value("Name").toString() + kSeparator
           + generalNumber(value("Quantity")) + QStringLiteral(" x ") + generalNumber(value("Price"))
           + QStringLiteral(" = ") + generalNumber(value("Extension"));
}

AccountLineParts splitAccountLine(const QString &line)
{
    AccountLineParts parts;
    // Only the first two separators count, e.g. "100 - Cash - Bank - main" gives number "100",
    // name "Cash" and description "Bank - main"; "100 - Cash" gives a name and no description; a
    // line without " - " leaves every part empty and both flags false.
    const qsizetype first = line.indexOf(kSeparator);
    if (first < 0)
        return parts;
    parts.hasNumber = true;
    // Only the number is trimmed; name and description keep any blanks around them.
    parts.number = line.left(first).trimmed();
    const QString rest = line.mid(first + kSeparator.size());
    const qsizetype second = rest.indexOf(kSeparator);
    parts.name = second < 0 ? rest : rest.left(second);
    if (second >= 0) {
        parts.hasNameAndDescription = true;
        parts.description = rest.mid(second + kSeparator.size());
    }
    return parts;
}
