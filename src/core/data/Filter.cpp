/*
 * Parses filter texts such as [Symbol] = 'ABC' OR [AccountNo] <> '7' into terms and tests row
 * values against them. Terms joined by AND form a group, and OR starts a new group, so a row
 * matches when every term of at least one group holds; an empty text matches every row. The Parser
 * reads the text once from left to right, converts each literal to its field's type and keeps the
 * first error it meets. matches() later infers each term's type from the literal's stored value
 * type and passes the row value from valueOf to termMatches.
 */
#include "core/data/Filter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <compare>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Filter", text);
}

// Positions in messages count characters from 1.
QString pos(qsizetype index)
{
    // The index counts from 0 and the message from 1: index 0 prints as "1".
    return QString::number(index + 1);
}

// A short quote of the text at index, for messages.
QString excerpt(const QString &text, qsizetype index)
{
    constexpr qsizetype kMax = 12;
    QString part = text.mid(index, kMax);
    // For a text of 30 characters quoted from index 5, the result is 12 characters followed by
    // "...".
    if (text.size() - index > kMax)
        part += QStringLiteral("...");
    return part;
}

QString typeDescription(FieldType type)
{
    // Completes the "can't be read as" message that readTerm builds.
    switch (type) {
    case FieldType::Number:
        return tr("a number");
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return tr("a whole number");
    case FieldType::Boolean:
        return tr("True or False");
    case FieldType::DateTime:
        return tr("a date and time (yyyy-MM-dd or yyyy-MM-dd hh:mm:ss)");
    case FieldType::Text:
        break;
    }
    return tr("text");
}

// Reads a literal's text as a value of the field's type; a null QVariant when it can't be read.
QVariant readLiteral(const QString &literal, FieldType type)
{
    // Text literals keep their blanks; only the other types are trimmed.
    if (type == FieldType::Text)
        return literal;

    const QString trimmed = literal.trimmed();
    bool ok = false;
    switch (type) {
    case FieldType::Number: {
        QString plain = trimmed;
        plain.remove(QLatin1Char(','));
        // The C locale always takes "." as the point, whatever the system locale, and commas are
        // dropped first: "1,234.5" reads as 1234.5.
        const double value = QLocale::c().toDouble(plain, &ok);
        if (ok && std::isfinite(value))
            return value;
        return {};
    }
    case FieldType::AutoInc:
    case FieldType::Integer: {
        QString plain = trimmed;
        plain.remove(QLatin1Char(','));
        // toInt fails for values beyond 32 bits, so such a literal is refused for these types.
        const int value = plain.toInt(&ok, 10);
        return ok ? QVariant(value) : QVariant();
    }
    case FieldType::LargeInt: {
        QString plain = trimmed;
        plain.remove(QLatin1Char(','));
        const qint64 value = plain.toLongLong(&ok, 10);
        return ok ? QVariant(value) : QVariant();
    }
    case FieldType::Boolean:
        // Besides true and false in any case, "1" and "0" are accepted; every other text fails.
        if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || trimmed == QLatin1String("1"))
            return true;
        if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
            || trimmed == QLatin1String("0"))
            return false;
        return {};
    case FieldType::DateTime: {
        // The date is required; the time is optional but needs seconds, and a fraction may have
        // one to three digits.
        static const QRegularExpression re(QStringLiteral(
                "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,3}))?)?$"));
        const QRegularExpressionMatch m = re.match(trimmed);
        if (!m.hasMatch())
            return {};
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        QTime time(0, 0);
        if (m.hasCaptured(4)) {
            int msec = 0;
            if (m.hasCaptured(7)) {
                // A fraction of a second: ".5" is 500 ms.
                msec = m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
            }
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
        }
        // QDate refuses "2024-02-30" and QTime refuses "25:00:00", though both fit the pattern.
        if (!date.isValid() || !time.isValid())
            return {};
        const QDateTime value(date, time); // local time
        return value.isValid() ? QVariant(value) : QVariant();
    }
    case FieldType::Text:
        break;
    }
    return {};
}

