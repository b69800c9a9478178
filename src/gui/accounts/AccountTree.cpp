// The account tree: account lines, holding lines, choosing, adding, editing and deleting accounts.
#include "core/data/AccountLine.h"
#include "core/data/DateText.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/accounts/MergeAcc.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/seams/MessageBox.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>

namespace {
// The line a new account gets until it is saved; its key is its text.
const QString kNewAccountLine = QStringLiteral("New Account");

// Stores the key in column 0 under kTreeLineKeyRole, so lines are found by account number or
// symbol and not by the text shown. The item is returned so calls can be chained.
QTreeWidgetItem *keyedLine(QTreeWidgetItem *item, const QString &key)
{
    item->setData(0, kTreeLineKeyRole, key);
    return item;
}

QString lineKey(const QTreeWidgetItem *item)
{
    return item->data(0, kTreeLineKeyRole).toString();
}
} // namespace

// Rebuilds the top-level lines from the accounts file, one per account keyed by AccountNo, and
// fills the start-account list with the names in the same order. An empty file opens the panel for
// a new account instead. Otherwise the first record sets CURRENT_ACCOUNT and FIRST_ACCOUNT.
// WKACCNTOT is summed only on the first run. Holding lines are not added here.
void TTillwick1::BuildAccountTree()
{
    if (FIRSTTIME_FLG)
        WKACCNTOT = 0;
    TreeView1->clear();
    OpenAccountsFile();
    ClientDataSet4->first();
    if (ClientDataSet4->recordCount() == 0) {
        StartNewAccount();
    } else {
        CURRENT_ACCOUNT = ClientDataSet4->value(QStringLiteral("AccountNo")).toString();
        FIRST_ACCOUNT = ClientDataSet4->value(QStringLiteral("FrstAccountNo")).toString();
    }
    CMBSTRTACCNT->clear();
    for (ClientDataSet4->first(); !ClientDataSet4->eof(); ClientDataSet4->next()) {
        keyedLine(new QTreeWidgetItem(TreeView1, {accountLineText(*ClientDataSet4)}),
                  ClientDataSet4->value(QStringLiteral("AccountNo")).toString());
        CMBSTRTACCNT->addItem(ClientDataSet4->value(QStringLiteral("AccountName")).toString());
        if (FIRSTTIME_FLG)
            WKACCNTOT += ClientDataSet4->value(QStringLiteral("Total")).toDouble();
    }
    CMBSTRTACCNT->setCurrentIndex(-1); // the list starts with no entry chosen
    ClientDataSet4->first();
    ClientDataSet4->close();
}

void TTillwick1::AddHoldingLines()
{
    if (ClientDataSet1->recordCount() == 0)
        return;
    // The grid is set up only when there are holdings to show.
    addEveryHoldingLine();
    SetupGrid1();
}

void TTillwick1::addEveryHoldingLine()
{
    // AddHoldingLine finds its parent through CURRENT_ACCOUNT, so each record's account is taken
    // before its line is added. The last call leaves the globals on the first holding's account.
    const auto takeAccount = [this] {
        FIRST_ACCOUNT = ClientDataSet1->value(QStringLiteral("FrstAccountNo")).toString();
        CURRENT_ACCOUNT = ClientDataSet1->value(QStringLiteral("AccountNo")).toString();
    };
    for (ClientDataSet1->first(); !ClientDataSet1->eof(); ClientDataSet1->next()) {
        takeAccount();
        AddHoldingLine();
    }
    ClientDataSet1->first();
    takeAccount();
}

void TTillwick1::AddHoldingLine()
{
    const int at = FindAccountLine(CURRENT_ACCOUNT);
    if (at < 0)
        return;
    // The holding line hangs under its account and is keyed by Symbol; a holding whose account has
    // no line is skipped.
    auto *line
            = keyedLine(new QTreeWidgetItem(TreeView1->topLevelItem(at), {holdingLineText(*ClientDataSet1)}),
                        ClientDataSet1->value(QStringLiteral("Symbol")).toString());
    const QVariant difference = ClientDataSet1->value(QStringLiteral("Difference"));
    // A null Difference leaves the line without an icon. Zero or more gets Image1 and a negative
    // value gets Image2.
    if (!difference.isNull())
        line->setIcon(0, QIcon(difference.toDouble() >= 0 ? Image1 : Image2));
}

void TTillwick1::refreshHoldingLine(const TableStore &store, int row)
{
    const int at
            = FindAccountLine(store.valueAt(row, store.fieldIndex(QStringLiteral("AccountNo"))).toString());
    if (at < 0)
        return;
    const QString symbol = store.valueAt(row, store.fieldIndex(QStringLiteral("Symbol"))).toString();
    QTreeWidgetItem *account = TreeView1->topLevelItem(at);
    // Only the text of the matching line is replaced; its icon is left as it was.
    for (int i = 0; i < account->childCount(); ++i) {
        if (lineKey(account->child(i)) == symbol) {
            account->child(i)->setText(0, holdingLineText(store, row));
            return;
        }
    }
}

