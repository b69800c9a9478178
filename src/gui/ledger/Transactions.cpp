// The Purchases tab: purchases, sales and splits of the holding chosen in its upper grid.
#include "core/data/DateText.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/binding/FieldBinder.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/seams/MessageBox.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {
// The type text stored for a split; CMBTRANChange and CanPurBtnClick recognise a split by combo
// index 2 instead.
const QString kSplit = QStringLiteral("Split");
} // namespace

// Linear search over the rows the store currently shows, so a holding hidden by the store's filter
// is not found. Returns the first row whose account and symbol both match, or -1.
int PurchasesTab::findHolding(const TableStore *store, const QString &account, const QString &symbol)
{
    const int accountField = store->fieldIndex(u"AccountNo");
    const int symbolField = store->fieldIndex(u"Symbol");
    for (int row = 0; row < store->rowsShown(); ++row) {
        if (store->valueAt(row, accountField).toString() == account
            && store->valueAt(row, symbolField).toString() == symbol)
            return row;
    }
    return -1;
}

// Finds the holding of the current transaction by its AccountNo and Symbol, first in the holdings
// store and then in the holdings view, so it is found if either shows it. Returns a null store and
// row -1 when neither does.
std::pair<const TableStore *, int> PurchasesTab::transactionHolding() const
{
    const QString account = m_transactions->value(QStringLiteral("AccountNo")).toString();
    const QString symbol = m_transactions->value(QStringLiteral("Symbol")).toString();
    for (const TableStore *store : {m_holdings, m_holdingsView}) {
        const int row = findHolding(store, account, symbol);
        if (row >= 0)
            return {store, row};
    }
    return {nullptr, -1};
}

QVariant PurchasesTab::transactionHoldingValue(const QString &field) const
{
    const auto [store, row] = transactionHolding();
    return store ? store->valueAt(row, store->fieldIndex(field)) : QVariant();
}

void PurchasesTab::filterTransactionsToHolding()
{
    // Closed transactions are opened through the hook first; if that fails, nothing is filtered.
    if (!m_transactions->isOpen() && !m_hooks.openTransactions())
        return;
    // Only the transactions of the holding the holdings store stands on stay in view.
    m_transactions->setFilter(holdingFilter(m_holdings->value(QStringLiteral("AccountNo")).toString(),
                                            m_holdings->value(QStringLiteral("Symbol")).toString()));
    m_transactions->first();
    // WKFRSTTRANDATE keeps the date text of the first row after filtering; saveTransaction refuses
    // a sale dated earlier than it.
    WKFRSTTRANDATE = m_transactions->value(QStringLiteral("TransactionDate")).toString();
}

void PurchasesTab::StringGrid4Click()
{
    if (m_hooks.starting())
        return;
    // The status is set first, then the filter, so the gain and grid layout shown afterwards
    // belong to the newly chosen holding.
    m_hooks.statusFollowsHolding(*m_holdings);
    filterTransactionsToHolding();
    showChosenHoldingGain();
    m_hooks.layOutGrids();
}

void PurchasesTab::StringGrid2Click()
{
    if (!m_hooks.starting())
        m_hooks.transactionsFocused();
}

void PurchasesTab::ClientDataSet2NewRecord()
{
    TableStore &t = *m_transactions;
    // A new transaction copies the keys and name of the holding the holdings store stands on, so
    // it is filed under that holding.
    for (const char *field : {"FrstAccountNo", "AccountNo", "Symbol", "Name"})
        t.setValue(QLatin1String(field), m_holdings->value(QLatin1String(field)));
    t.setValue(QStringLiteral("Quantity"), 0.0);
    t.setValue(QStringLiteral("Price"), 0.0);
    // The type is the one last set through setTransactionType or startTransaction.
    t.setValue(QStringLiteral("Transaction"), WKTRANSACTION);
    // The date text starts empty; BeforePost fills it only when a display date has been chosen.
    t.setValue(QStringLiteral("TransactionDate"), QString(QLatin1String("")));
    t.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
}

