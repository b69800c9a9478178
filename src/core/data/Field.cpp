/*
 * Maps field types to the names used in table files and back through one shared table, and finds a
 * field's position by its name.
 */
#include "core/data/Field.h"

#include <array>
#include <utility>

namespace {
// One pair per type, so the name written and the name read back come from the same entry.
constexpr std::array<std::pair<FieldType, const char *>, 7> kTypeNames{{
        {FieldType::AutoInc, "autoinc"},
        {FieldType::Text, "text"},
        {FieldType::Number, "number"},
        {FieldType::Integer, "integer"},
        {FieldType::LargeInt, "largeint"},
        {FieldType::Boolean, "boolean"},
        {FieldType::DateTime, "datetime"},
}};
} // namespace

int fieldIndex(const FieldList &fields, QStringView name)
{
    // Names compare exactly, with case; the first match wins.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name == name)
            return i;
    }
    return -1;
}

QString fieldTypeName(FieldType type)
{
    for (const auto &[t, name] : kTypeNames) {
        if (t == type)
            return QString::fromLatin1(name);
    }
    return {};
}

bool fieldTypeFromName(QStringView name, FieldType *type)
{
    for (const auto &[t, n] : kTypeNames) {
        // The match is case-sensitive, and *type is left unchanged when no name matches.
        if (name == QLatin1String(n)) {
            *type = t;
            return true;
        }
    }
    return false;
}