class Parser
{
public:
    // Holds references to the text and the field list, so both must outlive the parser;
    // Filter::parse keeps them alive for the parser's whole run.
    Parser(const QString &text, const FieldList &fields)
        : m_text(text)
        , m_fields(fields)
    {}

    // Returns the AND-groups that are joined by OR, or nullopt with error() set.
    std::optional<QList<QList<FilterTerm>>> run()
    {
        QList<QList<FilterTerm>> groups;
        skipBlanks();
        if (atEnd())
            return groups; // the empty filter

        QList<FilterTerm> group;
        for (;;) {
            FilterTerm term;
            if (!readTerm(&term))
                return std::nullopt;
            group.append(term);

            // After each term, only the end of the text or a connective may follow.
            skipBlanks();
            if (atEnd())
                break;

            const qsizetype connectivePos = m_pos;
            const int connective = readConnective();
            // Two terms with nothing between them, as in "[A]='1' [B]='2'", stop the parse here.
            if (connective == 0) {
                fail(tr("Expected AND or OR at position %1, found \"%2\".")
                             .arg(pos(connectivePos), excerpt(m_text, connectivePos)));
                return std::nullopt;
            }
            skipBlanks();
            if (atEnd()) {
                fail(tr("The filter ends with \"%1\" at position %2; a condition must follow it.")
                             .arg(m_text.mid(connectivePos, connective == 1 ? 3 : 2), pos(connectivePos)));
                return std::nullopt;
            }
            if (connective == 2) { // OR closes the current AND-group
                groups.append(group);
                group.clear();
            }
        }
        // The last group is closed here: "[A]='1' AND [B]='2' OR [C]='3'" gives the groups {A, B}
        // and {C}.
        groups.append(group);
        return groups;
    }

