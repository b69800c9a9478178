// Quantity and average cost of holdings from their transactions, one holding or a whole account.
#include "core/data/NumberFormat.h"
#include "core/data/PostWriter.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/ledger/AverageCost.h"
#include "core/quotes/HoldingFigures.h"
#include "gui/ledger/PurchasesTab.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScopedValueRollback>

namespace {
const QString kAveCostPattern = QStringLiteral("#,###,###,###.##");
const QString kGainPattern = QStringLiteral("#,###,###,##0.00");

// Writes the figures into the holding's row of one summary store and posts it.
bool updateHolding(TableStore &store, int row, const AverageCostResult &result)
{
    // Writes nothing if the row cannot be reached or edit state cannot be entered. Otherwise the
    // result is whether the post succeeds.
    if (!store.setRecNo(row) || !store.edit())
        return false;
    setHoldingAmount(store, {result.quantity, result.average});
    return store.post();
}
} // namespace

AverageCostResult PurchasesTab::shownHoldingLots() const
{
    // Field indexes are looked up once. The loop reads every row the current filter shows, in
    // order, and averageCost works on that list.
    const TableStore &t = *m_transactions;
    const int transactionField = t.fieldIndex(u"Transaction");
    const int quantityField = t.fieldIndex(u"Quantity");
    const int priceField = t.fieldIndex(u"Price");
    const int dateField = t.fieldIndex(u"TransDateDsp");
    QList<TransactionLine> lines;
    lines.reserve(t.rowsShown());
    for (int row = 0; row < t.rowsShown(); ++row) {
        lines.append({t.valueAt(row, transactionField).toString(),
                      t.valueAt(row, quantityField).toDouble(),
                      t.valueAt(row, priceField).toDouble(),
                      t.valueAt(row, dateField).toDateTime()});
    }
    return averageCost(lines);
}

void PurchasesTab::showRealisedGain(const AverageCostResult &lots,
                                    const QString &account,
                                    const QString &symbol)
{
    m_hooks.noteStatus(m_labels.realisedGain,
                       tr("Realised Gain: %1").arg(formatNumber(lots.realisedGain, kGainPattern)),
                       account,
                       symbol);
}

void PurchasesTab::showChosenHoldingGain()
{
    // Does nothing without open transactions or when no holding is shown.
    if (!m_transactions->isOpen() || m_holdings->rowsShown() == 0)
        return;
    showRealisedGain(shownHoldingLots(),
                     m_holdings->value(QStringLiteral("AccountNo")).toString(),
                     m_holdings->value(QStringLiteral("Symbol")).toString());
}

