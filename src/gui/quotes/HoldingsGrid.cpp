// The holdings grid of the Quotes tab: hooks of the holdings table, adding, editing, moving,
// sorting and deleting holdings.
#include "core/data/Layouts.h"
#include "core/data/RowsByKey.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/quotes/HoldingFigures.h"
#include "gui/binding/FieldBinder.h"
#include "gui/binding/StringGrid.h"
#include "gui/quotes/GridColumns.h"
#include "gui/quotes/QuotesTab.h"
#include "gui/seams/MessageBox.h"

#include <QDateTime>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

void QuotesTab::ClientDataSet1NewRecord()
{
    TableStore &s = *m_holdings;
    // A new holding starts in the current account with zero figures and the current time; ADD_FLG
    // tells AfterPost that a holding was added.
    s.setValue(QStringLiteral("FrstAccountNo"), m_hooks.firstAccount());
    s.setValue(QStringLiteral("AccountNo"), m_hooks.currentAccount());
    s.setValue(QStringLiteral("Symbol"), QString(QLatin1String("")));
    s.setValue(QStringLiteral("Name"), QString(QLatin1String("")));
    for (const char *field : {"Quantity", "Price", "Extension", "AveCost", "Difference", "PercentDiff"})
        s.setValue(QLatin1String(field), 0.0);
    s.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
    ADD_FLG = true;
}

void QuotesTab::ClientDataSet1BeforePost()
{
    TableStore &s = *m_holdings;
    // Null figures become 0 so that holdingFigures receives numbers.
    for (const char *field : {"Quantity", "Price", "Extension"}) {
        if (s.value(QLatin1String(field)).isNull())
            s.setValue(QLatin1String(field), 0.0);
    }
    // AveCost is kept as a QVariant so that a null average cost can be told apart from a zero one.
    const QVariant aveCost = s.value(QStringLiteral("AveCost"));
    const HoldingFigures figures = holdingFigures(s.value(QStringLiteral("Quantity")).toDouble(),
                                                  s.value(QStringLiteral("Price")).toDouble(),
                                                  aveCost.toDouble());
    s.setValue(QStringLiteral("Extension"), figures.extension);
    // A holding without an average cost, or without a cost at all, keeps its percent and date.
    if (aveCost.isNull())
        return;
    s.setValue(QStringLiteral("Difference"), figures.difference);
    if (figures.cost == 0)
        return;
    s.setValue(QStringLiteral("PercentDiff"), figures.percent);
    s.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
}

void QuotesTab::ClientDataSet1AfterPost()
{
    // ADD_FLG is cleared after every post, so only the first post of a new holding calls
    // holdingAdded.
    if (ADD_FLG)
        m_hooks.holdingAdded();
    ADD_FLG = false;
}

void QuotesTab::StringGrid1Click()
{
    m_hooks.statusFollowsHolding(*m_holdings);
    // The status follows the row even during startup; focusing the grid waits until startup has
    // ended, the hooks allow it and a row is current.
    if (!m_hooks.starting() && m_hooks.mayFocusGrid() && StringGrid1->currentIndex().row() >= 0)
        m_hooks.gridFocused();
}

void QuotesTab::StringGrid1CellClick(int Column)
{
    // Clicking the price cell keeps the row's extension from before the edit in WKTOTAL1.
    if (Column == HoldingColumn::Price)
        WKTOTAL1 = numberAt(*m_holdings, StringGrid1->currentIndex().row(), u"Extension");
}

void QuotesTab::StringGrid1EditingDone(int ACol, int ARow)
{
    if (ACol == HoldingColumn::Quantity || ACol == HoldingColumn::Price) {
        const double quantity = numberAt(*m_holdings, ARow, u"Quantity");
        if (ACol == HoldingColumn::Price)
            WKTOTAL2 = quantity * numberAt(*m_holdings, ARow, u"Price");
        CalcAccountTotals(m_hooks.currentAccount());
        m_hooks.priceEdited();
    }
    // A finished edit in any column marks the data to be saved.
    SAVETOFILE_FLG = true;
}

void QuotesTab::StringGrid1DragDrop(QWidget *panel, const QPoint &at)
{
    // The drop point arrives in viewport coordinates and is mapped into the panel's parent, where
    // move() places it.
    const QPoint topLeft = StringGrid1->viewport()->mapTo(panel->parentWidget(), at);
    panel->move(topLeft);
}

