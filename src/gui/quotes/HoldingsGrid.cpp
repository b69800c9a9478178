// The holdings grid of the Quotes tab: hooks of the holdings table, adding, editing, moving,
// sorting and deleting holdings.
#include "core/data/Layouts.h"
#include "core/data/RowsByKey.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/quotes/HoldingFigures.h"
#include "gui/accounts/AccountsPane.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/binding/FieldBinder.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/GridColumns.h"
#include "gui/seams/MessageBox.h"

#include <QDateTime>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

void TTillwick1::ClientDataSet1NewRecord()
{
    TableStore &s = *m_stores->holdings();
    s.setValue(QStringLiteral("FrstAccountNo"), m_accountsPane->firstAccount());
    s.setValue(QStringLiteral("AccountNo"), currentAccount());
    s.setValue(QStringLiteral("Symbol"), QString(QLatin1String("")));
    s.setValue(QStringLiteral("Name"), QString(QLatin1String("")));
    for (const char *field : {"Quantity", "Price", "Extension", "AveCost", "Difference", "PercentDiff"})
        s.setValue(QLatin1String(field), 0.0);
    s.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
    ADD_FLG = true;
}

void TTillwick1::ClientDataSet1BeforePost()
{
    TableStore &s = *m_stores->holdings();
    for (const char *field : {"Quantity", "Price", "Extension"}) {
        if (s.value(QLatin1String(field)).isNull())
            s.setValue(QLatin1String(field), 0.0);
    }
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

void TTillwick1::StringGrid1Click()
{
    statusFollowsHolding(*m_stores->holdings());
    if (!FIRSTTIME_FLG && TQuoteBtn->isEnabled() && !SKIP_FLG && StringGrid1->currentIndex().row() >= 0)
        FOCUSEDCONTROL = QStringLiteral("StringGrid1");
}

void TTillwick1::StringGrid1CellClick(int Column)
{
    if (Column == HoldingColumn::Price)
        WKTOTAL1 = numberAt(*m_stores->holdings(), StringGrid1->currentIndex().row(), u"Extension");
}

void TTillwick1::StringGrid1EditingDone(int ACol, int ARow)
{
    if (ACol == HoldingColumn::Quantity || ACol == HoldingColumn::Price) {
        const double quantity = numberAt(*m_stores->holdings(), ARow, u"Quantity");
        if (ACol == HoldingColumn::Price)
            WKTOTAL2 = quantity * numberAt(*m_stores->holdings(), ARow, u"Price");
        CalcAccountTotals(currentAccount());
        if (m_options->historyOnQuote())
            m_history->AddHistoryRecord();
    }
    SAVETOFILE_FLG = true;
}

void TTillwick1::StringGrid1DragDrop(QWidget *panel, const QPoint &at)
{
    const QPoint topLeft = StringGrid1->viewport()->mapTo(panel->parentWidget(), at);
    panel->move(topLeft);
}

void TTillwick1::TAddRowBtnClick()
{
    if (refusedDuringQuoteRun())
        return;
    if (m_purchases->isShown()) {
        m_purchases->startTransaction();
        return;
    }
    if (TabControl1->currentWidget() != TabItem1)
        return;
    // A tab change enables every button; a holding without an account would show nowhere.
    if (currentAccount().isEmpty()) {
        MessageBox::warning(
                this, tr("Tillwick"), tr("Add or choose an account first: a holding belongs to one."));
        return;
    }
    if (m_accountsPane->isUnsavedAccount(currentAccount())) {
        MessageBox::warning(this, tr("Tillwick"), tr("Save the account first, then add rows to it."));
        return;
    }
    if (!m_stores->holdings()->append()) {
        MessageBox::warning(this, tr("Tillwick"), m_stores->holdings()->lastError());
        return;
    }
    if (!MAC2_FLG) {
        Panel6->show();
        Panel6->raise();
        Panel6->setProperty("tag", 1);
        Edit8->setFocus();
    }
}

void TTillwick1::QuoteInputExitBtnClick()
{
    // What is typed in a box counts even if the box still has the focus.
    for (FieldBinder *binder : {m_edit8Binder, m_edit9Binder, m_edit10Binder})
        binder->commit();
    Panel6->hide();
    Panel6->setProperty("tag", 0);
    if (!m_stores->holdings()->isEditing())
        return;
    m_stores->holdings()->post();
    m_stores->holdings()->write();
    m_stores->holdingsView()->close();
    OpenDataFile();
}

void TTillwick1::TUpBtnClick()
{
    if (m_stores->holdings()->recNo() > 0)
        m_stores->holdings()->prior();
}

void TTillwick1::TDwnBtnClick()
{
    if (!m_stores->holdings()->eof())
        m_stores->holdings()->next();
}

void TTillwick1::sortHoldings(const QString &order)
{
    if (refusedDuringQuoteRun())
        return;
    m_stores->holdings()->close();
    m_stores->holdings()->setIndexFieldNames(order);
    m_stores->holdings()->open();
    SetupGrid1();
}

void TTillwick1::pmnuSymbolClick()
{
    sortHoldings(QStringLiteral("AccountNo;Symbol"));
}

void TTillwick1::pmnuSortNameClick()
{
    sortHoldings(QStringLiteral("AccountNo;Name"));
}

void TTillwick1::pmnuSortPriceClick()
{
    sortHoldings(QStringLiteral("AccountNo;Price"));
}

void TTillwick1::pmnuSortCostClick()
{
    sortHoldings(QStringLiteral("AccountNo;AveCost"));
}

void TTillwick1::pmnuSortAmtClick()
{
    sortHoldings(QStringLiteral("AccountNo;Extension"));
}

void TTillwick1::pmnuprchDateClick()
{
    sortHoldings(QStringLiteral("AccountNo;LastUpdated"));
}

void TTillwick1::TSortBtnClick()
{
    const QString order = m_stores->holdings()->indexFieldNames() == QLatin1String("AccountNo;Name")
                                  ? QStringLiteral("AccountNo;Symbol")
                                  : QStringLiteral("AccountNo;Name");
    m_stores->holdings()->setIndexFieldNames(order);
    m_stores->holdingsView()->setIndexFieldNames(order);
    SetupAllGrids();
}

void TTillwick1::TDelBtnClick()
{
    if (refusedDuringQuoteRun())
        return;
    if (m_purchases->isShown()) {
        m_purchases->deleteTransaction();
        return;
    }
    if (m_history->isShown()) {
        m_history->deleteHistory();
        return;
    }
    if (TabControl1->currentWidget() != TabItem1)
        return;
    if (m_stores->holdings()->recordCount() == 0) {
        m_accountsPane->pmnuDeleteClick();
        return;
    }
    const QVariant symbol = m_stores->holdings()->value(QStringLiteral("Symbol"));
    const QVariant name = m_stores->holdings()->value(QStringLiteral("Name"));
    const QString holding = symbol.isNull() || name.isNull()
                                    ? QString()
                                    : symbol.toString() + QStringLiteral(" - ") + name.toString();
    // Its transactions and history go with it, or a new holding of the symbol would take them in;
    // while another holding of the symbol stays in the account, they are that one's too.
    const QString account = m_stores->holdings()->value(QStringLiteral("AccountNo")).toString();
    QStringList records;
    if (holdingCount(account, symbol.toString()) == 1)
        records << holdingFilter(account, symbol.toString());
    if (!confirm(QStringLiteral("Do You want to Delete: ") + holding
                 + QStringLiteral(" from the Stock List ?") + recordsGoingWith(records, false)))
        return;
    m_stores->holdings()->remove();
    m_stores->holdings()->write();
    removeRecords(records);
}

void TTillwick1::pmnuDeleteAll1Click()
{
    if (refusedDuringQuoteRun())
        return;
    const QString first = m_stores->holdings()->recordCount() > 0
                                  ? m_stores->holdings()->value(QStringLiteral("FrstAccountNo")).toString()
                                  : QString();
    // Every holding of the account goes, and with them every record the account has.
    QStringList records;
    const int accountField = m_stores->holdings()->fieldIndex(u"AccountNo");
    for (int row = 0; row < m_stores->holdings()->rowsShown(); ++row) {
        const QString account = accountFilter(m_stores->holdings()->valueAt(row, accountField).toString());
        if (!records.contains(account))
            records << account;
    }
    if (!confirm(QStringLiteral("Do You want to Delete All Stocks from: ") + first
                 + QStringLiteral(" in the Account ?") + recordsGoingWith(records, true)))
        return;
    m_stores->holdings()->first();
    m_stores->holdings()->removeShown();
    m_stores->holdings()->write();
    removeRecords(records);
}

int TTillwick1::holdingCount(const QString &account, const QString &symbol) const
{
    const int accountField = m_stores->holdings()->fieldIndex(u"AccountNo");
    const int symbolField = m_stores->holdings()->fieldIndex(u"Symbol");
    int holdings = 0;
    for (int row = 0; row < m_stores->holdings()->rowsShown(); ++row) {
        holdings += m_stores->holdings()->valueAt(row, accountField).toString() == account
                    && m_stores->holdings()->valueAt(row, symbolField).toString() == symbol;
    }
    return holdings;
}

QString TTillwick1::recordsGoingWith(const QStringList &keys, bool several)
{
    const int transactions
            = RowsByKey(transactionFields(), paths().tablePath(TableFileName::Purchases)).count(keys);
    const int history = RowsByKey(historyFields(), paths().tablePath(TableFileName::History)).count(keys);
    if (transactions == 0 && history == 0)
        return {};
    const QString records
            = tr("%1 and %2")
                      .arg(transactions == 1 ? tr("1 transaction") : tr("%1 transactions").arg(transactions),
                           history == 1 ? tr("1 history record") : tr("%1 history records").arg(history));
    return QLatin1Char(' ')
           + (several ? tr("Their %1 will be deleted with them.") : tr("Its %1 will be deleted with it."))
                     .arg(records);
}

void TTillwick1::removeRecords(const QStringList &keys)
{
    // A write that fails is told where every failed write is.
    RowsByKey(transactionFields(), paths().tablePath(TableFileName::Purchases)).remove(keys);
    RowsByKey(historyFields(), paths().tablePath(TableFileName::History)).remove(keys);
}
