// Account totals in the status bar and in the account records.
#include "core/data/NumberFormat.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/quotes/HoldingFigures.h"
#include "gui/quotes/QuotesTab.h"

#include "gui/quotes/GridColumns.h"

#include <QLabel>

// Sums extension, quantity and average cost over the rows the holdings store shows, puts total,
// cost difference and percent in the status labels, and keeps Total and NetAmt in the account
// record when one is found and editable.
void QuotesTab::CalcAccountTotals(const QString &account)
{
    // An account without holdings shows totals of 0, never those of the account shown before.
    m_hooks.openAccounts();
    TableStore *accounts = m_stores.accounts();
    // Without an account record the totals still show; there is just nothing to keep them in.
    const bool hasRecord = accounts->locate(QStringLiteral("AccountNo"), account) && accounts->edit();

    // Read in place: the current holding stays where the user left it.
    TableStore &s = *m_holdings;
    // An edit or insert still open is posted first, so the sums include the values being typed.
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
    // The total is kept in WKTOTAL3 so showRunTotals can add it to the running total after this
    // call.
    WKTOTAL3 = total;
    const double percent = totals.percent();

    m_labels.holding->setText(QStringLiteral("Total: ") + formatAmount4n(total));
    m_labels.value->setText(QStringLiteral("Cost Difference: ") + formatAmount4n(costDifference));
    // The last quote's difference is WKTOTAL2 minus WKTOTAL1; for example, after addToTotals(1000,
    // 1050) from zero it shows the formatted 50.
    m_labels.difference->setText(QStringLiteral("Percent: ") + formatAmount4n(percent)
                                 + QStringLiteral("                 Difference from Last Quote:   ")
                                 + formatAmount4n(WKTOTAL2 - WKTOTAL1));
    m_labels.holding->show();
    m_labels.value->show();
    m_labels.difference->show();

    if (hasRecord) {
        accounts->setValue(QStringLiteral("Total"), total);
        accounts->setValue(QStringLiteral("NetAmt"), costDifference);
        accounts->post();
    }
    // The accounts store is closed whether or not a record was written; each call opens it through
    // the hook at its start.
    accounts->close();
}

// Adds up the Total and NetAmt stored in every account record, so it shows the figures last kept
// by CalcAccountTotals rather than recalculating them from the holdings.
void QuotesTab::TTotalBtnClick()
{
    m_labels.holding->show();
    m_labels.value->show();
    m_labels.difference->show();
    m_hooks.openAccounts();
    TableStore *accounts = m_stores.accounts();
    double total = 0;
    double net = 0;
    for (accounts->first(); !accounts->eof(); accounts->next()) {
        total += accounts->value(QStringLiteral("Total")).toDouble();
        net += accounts->value(QStringLiteral("NetAmt")).toDouble();
    }
    accounts->close();
    m_labels.holding->setText(QStringLiteral("Total and Net Total:"));
    m_labels.value->setText(QStringLiteral("Total: ") + formatAmount4n(total));
    m_labels.difference->setText(
            QStringLiteral("Difference: ") + formatAmount4n(net)
            + QStringLiteral("                                       Difference Since App Start: ")
            + formatAmount4n(total - WKACCNTOT));
}

void QuotesTab::TClcTotBtnClick()
{
    CalcAccountTotals(m_hooks.currentAccount());
}

// Accumulates the before and after values of each quoted holding; for example, 100 to 110 and 200
// to 190 give WKTOTAL1 300 and WKTOTAL2 300, a difference of 0.
void QuotesTab::addToTotals(double before, double after)
{
    WKTOTAL1 += before;
    WKTOTAL2 += after;
}

void QuotesTab::showRunLabels()
{
    for (QLabel *label : {m_labels.holding, m_labels.value, m_labels.difference, m_labels.accountDifference})
        label->show();
}

void QuotesTab::showRunTotals(const QString &account)
{
    // CalcAccountTotals rewrites the difference label and sets WKTOTAL3, so the running total is
    // added and appended only after it.
    CalcAccountTotals(account);
    WKTOTAL4 += WKTOTAL3;
    m_labels.difference->setText(m_labels.difference->text()
                                 + QStringLiteral("              Running Total:   ")
                                 + formatAmount4n(WKTOTAL4));
    // repaint draws the new text immediately instead of waiting for the event loop.
    m_labels.difference->repaint();
    m_labels.accountDifference->hide();
}

QuotedHolding
QuotesTab::postQuotedPrice(int row, const QString &priceText, double oldPrice, double oldExtension)
{
    TableStore &s = *m_holdings;
    // The quantity is read before the edit begins and is used for both the quote and the zero
    // check below.
    const double quantity = numberAt(s, row, u"Quantity");
    const QuotedHolding quote = quotedHolding(priceText, oldPrice, oldExtension, quantity);
    s.edit();
    s.setValue(QStringLiteral("Price"), quote.price);
    // A zero quantity or zero average cost sets PercentDiff to 0; for example, quantity 0 with
    // AveCost 12.5 gives a product of 0.
    if (quantity * s.value(QStringLiteral("AveCost")).toDouble() == 0)
        s.setValue(QStringLiteral("PercentDiff"), 0.0);
    s.post();
    return quote;
}

// The status bar tells of the holding just quoted as its line in the grid shows it.
void QuotesTab::showQuotedHolding(int row, const QString &symbol, double change, double accountDifference)
{
    const auto text = [this, row](int column) {
        return shownText(row, column);
    };
    m_labels.holding->setText(QStringLiteral(" ") + symbol + QStringLiteral(" - ")
                              + text(HoldingColumn::Name));
    m_labels.value->setText(QStringLiteral("Quote Total: ") + text(HoldingColumn::Quantity)
                            + QStringLiteral(" x ") + text(HoldingColumn::Price) + QStringLiteral(" = ")
                            + text(HoldingColumn::Extension));
    m_labels.difference->setText(QStringLiteral(" Quote Total Difference: ") + text(HoldingColumn::Extension)
                                 + QStringLiteral(" - ") + text(HoldingColumn::Quantity)
                                 + QStringLiteral(" x ") + text(HoldingColumn::AveCost).left(8)
                                 + QStringLiteral(" = ") + text(HoldingColumn::Difference).left(8)
                                 + QStringLiteral("              Difference Since Last Quote:  ")
                                 + formatAmount4n(change));
    m_labels.accountDifference->setText(QStringLiteral(" Account Total Difference: ")
                                        + formatAmount4n(accountDifference));
}

void QuotesTab::showSingleQuote(int row)
{
    const auto text = [this, row](int column) {
        return shownText(row, column);
    };
    // WKTOTAL2 becomes this one holding's extension rather than a sum.
    WKTOTAL2 = numberAt(*m_holdings, row, u"Extension");
    m_labels.holding->setText(text(HoldingColumn::Symbol) + QStringLiteral(" - ")
                              + text(HoldingColumn::Name));
    m_labels.value->setText(text(HoldingColumn::Quantity) + QStringLiteral(" x ") + text(HoldingColumn::Price)
                            + QStringLiteral(" = ") + text(HoldingColumn::Extension));
    m_labels.difference->setText(text(HoldingColumn::Extension) + QStringLiteral(" - ")
                                 + text(HoldingColumn::Quantity) + QStringLiteral(" x ")
                                 + text(HoldingColumn::AveCost).left(8) + QStringLiteral(" = ")
                                 + text(HoldingColumn::Difference).left(8));
    CalcAccountTotals(m_hooks.currentAccount());
}