bool QuotesTab::addHolding()
{
    const QString account = m_hooks.currentAccount();
    // A tab change enables every button; a holding without an account would show nowhere.
    if (account.isEmpty()) {
        MessageBox::warning(dialogParent(),
                            tr("Tillwick"),
                            tr("Add or choose an account first: a holding belongs to one."));
        return false;
    }
    if (m_hooks.isUnsavedAccount(account)) {
        MessageBox::warning(
                dialogParent(), tr("Tillwick"), tr("Save the account first, then add rows to it."));
        return false;
    }
    // If append() fails, the store's error is shown and nothing is added.
    if (!m_holdings->append()) {
        MessageBox::warning(dialogParent(), tr("Tillwick"), m_holdings->lastError());
        return false;
    }
    return true;
}

void QuotesTab::QuoteInputExitBtnClick()
{
    // What is typed in a box counts even if the box still has the focus.
    commitTyping();
    Panel6->hide();
    Panel6->setProperty("tag", 0);
    // The panel closes even when nothing was being edited.
    if (!m_holdings->isEditing())
        return;
    m_holdings->post();
    m_holdings->write();
    // After the write, the holdings view is closed and the holdings are reopened through the hook.
    m_stores.holdingsView()->close();
    m_hooks.reopenHoldings();
}

bool QuotesTab::saveHolding()
{
    // Nothing being edited counts as saved, so TSaveBtnClick carries on.
    if (!m_holdings->isEditing())
        return true;
    const QString symbol = m_holdings->value(QStringLiteral("Symbol")).toString();
    // An empty symbol blocks the save and stops TSaveBtnClick before history and options are
    // saved.
    if (symbol.isEmpty()) {
        m_hooks.confirm(QStringLiteral("You cannot Save a Stock Entry without a Valid Symbol."));
        return false;
    }
    // A name the user typed is kept; the symbol only stands in for a missing one.
    if (m_holdings->value(QStringLiteral("Name")).toString().isEmpty())
        m_holdings->setValue(QStringLiteral("Name"), symbol);
    m_holdings->post();
    m_holdings->write();
    // Closing and reopening reloads the table, and SetupGrid1 lays out the grid again.
    m_holdings->close();
    m_holdings->open();
    SetupGrid1();
    return true;
}

void QuotesTab::TUpBtnClick()
{
    // prior() is called only from rows past the first, so the first row stays where it is.
    if (m_holdings->recNo() > 0)
        m_holdings->prior();
}

void QuotesTab::TDwnBtnClick()
{
    if (!m_holdings->eof())
        m_holdings->next();
}

void QuotesTab::sortHoldings(const QString &order)
{
    // The store is closed while its order changes, then reopened and its grid laid out again. Each
    // order keeps holdings grouped by account first.
    m_holdings->close();
    m_holdings->setIndexFieldNames(order);
    m_holdings->open();
    SetupGrid1();
}

void QuotesTab::pmnuSymbolClick()
{
    sortHoldings(QStringLiteral("AccountNo;Symbol"));
}

void QuotesTab::pmnuSortNameClick()
{
    sortHoldings(QStringLiteral("AccountNo;Name"));
}

void QuotesTab::pmnuSortPriceClick()
{
    sortHoldings(QStringLiteral("AccountNo;Price"));
}

void QuotesTab::pmnuSortCostClick()
{
    sortHoldings(QStringLiteral("AccountNo;AveCost"));
}

void QuotesTab::pmnuSortAmtClick()
{
    sortHoldings(QStringLiteral("AccountNo;Extension"));
}

void QuotesTab::pmnuprchDateClick()
{
    sortHoldings(QStringLiteral("AccountNo;LastUpdated"));
}

void QuotesTab::TSortBtnClick()
{
    // Toggles between name and symbol order; any order other than name, such as price or cost,
    // switches to name.
    const QString order = m_holdings->indexFieldNames() == QLatin1String("AccountNo;Name")
                                  ? QStringLiteral("AccountNo;Symbol")
                                  : QStringLiteral("AccountNo;Name");
    // Unlike sortHoldings, both stores change order in place without being closed.
    m_holdings->setIndexFieldNames(order);
    m_stores.holdingsView()->setIndexFieldNames(order);
    m_hooks.layOutGrids();
}