int TTillwick1::FindAccountLine(const QString &number) const
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        // Compares keys, so the unsaved placeholder is found by kNewAccountLine, which is its key.
        if (lineKey(TreeView1->topLevelItem(i)) == number)
            return i;
    }
    return -1;
}

bool TTillwick1::isUnsavedAccount(const QString &number) const
{
    const int line = FindAccountLine(number);
    return line >= 0 && TreeView1->topLevelItem(line)->text(0) == kNewAccountLine;
}

int TTillwick1::SelectedAccountLine() const
{
    // Only top-level lines are checked, so a selected holding line gives -1.
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        if (TreeView1->topLevelItem(i)->isSelected())
            return i;
    }
    return -1;
}

void TTillwick1::StartNewAccount()
{
    // With no edited account, saving a number that already exists is treated as touching another
    // account and asks first.
    m_editedAccount.clear();
    Panel1->show();
    Panel1->raise();
    keyedLine(new QTreeWidgetItem(TreeView1, {kNewAccountLine}), kNewAccountLine);
    Edit1->setFocus();
}

void TTillwick1::TreeView1Click()
{
    // A disabled Quote button means a run is busy with the holdings shown; an account without
    // holdings (buttons disabled since start-up) can always be left.
    if (TreeView1->topLevelItemCount() == 0 || (!TQuoteBtn->isEnabled() && ClientDataSet1->recordCount() > 0))
        return;
    if (!ClientDataSet1->isOpen())
        OpenDataFile();
    FOCUSEDCONTROL = QStringLiteral("TreeView1");
    WKTOTAL1 = WKTOTAL2 = 0;
    const int selected = SelectedAccountLine();
    if (selected < 0)
        return;
    clearStatusNotes();
    // This total is computed while CURRENT_ACCOUNT still names the account shown before the click.
    ClientDataSet1->first();
    CalcAccountTotals(CURRENT_ACCOUNT);
    // Only account lines count as selected here, so a click on a holding line has stopped above.
    const QTreeWidgetItem *line = TreeView1->topLevelItem(selected);
    const QString text = line->text(0);
    CURRENT_ACCOUNT = lineKey(line);
    m_graphs->followAccount(CURRENT_ACCOUNT);
    OpenAccountsFile();
    // If the number is not in the file, FIRST_ACCOUNT keeps its previous value.
    if (ClientDataSet4->locate(QStringLiteral("AccountNo"), CURRENT_ACCOUNT))
        FIRST_ACCOUNT = ClientDataSet4->value(QStringLiteral("FrstAccountNo")).toString();
    ClientDataSet4->close();
    setWindowTitle(QStringLiteral("Tillwick - ") + text);
    ClientDataSet1->setFilter(accountFilter(CURRENT_ACCOUNT));
    ClientDataSet6->setFilter(accountFilter(CURRENT_ACCOUNT));
    m_purchases->StringGrid4Click();
    m_history->StringGrid5Click();
    // With an account chosen, holdings can be added, and Delete removes an empty account.
    EnableRowButtons();

    ClientDataSet1->first();
    CalcAccountTotals(CURRENT_ACCOUNT);
    // WKTOTAL1 and WKTOTAL2 take WKTOTAL3 as it stands after the totals of the new account.
    WKTOTAL1 = WKTOTAL2 = WKTOTAL3;
}

void TTillwick1::TNewBtnClick()
{
    StartNewAccount();
}

void TTillwick1::pmnuEditClick()
{
    const int selected = SelectedAccountLine();
    if (TreeView1->topLevelItemCount() == 0 || selected < 0)
        return;
    const QTreeWidgetItem *line = TreeView1->topLevelItem(selected);
    const AccountLineParts parts = splitAccountLine(line->text(0));
    // The panel is filled only from a line text that splits into parts. Otherwise the edit fields
    // and m_editedAccount keep what they held.
    if (parts.hasNumber) {
        m_editedAccount = lineKey(line);
        Edit1->setText(parts.number);
        if (parts.hasNameAndDescription) {
            Edit2->setText(parts.name);
            Edit3->setText(parts.description);
        }
    }
    Panel1->show();
    Panel1->raise();
}

