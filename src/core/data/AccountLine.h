#pragma once

#include <QString>
#include <QtCore/qnamespace.h>

class TableStore;

// "AccountNo - AccountName - AccountDesc" of the store's current account row.
QString accountLineText(const TableStore &accounts);

// "Symbol - Name - q x p = e" of the store's current holding; the numbers in general form with
// the regional decimal separator, empty when null.
QString holdingLineText(const TableStore &holdings);
QString holdingLineText(const TableStore &holdings, int row);

// A tree line keeps its key as item data under this role: an account line its account number, a
// holding line its symbol. Lines are found by key, never by taking their text apart.
inline constexpr int kTreeLineKeyRole = Qt::UserRole;

// The parts of an account line, as "Edit Account Information" fills its boxes from them and the
// start account is found by name.
struct AccountLineParts
{
    bool hasNumber = false;             // the line contains " - "
    bool hasNameAndDescription = false; // and a second " - " after the first
    QString number;
    QString name; // up to the second " - ", or to the end without one
    QString description;
};
AccountLineParts splitAccountLine(const QString &line);
