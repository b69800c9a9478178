#pragma once

#include "core/data/Columns.h"

#include <vector>

// The live rows of a table in one index order. Every store on the table that orders its rows by
// the same fields shares one, which the table keeps in step with each change.
struct RowOrder
{
    std::vector<int> fields;
    std::vector<quint32> rows;
};

// Whether row a comes before row b in the order of fields; creation order breaks ties.
bool rowLess(const Columns &cols, const std::vector<int> &fields, quint32 a, quint32 b);

// The live rows of cols in the order of fields.
void sortRows(const Columns &cols, const std::vector<int> &fields, std::vector<quint32> &rows);