void TTillwick1::PSaveBtnClick()
{
    const QString number = Edit1->text();
    // Without a number the account could never be told apart, found or chosen again.
    if (number.trimmed().isEmpty()) {
        MessageBox::warning(this,
                            tr("Tillwick"),
                            tr("Enter an Account Number before saving the account; it cannot be empty."));
        Edit1->setFocus();
        return;
    }
    OpenAccountsFile();
    const bool exists = ClientDataSet4->locate(QStringLiteral("AccountNo"), number);
    // One account per number: a number another account has would overwrite that account.
    if (exists && number != m_editedAccount
        && MessageBox::warning(
                   this,
                   tr("Tillwick"),
                   QStringLiteral("Account %1 - %2 already exists. Replace its name and description?")
                           .arg(number, ClientDataSet4->value(QStringLiteral("AccountName")).toString()),
                   QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) // Enter keeps the other account as it is
                   != QMessageBox::Yes) {
        ClientDataSet4->close();
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    if (exists) {
        // An account keeps its creation date and totals; only what the panel shows changes.
        ClientDataSet4->edit();
    } else {
        ClientDataSet4->append();
        ClientDataSet4->setValue(QStringLiteral("FrstAccountNo"), number);
        ClientDataSet4->setValue(QStringLiteral("AccountNo"), number);
        ClientDataSet4->setValue(QStringLiteral("Total"), 0.0);
        ClientDataSet4->setValue(QStringLiteral("NetAmt"), 0.0);
        ClientDataSet4->setValue(QStringLiteral("DateCreated"), regionalDateText(now));
    }
    ClientDataSet4->setValue(QStringLiteral("AccountName"), Edit2->text());
    ClientDataSet4->setValue(QStringLiteral("AccountDesc"), Edit3->text());
    ClientDataSet4->setValue(QStringLiteral("LastUpdated"), now);
    ClientDataSet4->post();
    m_editedAccount = number;
    const QString text = accountLineText(*ClientDataSet4);

    // An account already in the tree only gets new text. Otherwise the placeholder line takes the
    // number as its key and is selected, so the click below shows it.
    int line = FindAccountLine(number);
    if (line >= 0) {
        TreeView1->topLevelItem(line)->setText(0, text);
    } else {
        line = FindAccountLine(kNewAccountLine);
        if (line >= 0) {
            QTreeWidgetItem *item = keyedLine(TreeView1->topLevelItem(line), number);
            item->setText(0, text);
            TreeView1->clearSelection();
            item->setSelected(true);
            TreeView1->setCurrentItem(item);
        }
    }
    // The first account saved becomes current, and also first if there was none.
    if (CURRENT_ACCOUNT.isEmpty()) {
        CURRENT_ACCOUNT = number;
        if (FIRST_ACCOUNT.isEmpty())
            FIRST_ACCOUNT = number;
    }
    ClientDataSet4->close();
    EnableRowButtons();
    // Runs the click handler to show the saved account with its filters and totals.
    TreeView1Click();
}

void TTillwick1::PCloseBtnClick()
{
    Panel1->hide();
}

void TTillwick1::pmnuDeleteClick()
{
    // ClientDataSet1 is filtered to the current account, so any holding of it blocks the deletion.
    if (ClientDataSet1->recordCount() > 0) {
        confirm(QStringLiteral("You cannot Delete an Account with Summary Records."));
        return;
    }
    if (!confirm(QStringLiteral("Do You want to Delete: ") + CURRENT_ACCOUNT + QStringLiteral(" ? ")))
        return;
    OpenAccountsFile();
    if (ClientDataSet4->locate(QStringLiteral("AccountNo"), CURRENT_ACCOUNT))
        ClientDataSet4->remove();
    ClientDataSet4->close();
    BuildAccountTree();
    // The filter is dropped so every holding is hung under its account again. CURRENT_ACCOUNT is
    // whatever addEveryHoldingLine left, and that is the filter set afterwards.
    ClientDataSet1->setFilter(QString());
    addEveryHoldingLine();
    ClientDataSet1->setFilter(accountFilter(CURRENT_ACCOUNT));
}

void TTillwick1::pmnuExpandClick()
{
    TreeView1->expandAll();
}

void TTillwick1::pmnuCollapseClick()
{
    TreeView1->collapseAll();
}

void TTillwick1::ClientDataSet1AfterPost()
{
    // Only a newly added holding gets a line, and the flag is cleared after every post.
    if (ADD_FLG)
        AddHoldingLine();
    ADD_FLG = false;
}

void TTillwick1::TMergeBtnClick()
{
    MergeAcc1->show();
    MergeAcc1->raise();
}

void TTillwick1::selectAccountLine(int line)
{
    QTreeWidgetItem *item = TreeView1->topLevelItem(line);
    // A line number out of range gives no item and does nothing.
    if (!item)
        return;
    TreeView1->clearSelection();
    item->setSelected(true);
    TreeView1->setCurrentItem(item);
    TreeView1Click();
}

void TTillwick1::showAccountsAfterMerge()
{
    // BuildAccountTree and AddHoldingLines overwrite CURRENT_ACCOUNT, so it is saved here and
    // restored afterwards.
    const QString current = CURRENT_ACCOUNT;
    // The stores are closed and opened again so they read the merged data.
    for (TableStore *store : {ClientDataSet1, ClientDataSet6, ClientDataSet2, ClientDataSet3})
        store->close();
    OpenDataFile();
    OpenDataFile2();
    OpenDataFile3();
    // Show the current account again, its copied holdings hanging in the tree.
    BuildAccountTree();
    ClientDataSet1->setFilter(QString());
    AddHoldingLines();
    CURRENT_ACCOUNT = current;
    const int line = FindAccountLine(current);
    if (line >= 0)
        selectAccountLine(line);
}

bool TTillwick1::recalculateShownHoldingQuietly()
{
    // SKIP_FLG is true only for the call and gets its old value back on return.
    const QScopedValueRollback quiet(SKIP_FLG, true);
    return m_purchases->CalcAveCost();
}
