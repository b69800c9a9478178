// Account totals in the status bar and in the account records.
#include "core/data/NumberFormat.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/quotes/HoldingFigures.h"
#include "gui/app/Tillwick.h"

#include <QLabel>

void TTillwick1::CalcAccountTotals(const QString &account)
{
    // An account without holdings shows totals of 0, never those of the account shown before.
    OpenAccountsFile();
    // Without an account record the totals still show; there is just nothing to keep them in.
    const bool hasRecord = m_stores->accounts()->locate(QStringLiteral("AccountNo"), account)
                           && m_stores->accounts()->edit();

    // Read in place: the current holding stays where the user left it.
    TableStore &s = *m_stores->holdings();
    if (s.state() != TableStore::State::Browse)
        s.post();
    const int extensionField = s.fieldIndex(u"Extension");
    const int quantityField = s.fieldIndex(u"Quantity");
    const int aveCostField = s.fieldIndex(u"AveCost");
    AccountTotals totals;
    for (int row = 0; row < s.rowsShown(); ++row)
        totals.add(numberAt(s, row, extensionField),
                   numberAt(s, row, quantityField),
                   numberAt(s, row, aveCostField));
    const double total = totals.total;
    const double costDifference = totals.costDifference;
    WKTOTAL3 = total;
    const double percent = totals.percent();

    Label5->setText(QStringLiteral("Total: ") + formatAmount4n(total));
    Label10->setText(QStringLiteral("Cost Difference: ") + formatAmount4n(costDifference));
    Label11->setText(QStringLiteral("Percent: ") + formatAmount4n(percent)
                     + QStringLiteral("                 Difference from Last Quote:   ")
                     + formatAmount4n(WKTOTAL2 - WKTOTAL1));
    Label5->show();
    Label10->show();
    Label11->show();

    if (hasRecord) {
        m_stores->accounts()->setValue(QStringLiteral("Total"), total);
        m_stores->accounts()->setValue(QStringLiteral("NetAmt"), costDifference);
        m_stores->accounts()->post();
    }
    m_stores->accounts()->close();
}

void TTillwick1::TTotalBtnClick()
{
    Label5->show();
    Label10->show();
    Label11->show();
    OpenAccountsFile();
    double total = 0;
    double net = 0;
    for (m_stores->accounts()->first(); !m_stores->accounts()->eof(); m_stores->accounts()->next()) {
        total += m_stores->accounts()->value(QStringLiteral("Total")).toDouble();
        net += m_stores->accounts()->value(QStringLiteral("NetAmt")).toDouble();
    }
    m_stores->accounts()->close();
    Label5->setText(QStringLiteral("Total and Net Total:"));
    Label10->setText(QStringLiteral("Total: ") + formatAmount4n(total));
    Label11->setText(QStringLiteral("Difference: ") + formatAmount4n(net)
                     + QStringLiteral("                                       Difference Since App Start: ")
                     + formatAmount4n(total - WKACCNTOT));
}

void TTillwick1::TClcTotBtnClick()
{
    CalcAccountTotals(currentAccount());
}