bool PurchasesTab::CalcAveCost()
{
    TableStore &t = *m_transactions;
    // A closed or empty transaction store has nothing to compute, so it counts as success.
    if (!t.isOpen() || t.rowsShown() == 0)
        return true;
    // A pending edit is posted first so that the rows read next include it.
    if (t.state() != TableStore::State::Browse)
        t.post();
    const AverageCostResult result = shownHoldingLots();
    // Moves the cursor to the first transaction so that the account, symbol and name read below
    // come from a transaction row.
    t.first();
    SetupGrid2();

    // The holding is the one these transactions belong to.
    const QString account = t.value(QStringLiteral("AccountNo")).toString();
    const QString symbol = t.value(QStringLiteral("Symbol")).toString();
    const QString name = t.value(QStringLiteral("Name")).toString();
    // Without any holdings in the view nothing is written, and the call still counts as a success.
    if (m_holdingsView->rowsShown() == 0)
        return true;
    bool ok = true;
    const int viewRow = findHolding(m_holdingsView, account, symbol);
    if (viewRow >= 0)
        ok = updateHolding(*m_holdingsView, viewRow, result) && ok;
    const int holdingRow = findHolding(m_holdings, account, symbol);
    if (holdingRow >= 0)
        ok = updateHolding(*m_holdings, holdingRow, result) && ok;

    // Read from the view's current row, which is viewRow when it was found. For example, Extension
    // 1050, Quantity 10 and AveCost 100 give a difference of 50.
    const double viewDifference = m_holdingsView->value(QStringLiteral("Extension")).toDouble()
                                  - m_holdingsView->value(QStringLiteral("Quantity")).toDouble()
                                            * m_holdingsView->value(QStringLiteral("AveCost")).toDouble();
    m_hooks.noteStatus(m_labels.holding, name + QStringLiteral(" - ") + symbol, account, symbol);
    m_hooks.noteStatus(m_labels.aveCost,
                       QStringLiteral("Ave Cost: ") + formatNumber(result.average, kAveCostPattern),
                       account,
                       symbol);
    m_hooks.noteStatus(m_labels.difference,
                       QStringLiteral("Difference: ") + formatNumber(viewDifference, kAveCostPattern),
                       account,
                       symbol);
    // Through a batch the labels show the holding in hand at most once a frame. repaint() paints
    // them at once, so no other event has to run in the middle of the batch.
    constexpr qint64 kFrameMs = 16;
    // An invalid timer means nothing has been painted yet, so the first call always paints.
    if (!m_labelsPainted.isValid() || m_labelsPainted.elapsed() >= kFrameMs) {
        for (QLabel *label : {m_labels.holding, m_labels.aveCost, m_labels.difference})
            label->repaint();
        m_labelsPainted.start();
    }

    // Within a batch (SKIP_FLG set) the gain label and the per-holding write are skipped.
    // TClcAveCstClick writes once at the end instead.
    if (!SKIP_FLG) {
        showRealisedGain(result, account, symbol);
        m_holdingsView->write();
    }
    return ok;
}

bool PurchasesTab::CalcAccountAveCosts()
{
    // The holdings are taken first: recalculating may reorder them (sorted by average cost).
    QList<std::pair<QString, QString>> holdings;
    const int accountField = m_holdings->fieldIndex(u"AccountNo");
    const int symbolField = m_holdings->fieldIndex(u"Symbol");
    for (int row = 0; row < m_holdings->rowsShown(); ++row) {
        holdings.append({m_holdings->valueAt(row, accountField).toString(),
                         m_holdings->valueAt(row, symbolField).toString()});
    }
    if (!m_transactions->isOpen())
        m_hooks.openTransactions();
    // Restores SKIP_FLG on every return, including the early false ones.
    const QScopedValueRollback skip(SKIP_FLG, true);
    const PostWriter::Batch batch(m_postWriter);
    for (const auto &[account, symbol] : std::as_const(holdings)) {
        // Each holding is found again by account and symbol because a previous recalculation may
        // have moved it.
        const int row = findHolding(m_holdings, account, symbol);
        if (row < 0 || !m_holdings->setRecNo(row))
            return false;
        m_transactions->setFilter(holdingFilter(account, symbol));
        m_transactions->first();
        const QVariant firstQuantity = m_transactions->value(QStringLiteral("Quantity"));
        // Holdings with zero quantity are skipped, as are those whose first transaction has a zero
        // quantity. A null first quantity still goes through.
        if (m_holdings->value(QStringLiteral("Quantity")).toDouble() != 0
            && (firstQuantity.isNull() || firstQuantity.toDouble() != 0)) {
            // The first failure ends the loop; the remaining holdings are not recalculated.
            if (!CalcAveCost())
                return false;
        }
    }
    return true;
}

void PurchasesTab::TClcAveCstClick()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_holdings->setFilter(accountFilter(m_hooks.currentAccount()));
    m_holdings->first();
    // The holdings are written only when every recalculation succeeded.
    if (CalcAccountAveCosts())
        m_holdings->write();
    // The rollback restores whatever SKIP_FLG held before; this leaves it false either way.
    SKIP_FLG = false;
    QGuiApplication::restoreOverrideCursor();
}