    QString error() const { return m_error; }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipBlanks()
    {
        while (!atEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    void fail(const QString &message)
    {
        // Only the first message is kept, so a later fail() cannot replace the cause the caller
        // sees.
        if (m_error.isEmpty())
            m_error = message;
    }

    // 1 for AND, 2 for OR, 0 when none is at the current position. A connective must be followed
    // by a blank or by the "[" of the next term, so that "ORDER" is not read as "OR".
    int readConnective()
    {
        // Matches the word without regard to case and moves m_pos past it only when the word is
        // accepted.
        const auto tryWord = [this](QLatin1String word) {
            const qsizetype end = m_pos + word.size();
            if (end > m_text.size())
                return false;
            if (QStringView(m_text).mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
                return false;
            // A connective at the very end of the text is accepted here; run() then reports that
            // no condition follows it.
            if (end < m_text.size() && !m_text.at(end).isSpace() && m_text.at(end) != QLatin1Char('['))
                return false;
            m_pos = end;
            return true;
        };
        if (tryWord(QLatin1String("AND")))
            return 1;
        if (tryWord(QLatin1String("OR")))
            return 2;
        return 0;
    }

    // Field name in square brackets.
    bool readFieldName(int *fieldOut)
    {
        if (atEnd() || m_text.at(m_pos) != QLatin1Char('[')) {
            fail(atEnd() ? tr("Expected a field name in square brackets at position %1, but the filter ends "
                              "there.")
                                   .arg(pos(m_pos))
                         : tr("Expected a field name in square brackets at position %1, found \"%2\".")
                                   .arg(pos(m_pos), excerpt(m_text, m_pos)));
            return false;
        }
        const qsizetype open = m_pos;
        // The first "]" closes the name, so a field name cannot contain "]".
        const qsizetype close = m_text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            fail(tr("The field name at position %1 has no closing \"]\".").arg(pos(open)));
            return false;
        }
        // The name is trimmed, so "[ Symbol ]" finds Symbol.
        const QString name = m_text.mid(open + 1, close - open - 1).trimmed();
        int field = fieldIndex(m_fields, name);
        if (field < 0) { // field names are matched without regard to case as a fallback
            for (int i = 0; i < m_fields.size(); ++i) {
                if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
                    field = i;
                    break;
                }
            }
        }
        if (field < 0) {
            fail(tr("Unknown field \"%1\" at position %2.").arg(name, pos(open)));
            return false;
        }
        m_pos = close + 1;
        *fieldOut = field;
        return true;
    }

    bool readOperator(const FieldDef &def, FilterOp *op)
    {
        skipBlanks();
        const qsizetype opPos = m_pos;
        const QStringView rest = QStringView(m_text).mid(m_pos);
        // Two-character operators are tested first; otherwise "<=" would be read as "<" followed
        // by a stray "=".
        if (rest.startsWith(QLatin1String("<="))) {
            *op = FilterOp::LessEqual;
            m_pos += 2;
        } else if (rest.startsWith(QLatin1String(">="))) {
            *op = FilterOp::GreaterEqual;
            m_pos += 2;
        } else if (rest.startsWith(QLatin1String("<>"))) {
            *op = FilterOp::NotEqual;
            m_pos += 2;
        } else if (rest.startsWith(QLatin1Char('<'))) {
            *op = FilterOp::Less;
            m_pos += 1;
        } else if (rest.startsWith(QLatin1Char('>'))) {
            *op = FilterOp::Greater;
            m_pos += 1;
        } else if (rest.startsWith(QLatin1Char('='))) {
            *op = FilterOp::Equal;
            m_pos += 1;
        } else {
            fail(tr("Missing operator (=, <>, <, <=, >, >=) after field \"%1\" at position %2.")
                         .arg(def.name, pos(opPos)));
            return false;
        }
        return true;
    }

    // Literal between apostrophes; an apostrophe inside is written twice.
    bool readQuoted(const FieldDef &def, QString *literal, qsizetype *litPos)
    {
        skipBlanks();
        *litPos = m_pos;
        if (atEnd() || m_text.at(m_pos) != QLatin1Char('\'')) {
            fail(tr("Missing value in apostrophes after the operator for field \"%1\" at position %2.")
                         .arg(def.name, pos(*litPos)));
            return false;
        }
        ++m_pos;
        for (;;) {
            if (atEnd()) {
                fail(tr("The value starting at position %1 has no closing apostrophe.").arg(pos(*litPos)));
                return false;
            }
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('\'')) {
                // A doubled apostrophe is one apostrophe in the value: 'O''Neil' reads as O'Neil.
                if (!atEnd() && m_text.at(m_pos) == QLatin1Char('\'')) {
                    *literal += c;
                    ++m_pos;
                    continue;
                }
                break;
            }
            *literal += c;
        }
        return true;
    }

    bool readTerm(FilterTerm *term)
    {
        // Blanks before the "[" were already skipped by run().
        int field = -1;
        if (!readFieldName(&field))
            return false;
        const FieldDef &def = m_fields.at(field);
        FilterOp op = FilterOp::Equal;
        if (!readOperator(def, &op))
            return false;
        QString literal;
        qsizetype litPos = 0;
        if (!readQuoted(def, &literal, &litPos))
            return false;
        // readLiteral gives an invalid QVariant on failure; a Text literal is always valid, even
        // when empty.
        const QVariant value = readLiteral(literal, def.type);
        if (!value.isValid()) {
            fail(tr("The value '%1' at position %2 can't be read as %3 for field \"%4\".")
                         .arg(literal, pos(litPos), typeDescription(def.type), def.name));
            return false;
        }
        // The literal is stored already converted, and matches() later infers the term's type from
        // its value type.
        term->field = field;
        term->op = op;
        term->literal = value;
        return true;
    }

    const QString &m_text;
    const FieldList &m_fields;
    qsizetype m_pos = 0;
    QString m_error;
};

bool holds(std::partial_ordering order, FilterOp op)
{
    // An unordered result, from a NaN value, makes every operator false, even <>.
    if (order == std::partial_ordering::unordered)
        return false;
    switch (op) {
    case FilterOp::Equal:
        return order == 0;
    case FilterOp::NotEqual:
        return order != 0;
    case FilterOp::Less:
        return order < 0;
    case FilterOp::LessEqual:
        return order <= 0;
    case FilterOp::Greater:
        return order > 0;
    case FilterOp::GreaterEqual:
        return order >= 0;
    }
    return false;
}