void PurchasesTab::ClientDataSet2BeforePost()
{
    TableStore &t = *m_transactions;
    // Null figures become 0 before the extension is computed from them.
    for (const char *field : {"Quantity", "Price", "Extension"}) {
        if (t.value(QLatin1String(field)).isNull())
            t.setValue(QLatin1String(field), 0.0);
    }
    double quantity = t.value(QStringLiteral("Quantity")).toDouble();
    // A sale with a positive quantity is stored as negative: Sell 10 at 5 becomes quantity -10 and
    // extension -50. A quantity that is already negative is left as it is.
    if (t.value(QStringLiteral("Transaction")).toString() == QLatin1String("Sell") && quantity > 0) {
        quantity = -quantity;
        t.setValue(QStringLiteral("Quantity"), quantity);
    }
    t.setValue(QStringLiteral("Extension"), quantity * t.value(QStringLiteral("Price")).toDouble());
    // Without a chosen date the record keeps its empty date text and its creation time.
    const QString date = FlopDate(t.value(QStringLiteral("TransDateDsp")).toDateTime());
    if (date.isEmpty())
        return;
    t.setValue(QStringLiteral("TransactionDate"), date);
    t.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
}

void PurchasesTab::ClientDataSet2AfterPost()
{
    if (!SKIP_FLG)
        CalcAveCost();
    // The tree's line of the holding follows its new quantity and figures, as the grid does.
    const auto [store, row] = transactionHolding();
    // No tree refresh happens when neither holdings store shows the transaction's holding.
    if (store)
        m_hooks.refreshHoldingLine(*store, row);
}

void PurchasesTab::startTransaction()
{
    if (m_holdings->recNo() < 0)
        return; // no holding to add it to
    // The type is settled before append(), because the new record reads its type from
    // WKTRANSACTION.
    if (WKTRANSACTION == QLatin1String("Chart"))
        WKTRANSACTION = QStringLiteral("Purchase");
    if (!m_transactions->isOpen())
        m_hooks.openTransactions();
    if (!m_transactions->append()) {
        MessageBox::warning(dialogParent(), tr("Tillwick"), m_transactions->lastError());
        return;
    }
    Panel5->show();
    Panel5->raise();
    // Tag 1 marks a transaction as being entered; dropTransactionBeingEntered tests it, and each
    // path that closes the panel resets it to 0.
    Panel5->setProperty("tag", 1);
    Edit5->setFocus();
}

void PurchasesTab::setTransactionType(const QString &type)
{
    WKTRANSACTION = type;
    // The type is remembered even when the record cannot enter edit mode, so the next new
    // transaction still takes it.
    if (!m_transactions->isEditing() && !m_transactions->edit())
        return;
    m_transactions->setValue(QStringLiteral("Transaction"), type);
}

void PurchasesTab::pmnuPurchaseClick()
{
    setTransactionType(QStringLiteral("Purchase"));
}

void PurchasesTab::pmnuSellClick()
{
    setTransactionType(QStringLiteral("Sell"));
}

void PurchasesTab::pmnuSplitClick()
{
    setTransactionType(kSplit);
}

void PurchasesTab::pmnuDateClick()
{
    Panel3->show();
    Panel3->raise();
}

void PurchasesTab::Edit7DblClick()
{
    Panel3->show();
    Panel3->raise();
    // Unlike the Date menu item, a double-click also marks the date panel with tag 1.
    Panel3->setProperty("tag", 1);
}

void PurchasesTab::takeCalendarDate()
{
    // The chosen day is written twice, as a date-time for display and as date text. If the record
    // cannot enter edit mode, neither is written, but the panel still closes.
    if (m_transactions->isEditing() || m_transactions->edit()) {
        const QDateTime chosen(Calendar1->selectedDate(), QTime(0, 0));
        m_transactions->setValue(QStringLiteral("TransDateDsp"), chosen);
        m_transactions->setValue(QStringLiteral("TransactionDate"), FlopDate(chosen));
    }
    Panel3->hide();
    Panel3->setProperty("tag", 0);
}

void PurchasesTab::Calendar1DateSelected()
{
    takeCalendarDate();
}

void PurchasesTab::CalOKBtnClick()
{
    takeCalendarDate();
}

void PurchasesTab::CanPurDteBtnClick()
{
    Panel3->hide();
    Panel3->setProperty("tag", 0);
}

void PurchasesTab::CalCloseBtnClick()
{
    CanPurDteBtnClick();
}

