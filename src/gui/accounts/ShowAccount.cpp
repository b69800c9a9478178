// The window follows the account tree: the account it shows, merges and new holding lines.
#include "core/data/AccountLine.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/accounts/AccountsPane.h"
#include "gui/accounts/MergeAcc.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/QuotesTab.h"

#include <QPushButton>
#include <QScopedValueRollback>

// The pane reaches the main window in two ways: through hooks for opening files, asking for
// confirmation and deciding whether an account may be chosen, and through signals that the methods
// below handle.
void TTillwick1::createAccountsPane()
{
    AccountsPane::Hooks hooks;
    hooks.openAccounts = [this] {
        return OpenAccountsFile();
    };
    hooks.confirm = [this](const QString &text) {
        return confirm(text);
    };
    // A disabled Quote button means a run is busy with the holdings shown; an account without
    // holdings (buttons disabled since start-up) can always be left.
    hooks.mayChooseAccount = [this] {
        return TQuoteBtn->isEnabled() || m_stores->holdings()->recordCount() == 0;
    };
    m_accountsPane = new AccountsPane(*m_stores, this, std::move(hooks));
    connect(m_accountsPane, &AccountsPane::treeClicked, this, &TTillwick1::accountTreeClicked);
    connect(m_accountsPane, &AccountsPane::accountLeaving, this, &TTillwick1::leaveAccount);
    connect(m_accountsPane, &AccountsPane::accountChosen, this, &TTillwick1::showAccount);
    // With an account saved, holdings can be added to it.
    connect(m_accountsPane, &AccountsPane::accountSaved, this, &TTillwick1::EnableRowButtons);
    // The listed account names always go to the options tab, but the quotes tab takes the grand
    // total only on a first run.
    connect(m_accountsPane,
            &AccountsPane::accountsListed,
            this,
            [this](const QStringList &names, double total) {
                m_options->setStartAccounts(names);
                if (FIRSTTIME_FLG)
                    m_quotes->setStartTotal(total);
            });
}

QString TTillwick1::currentAccount() const
{
    return m_accountsPane->currentAccount();
}

// The quotes grid is rebuilt only when the pane reports that holding lines were added.
void TTillwick1::AddHoldingLines()
{
    if (m_accountsPane->AddHoldingLines())
        m_quotes->SetupGrid1();
}

// The holdings table is opened on the first click if it is still closed, so the tree and totals
// have rows to read.
void TTillwick1::accountTreeClicked()
{
    if (!m_stores->holdings()->isOpen())
        OpenDataFile();
    FOCUSEDCONTROL = QStringLiteral("TreeView1");
    m_quotes->resetTotals();
}

// Totals of the account being left are worked out from the first holdings row, so the cursor moves
// there before the calculation.
void TTillwick1::leaveAccount(const QString &account)
{
    clearStatusNotes();
    m_stores->holdings()->first();
    m_quotes->CalcAccountTotals(account);
}

// Both holdings stores are filtered to the account before the purchases and history grids are
// clicked, so those grids follow the chosen account's holdings.
void TTillwick1::showAccount(const QString &account, const QString &text)
{
    m_graphs->followAccount(account);
    setWindowTitle(QStringLiteral("Tillwick - ") + text);
    m_stores->holdings()->setFilter(accountFilter(account));
    m_stores->holdingsView()->setFilter(accountFilter(account));
    m_purchases->StringGrid4Click();
    m_history->StringGrid5Click();
    // With an account chosen, holdings can be added, and Delete removes an empty account.
    EnableRowButtons();

    // The same cursor rule as leaveAccount applies: start from the first row, calculate, then take
    // the account total.
    m_stores->holdings()->first();
    m_quotes->CalcAccountTotals(account);
    m_quotes->takeAccountTotal();
}

// Shown without blocking the main window; raise brings it to the front if it is already open.
void TTillwick1::TMergeBtnClick()
{
    MergeAcc1->show();
    MergeAcc1->raise();
}

void TTillwick1::showAccountsAfterMerge()
{
    // The account is read before anything is closed, because the tree is rebuilt below and the
    // choice has to be restored by name.
    const QString current = currentAccount();
    for (TableStore *store :
         {m_stores->holdings(), m_stores->holdingsView(), m_stores->transactions(), m_stores->history()})
        store->close();
    OpenDataFile();
    OpenDataFile2();
    OpenDataFile3();
    // Show the current account again, its copied holdings hanging in the tree.
    m_accountsPane->BuildAccountTree();
    // The filter is cleared so that AddHoldingLines sees holdings of every account and hangs them
    // all in the tree.
    m_stores->holdings()->setFilter(QString());
    AddHoldingLines();
    m_accountsPane->setCurrentAccount(current);
    const int line = m_accountsPane->FindAccountLine(current);
    // A negative line means the account is not found in the rebuilt tree, and then nothing is
    // selected.
    if (line >= 0)
        m_accountsPane->selectAccountLine(line);
}

void TTillwick1::refreshHoldingLine(const TableStore &store, int row)
{
    // The row's account number and symbol pick out the tree line, and holdingLineText supplies its
    // new text.
    m_accountsPane->setHoldingLineText(
            store.valueAt(row, store.fieldIndex(QStringLiteral("AccountNo"))).toString(),
            store.valueAt(row, store.fieldIndex(QStringLiteral("Symbol"))).toString(),
            holdingLineText(store, row));
}

bool TTillwick1::recalculateShownHoldingQuietly()
{
    // SKIP_FLG stays true only while CalcAveCost runs; the rollback restores its earlier value on
    // return.
    const QScopedValueRollback quiet(SKIP_FLG, true);
    return m_purchases->CalcAveCost();
}