void QuotesTab::deleteHolding()
{
    // With no holdings left, the delete falls through to the account itself.
    if (m_holdings->recordCount() == 0) {
        m_hooks.deleteAccount();
        return;
    }
    const QVariant symbol = m_holdings->value(QStringLiteral("Symbol"));
    const QVariant name = m_holdings->value(QStringLiteral("Name"));
    // A null symbol or name leaves the label empty.
    const QString holding = symbol.isNull() || name.isNull()
                                    ? QString()
                                    : symbol.toString() + QStringLiteral(" - ") + name.toString();
    // Its transactions and history go with it, or a new holding of the symbol would take them in;
    // while another holding of the symbol stays in the account, they are that one's too.
    const QString account = m_holdings->value(QStringLiteral("AccountNo")).toString();
    QStringList records;
    // For example, with two holdings of one symbol in an account, the count is 2, no keys are
    // collected, and only the row goes.
    if (holdingCount(account, symbol.toString()) == 1)
        records << holdingFilter(account, symbol.toString());
    if (!m_hooks.confirm(QStringLiteral("Do You want to Delete: ") + holding
                         + QStringLiteral(" from the Stock List ?") + recordsGoingWith(records, false)))
        return;
    m_holdings->remove();
    m_holdings->write();
    removeRecords(records);
}

void QuotesTab::pmnuDeleteAll1Click()
{
    // The account label comes from the current row, or is empty when there are no holdings.
    const QString first = m_holdings->recordCount() > 0
                                  ? m_holdings->value(QStringLiteral("FrstAccountNo")).toString()
                                  : QString();
    // Every holding of the account goes, and with them every record the account has.
    QStringList records;
    const int accountField = m_holdings->fieldIndex(u"AccountNo");
    // Each distinct account among the shown rows adds one key, so each is counted and removed
    // once.
    for (int row = 0; row < m_holdings->rowsShown(); ++row) {
        const QString account = accountFilter(m_holdings->valueAt(row, accountField).toString());
        if (!records.contains(account))
            records << account;
    }
    if (!m_hooks.confirm(QStringLiteral("Do You want to Delete All Stocks from: ") + first
                         + QStringLiteral(" in the Account ?") + recordsGoingWith(records, true)))
        return;
    // first() and removeShown() clear every shown row; a single write then stores the result.
    m_holdings->first();
    m_holdings->removeShown();
    m_holdings->write();
    removeRecords(records);
}

int QuotesTab::holdingCount(const QString &account, const QString &symbol) const
{
    const int accountField = m_holdings->fieldIndex(u"AccountNo");
    const int symbolField = m_holdings->fieldIndex(u"Symbol");
    int holdings = 0;
    for (int row = 0; row < m_holdings->rowsShown(); ++row) {
        // The bool adds 0 or 1 for each row.
        holdings += m_holdings->valueAt(row, accountField).toString() == account
                    && m_holdings->valueAt(row, symbolField).toString() == symbol;
    }
    return holdings;
}

QString QuotesTab::recordsGoingWith(const QStringList &keys, bool several)
{
    // Transaction and history rows matching any key are counted in the table files; when there are
    // none, no sentence is added.
    const int transactions
            = RowsByKey(transactionFields(), m_hooks.paths().tablePath(TableFileName::Purchases)).count(keys);
    const int history
            = RowsByKey(historyFields(), m_hooks.paths().tablePath(TableFileName::History)).count(keys);
    if (transactions == 0 && history == 0)
        return {};
    // For example, with 1 transaction, 3 history records and several false, the result is " Its 1
    // transaction and 3 history records will be deleted with it."
    const QString records
            = tr("%1 and %2")
                      .arg(transactions == 1 ? tr("1 transaction") : tr("%1 transactions").arg(transactions),
                           history == 1 ? tr("1 history record") : tr("%1 history records").arg(history));
    // The leading space joins the sentence onto the end of the question.
    return QLatin1Char(' ')
           + (several ? tr("Their %1 will be deleted with them.") : tr("Its %1 will be deleted with it."))
                     .arg(records);
}

void QuotesTab::removeRecords(const QStringList &keys)
{
    // A write that fails is told where every failed write is.
    RowsByKey(transactionFields(), m_hooks.paths().tablePath(TableFileName::Purchases)).remove(keys);
    // History rows are removed after transactions, whether or not the transaction removal
    // succeeded.
    RowsByKey(historyFields(), m_hooks.paths().tablePath(TableFileName::History)).remove(keys);
}