void PurchasesTab::CMBTRANChange()
{
    // Index 2 of the type box is the split. A split hides the two labels and boxes, because
    // CanPurBtnClick fills its figures from the holding.
    const bool split = CMBTRAN->currentIndex() == 2;
    for (QWidget *w : {static_cast<QWidget *>(Label13),
                       static_cast<QWidget *>(Label14),
                       static_cast<QWidget *>(Edit5),
                       static_cast<QWidget *>(Edit6)})
        w->setVisible(!split);
    // Label15 is shown for every type, split or not.
    Label15->show();
}

void PurchasesTab::commitTyping()
{
    // std::as_const keeps the range-for from detaching the shared list.
    for (FieldBinder *binder : std::as_const(m_transactionBinders))
        binder->commit();
}

void PurchasesTab::CanPurBtnClick()
{
    // What is typed in a box counts even if the box still has the focus.
    commitTyping();
    // The panel closes before the edit check, so it closes even when there is nothing to post.
    Panel5->hide();
    Panel5->setProperty("tag", 0);
    TableStore &t = *m_transactions;
    if (!t.isEditing())
        return;
    if (CMBTRAN->currentIndex() == 2) {
        // A split adds as many shares as the holding has, at half its price.
        const auto [store, row] = transactionHolding();
        const auto field = [store, row](const char *name) {
            return store->valueAt(row, store->fieldIndex(QString::fromLatin1(name)));
        };
        // For example, a holding of 100 at 40 with extension 4000 gives a split of 100 at 20 with
        // extension 2000. Nothing is filled when no store shows the holding or its quantity is
        // invalid.
        if (store && field("Quantity").isValid()) {
            t.setValue(QStringLiteral("Quantity"), field("Quantity").toDouble());
            t.setValue(QStringLiteral("Price"), field("Price").toDouble() / 2);
            t.setValue(QStringLiteral("Extension"), field("Extension").toDouble() / 2);
        }
    }
    // The opening purchase is offered before the post, while the record is still being inserted,
    // which offerOpeningPurchase requires.
    offerOpeningPurchase();
    t.post();
    t.write();
}

bool PurchasesTab::saveTransaction()
{
    TableStore &t = *m_transactions;
    // Only sales are checked; every other type saves without checks.
    if (t.value(QStringLiteral("Transaction")).toString() == QLatin1String("Sell")) {
        // The sale is checked against its own holding, whatever the other grids show.
        if (t.value(QStringLiteral("Quantity")).toDouble()
            > transactionHoldingValue(QStringLiteral("Quantity")).toDouble()) {
            m_hooks.confirm(
                    QStringLiteral("The Sell Quantity cannot be Greater than Total Quantities Purchase."));
            return false;
        }
        // The dates are compared as text against WKFRSTTRANDATE, the first shown transaction's
        // date from the last filterTransactionsToHolding.
        if (t.value(QStringLiteral("TransactionDate")).toString() < WKFRSTTRANDATE) {
            m_hooks.confirm(QStringLiteral("The Sell Date cannot be Earlier than the Purchase Date."));
            return false;
        }
    }
    // Returns true also when nothing was being edited; after a write the table is closed and
    // reopened through the hook.
    if (t.isEditing()) {
        offerOpeningPurchase();
        t.post();
        t.write();
        t.close();
        m_hooks.openTransactions();
    }
    return true;
}