// The QString inside a variant without copying when it holds one.
const QString &stringOf(const QVariant &v, QString *buffer)
{
    // The result refers into v or into buffer, so both must outlive its use; termMatches declares
    // its buffers in the scope of the comparison.
    if (v.metaType().id() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    *buffer = v.toString();
    return *buffer;
}

} // namespace

std::optional<Filter> Filter::parse(const QString &text, const FieldList &fields, QString *error)
{
    Parser parser(text, fields);
    std::optional<QList<QList<FilterTerm>>> groups = parser.run();
    if (!groups) {
        // error may be null; the message is then dropped.
        if (error)
            *error = parser.error();
        return std::nullopt;
    }
    // Cleared on success so that no message from an earlier parse is left.
    if (error)
        error->clear();
    Filter filter;
    filter.m_groups = std::move(*groups);
    return filter;
}

bool Filter::matches(const std::function<QVariant(int)> &valueOf, Qt::CaseSensitivity cs) const
{
    if (m_groups.isEmpty())
        return true;
    // Types are not kept in the filter; they are implied by the literal's type.
    for (const QList<FilterTerm> &group : m_groups) {
        bool all = true;
        for (const FilterTerm &term : group) {
            FieldType type = FieldType::Text;
            // readLiteral produces exactly these value types; a QString literal falls to the
            // default, Text.
            switch (term.literal.metaType().id()) {
            case QMetaType::Double:
                type = FieldType::Number;
                break;
            case QMetaType::Int:
                type = FieldType::Integer;
                break;
            case QMetaType::LongLong:
                type = FieldType::LargeInt;
                break;
            case QMetaType::Bool:
                type = FieldType::Boolean;
                break;
            case QMetaType::QDateTime:
                type = FieldType::DateTime;
                break;
            default:
                break;
            }
            // The first failing term ends its group, so valueOf is not called for the rest of that
            // group.
            if (!termMatches(term, valueOf(term.field), type, cs)) {
                all = false;
                break;
            }
        }
        // The first group whose terms all hold decides the match; later groups are not read.
        if (all)
            return true;
    }
    return false;
}

bool termMatches(const FilterTerm &term, const QVariant &value, FieldType type, Qt::CaseSensitivity cs)
{
    // A missing or null row value fails every operator, even <>.
    if (!value.isValid() || value.isNull() || !term.literal.isValid())
        return false;

    switch (type) {
    case FieldType::Text: {
        QString valueBuffer;
        QString literalBuffer;
        // The int from compare becomes an ordering through <=> 0, so that holds() can test it.
        const int c
                = QString::compare(stringOf(value, &valueBuffer), stringOf(term.literal, &literalBuffer), cs);
        return holds(c <=> 0, term.op);
    }
    case FieldType::Number: {
        bool ok1 = false;
        bool ok2 = false;
        const double a = value.toDouble(&ok1);
        const double b = term.literal.toDouble(&ok2);
        // A row value that does not convert to a number, such as a word, fails every operator.
        return ok1 && ok2 && holds(a <=> b, term.op);
    }
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        bool ok1 = false;
        bool ok2 = false;
        const qint64 a = value.toLongLong(&ok1);
        const qint64 b = term.literal.toLongLong(&ok2);
        // Both sides are compared as 64-bit values, so an Int literal compares correctly with a
        // LargeInt value.
        return ok1 && ok2 && holds(a <=> b, term.op);
    }
    case FieldType::Boolean: {
        const bool a = value.toBool();
        const bool b = term.literal.toBool();
        // Compared as 0 and 1, so False sorts below True.
        return holds(int(a) <=> int(b), term.op);
    }
    case FieldType::DateTime: {
        const QDateTime a = value.toDateTime();
        const QDateTime b = term.literal.toDateTime();
        if (!a.isValid() || !b.isValid())
            return false;
        // Instants are compared, so the same moment held in two time zones counts as equal.
        return holds(a.toMSecsSinceEpoch() <=> b.toMSecsSinceEpoch(), term.op);
    }
    }
    return false;
}
