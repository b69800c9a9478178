// The holdings grid of the Quotes tab: hooks of the holdings table, adding, editing, moving,
// sorting and deleting holdings.
#include "core/data/Layouts.h"
#include "core/data/RowsByKey.h"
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
    TableStore &s = *ClientDataSet1;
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
    TableStore &s = *ClientDataSet1;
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
    statusFollowsHolding(*ClientDataSet1);
    if (!FIRSTTIME_FLG && TQuoteBtn->isEnabled() && !SKIP_FLG && StringGrid1->currentIndex().row() >= 0)
        FOCUSEDCONTROL = QStringLiteral("StringGrid1");
}

void TTillwick1::StringGrid1CellClick(int Column)
{
    if (Column == HoldingColumn::Price)
        WKTOTAL1 = numberAt(*ClientDataSet1, StringGrid1->currentIndex().row(), u"Extension");
}

void TTillwick1::StringGrid1EditingDone(int ACol, int ARow)
{
    if (ACol == HoldingColumn::Quantity || ACol == HoldingColumn::Price) {
        const double quantity = numberAt(*ClientDataSet1, ARow, u"Quantity");
        if (ACol == HoldingColumn::Price)
            WKTOTAL2 = quantity * numberAt(*ClientDataSet1, ARow, u"Price");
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
    if (!ClientDataSet1->append()) {
        MessageBox::warning(this, tr("Tillwick"), ClientDataSet1->lastError());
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
    if (!ClientDataSet1->isEditing())
        return;
    ClientDataSet1->post();
    ClientDataSet1->write();
    ClientDataSet6->close();
    OpenDataFile();
}

void TTillwick1::TUpBtnClick()
{
    if (ClientDataSet1->recNo() > 0)
        ClientDataSet1->prior();
}

void TTillwick1::TDwnBtnClick()
{
    if (!ClientDataSet1->eof())
        ClientDataSet1->next();
}

void TTillwick1::sortHoldings(const QString &order)
{
    if (refusedDuringQuoteRun())
        return;
    ClientDataSet1->close();
    ClientDataSet1->setIndexFieldNames(order);
    ClientDataSet1->open();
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
    const QString order = ClientDataSet1->indexFieldNames() == QLatin1String("AccountNo;Name")
                                  ? QStringLiteral("AccountNo;Symbol")
                                  : QStringLiteral("AccountNo;Name");
    ClientDataSet1->setIndexFieldNames(order);
    ClientDataSet6->setIndexFieldNames(order);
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
    if (ClientDataSet1->recordCount() == 0) {
        m_accountsPane->pmnuDeleteClick();
        return;
    }
    const QVariant symbol = ClientDataSet1->value(QStringLiteral("Symbol"));
    const QVariant name = ClientDataSet1->value(QStringLiteral("Name"));
    const QString holding = symbol.isNull() || name.isNull()
                                    ? QString()
                                    : symbol.toString() + QStringLiteral(" - ") + name.toString();
    // Its transactions and history go with it, or a new holding of the symbol would take them in;
    // while another holding of the symbol stays in the account, they are that one's too.
    const QString account = ClientDataSet1->value(QStringLiteral("AccountNo")).toString();
    QStringList records;
    if (holdingCount(account, symbol.toString()) == 1)
        records << holdingFilter(account, symbol.toString());
    if (!confirm(QStringLiteral("Do You want to Delete: ") + holding
                 + QStringLiteral(" from the Stock List ?") + recordsGoingWith(records, false)))
        return;
    ClientDataSet1->remove();
    ClientDataSet1->write();
    removeRecords(records);
}

void TTillwick1::pmnuDeleteAll1Click()
{
    if (refusedDuringQuoteRun())
        return;
    const QString first = ClientDataSet1->recordCount() > 0
                                  ? ClientDataSet1->value(QStringLiteral("FrstAccountNo")).toString()
                                  : QString();
    // Every holding of the account goes, and with them every record the account has.
    QStringList records;
    const int accountField = ClientDataSet1->fieldIndex(u"AccountNo");
    for (int row = 0; row < ClientDataSet1->rowsShown(); ++row) {
        const QString account = accountFilter(ClientDataSet1->valueAt(row, accountField).toString());
        if (!records.contains(account))
            records << account;
    }
    if (!confirm(QStringLiteral("Do You want to Delete All Stocks from: ") + first
                 + QStringLiteral(" in the Account ?") + recordsGoingWith(records, true)))
        return;
    ClientDataSet1->first();
    ClientDataSet1->removeShown();
    ClientDataSet1->write();
    removeRecords(records);
}

int TTillwick1::holdingCount(const QString &account, const QString &symbol) const
{
    const int accountField = ClientDataSet1->fieldIndex(u"AccountNo");
    const int symbolField = ClientDataSet1->fieldIndex(u"Symbol");
    int holdings = 0;
    for (int row = 0; row < ClientDataSet1->rowsShown(); ++row) {
        holdings += ClientDataSet1->valueAt(row, accountField).toString() == account
                    && ClientDataSet1->valueAt(row, symbolField).toString() == symbol;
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