void PurchasesTab::offerOpeningPurchase()
{
    TableStore &t = *m_transactions;
    // Only a record being inserted can be its holding's first; editing an existing record returns
    // at once.
    if (t.state() != TableStore::State::Insert)
        return;
    const QString account = t.value(QStringLiteral("AccountNo")).toString();
    const QString symbol = t.value(QStringLiteral("Symbol")).toString();
    // Only with every transaction of the holding in view can it be known to have none.
    if (t.filter() != holdingFilter(account, symbol))
        return;
    // Returns on any shown row other than the one being inserted, so the offer is made only when
    // the new record would be the holding's only row.
    for (int row = 0; row < t.rowsShown(); ++row) {
        if (row != t.recNo())
            return;
    }
    const auto [store, row] = transactionHolding();
    if (!store)
        return;
    const auto holding = [store, row](const QString &field) {
        return store->valueAt(row, store->fieldIndex(field));
    };
    const double quantity = holding(QStringLiteral("Quantity")).toDouble();
    const double aveCost = holding(QStringLiteral("AveCost")).toDouble();
    // A holding of zero shares has nothing to record.
    if (quantity == 0)
        return;
    const QLocale locale;
    if (MessageBox::question(
                dialogParent(),
                tr("Tillwick"),
                tr("%1 holds %2 shares at an average cost of %3, but no transaction records them.\n\n"
                   "Record them as a purchase dated today before this transaction? Otherwise the "
                   "quantity and average cost of %1 will come from its transactions alone.")
                        .arg(symbol, locale.toString(quantity), locale.toString(aveCost)))
        != QMessageBox::Yes)
        return;

    // The new transaction waits while the opening purchase goes in first.
    QList<QVariant> pending;
    // Every field of the new record is copied by position before cancel() discards it, so it can
    // be entered again after the opening purchase.
    for (int field = 0; field < t.fieldCount(); ++field)
        pending << t.value(field);
    t.cancel();
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    // If the opening purchase cannot be appended or posted, it is dropped, and the pending
    // transaction is still entered again.
    if (t.append()) {
        for (const char *field : {"FrstAccountNo", "AccountNo", "Symbol", "Name"})
            t.setValue(QLatin1String(field), holding(QLatin1String(field)));
        t.setValue(QStringLiteral("Transaction"), QStringLiteral("Purchase"));
        t.setValue(QStringLiteral("Quantity"), quantity);
        t.setValue(QStringLiteral("Price"), aveCost);
        t.setValue(QStringLiteral("TransDateDsp"), today);
        t.setValue(QStringLiteral("TransactionDate"), FlopDate(today));
        if (!t.post())
            t.cancel();
    }
    // The pending values go into a fresh append; if that fails they are lost, and the store's
    // error is shown.
    if (!t.append()) {
        MessageBox::warning(dialogParent(), tr("Tillwick"), t.lastError());
        return;
    }
    // ID is not copied back, so the new row does not take the ID of the discarded one.
    const int idField = t.fieldIndex(u"ID");
    for (int field = 0; field < t.fieldCount(); ++field) {
        if (field != idField)
            t.setValue(field, pending.at(field));
    }
}

bool PurchasesTab::dropTransactionBeingEntered()
{
    TableStore &t = *m_transactions;
    // The panel may wait on another tab, to be shown again there.
    if (Panel5->property("tag").toInt() != 1 || !t.isEditing())
        return true;
    commitTyping();
    const QString what = t.value(QStringLiteral("Transaction")).toString() + QLatin1Char(' ')
                         + t.value(QStringLiteral("Symbol")).toString();
    const auto answer = MessageBox::warning(
            dialogParent(),
            tr("Tillwick"),
            tr("The %1 being entered is not saved, and replacing all data would drop it.\n\nSave it "
               "and keep your data (the data just sent is not taken in), or drop it and replace all "
               "data?")
                    .arg(what.trimmed()),
            {{QMessageBox::Save, tr("Save It")}, {QMessageBox::Discard, tr("Drop It")}},
            QMessageBox::Save);
    // Any answer other than Discard saves the entry through CanPurBtnClick and returns false, so
    // the incoming data is not taken in.
    if (answer != QMessageBox::Discard) {
        CanPurBtnClick();
        return false;
    }
    t.cancel();
    Panel5->hide();
    Panel5->setProperty("tag", 0);
    return true;
}

void PurchasesTab::deleteTransaction()
{
    TableStore &t = *m_transactions;
    if (!t.isOpen() || t.rowsShown() == 0 || t.recNo() < 0)
        return; // nothing of this holding to delete
    const QString symbol = t.value(QStringLiteral("Symbol")).toString();
    const QString name = t.value(QStringLiteral("Name")).toString();
    const QString holding
            = symbol.isEmpty() || name.isEmpty() ? QString() : symbol + QStringLiteral(" - ") + name;
    if (!m_hooks.confirm(QStringLiteral("Do You want to Delete: ") + holding
                         + QStringLiteral(" from the Stock Purchase List ?")))
        return;
    // The row is removed and written at once, then CalcAveCost runs, as it does after a post.
    t.remove();
    t.write();
    CalcAveCost();
}
