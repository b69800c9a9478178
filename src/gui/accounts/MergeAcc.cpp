/*
 * Copies one account's holdings, transactions and history rows into another account, chosen from
 * two lists that are refilled each time the dialog is shown. OK runs CopyAccount inside a
 * PostWriter batch: it first finds the target account and keeps its numbers in WKFRST_ACCOUNT and
 * WKACCOUNTNO, then copies the holdings, joining any that share a symbol, then the transactions,
 * then the history rows. The holding step records each join in m_joins. The transaction step reads
 * m_joins to add opening purchases and fills m_tradedJoins, which recalculateJoined reads last, so
 * these steps must run in this order. Every copied row takes the target's account numbers and
 * keeps its own fields from kFirstCopiedField on.
 */
#include "gui/accounts/MergeAcc.h"

#include "core/data/DataFiles.h"
#include "core/data/DateText.h"
#include "core/data/Layouts.h"
#include "core/data/PostWriter.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "core/quotes/HoldingFigures.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/app/Windows.h"
#include "gui/help/HelpWin.h"
#include "gui/seams/MessageBox.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Fields from this position on are the row's own; those before are its ID and its account.
constexpr int kFirstCopiedField = 3;
} // namespace

// ClientDataSet1 and ClientDataSet2 are created here with filtering off and are opened on their
// files only while a merge runs, so each shows the rows of every account.
TMergeAcc1::TMergeAcc1(
        QWidget *parent, Stores &stores, PostWriter *writer, const DataPaths &paths, Hooks hooks)
    : QDialog(parent)
    , m_stores(stores)
    , m_writer(writer)
    , m_paths(paths)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("MergeAcc1"));
    setWindowTitle(QStringLiteral("Merge Accounts"));
    resize(453, 236);
    setWindowFlag(Qt::Tool);

    Label4 = named(
            new QLabel(QStringLiteral("Select Account on left to copy into Account selected on the right."),
                       this),
            "Label4");
    Label4->setWordWrap(true);
    Label1 = named(new QLabel(QStringLiteral("Copy Account From"), this), "Label1");
    Label2 = named(new QLabel(QStringLiteral("Copy Account To"), this), "Label2");
    CMBFRACC = named(new QComboBox(this), "CMBFRACC");
    CMBTOACC = named(new QComboBox(this), "CMBTOACC");
    for (QComboBox *list : {CMBFRACC, CMBTOACC})
        list->setMinimumWidth(150);
    CMBFRACC->setAccessibleName(Label1->text());
    CMBTOACC->setAccessibleName(Label2->text());
    Label1->setBuddy(CMBFRACC);
    Label2->setBuddy(CMBTOACC);
    Label3 = named(new QLabel(this), "Label3");
    Label3->setWordWrap(true);
    Label3->hide();
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CloseBtn = named(new QPushButton(QStringLiteral("Close"), this), "CloseBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label4);
    auto *lists = new QGridLayout;
    lists->addWidget(Label1, 0, 0);
    lists->addWidget(Label2, 0, 1);
    lists->addWidget(CMBFRACC, 1, 0);
    lists->addWidget(CMBTOACC, 1, 1);
    layout->addLayout(lists);
    layout->addWidget(Label3);
    layout->addStretch();
    layout->addLayout(rightAlignedRow({OKBtn, CloseBtn, HelpBtn}));

    ClientDataSet1 = new TableStore(transactionFields(), this);
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    ClientDataSet1->setFiltered(false);
    ClientDataSet2 = new TableStore(historyFields(), this);
    ClientDataSet2->setObjectName(QStringLiteral("ClientDataSet2"));
    ClientDataSet2->setFiltered(false);

    // The source list reacts only to a user's pick (activated), while the target list reacts to
    // any index change; FillAccountLists blocks both while it refills them.
    connect(CMBFRACC, &QComboBox::activated, this, &TMergeAcc1::CMBFRACCClick);
    connect(CMBTOACC, &QComboBox::currentIndexChanged, this, &TMergeAcc1::CMBTOACCChange);
    connect(OKBtn, &QPushButton::clicked, this, &TMergeAcc1::OKBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TMergeAcc1::CloseBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TMergeAcc1::HelpBtnClick);
}

// Filling the lists on every show picks up accounts added or renamed since the dialog was last
// open.
void TMergeAcc1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TMergeAcc1::FormShow()
{
    FillAccountLists();
}

// Both lists get the same entries in the order of the accounts table. Index -1 leaves nothing
// chosen, so OKBtnClick and CMBTOACCChange do nothing until the user picks both an account to copy
// from and one to copy into.
void TMergeAcc1::FillAccountLists()
{
    const QSignalBlocker blockFrom(CMBFRACC);
    const QSignalBlocker blockTo(CMBTOACC);
    CMBFRACC->clear();
    CMBTOACC->clear();
    TableStore &accounts = *m_stores.accounts();
    m_hooks.openAccounts();
    for (accounts.first(); !accounts.eof(); accounts.next()) {
        const QString number = accounts.value(QStringLiteral("AccountNo")).toString();
        const QString entry
                = number + QStringLiteral(" - ") + accounts.value(QStringLiteral("AccountName")).toString();
        // The number rides along with its entry: it may hold a "-" itself.
        CMBFRACC->addItem(entry, number);
        CMBTOACC->addItem(entry, number);
    }
    accounts.close();
    CMBFRACC->setCurrentIndex(-1);
    CMBTOACC->setCurrentIndex(-1);
    Label3->hide();
}

// A new source makes the shown summary stale; it comes back only when the target list changes
// again.
void TMergeAcc1::CMBFRACCClick()
{
    Label3->hide();
}

// Shows the summary only when both lists have a choice; for example, "You are Copying Account: 12
// - Old into Account: 34 - New".
void TMergeAcc1::CMBTOACCChange()
{
    if (CMBTOACC->count() == 0 || CMBFRACC->currentIndex() < 0 || CMBTOACC->currentIndex() < 0)
        return;
    Label3->setText(QStringLiteral("You are Copying Account: ") + CMBFRACC->currentText()
                    + QStringLiteral(" into Account: ") + CMBTOACC->currentText());
    Label3->show();
}

// The accounts are passed as item data, the bare numbers, not the entry text. The batch is held
// for the whole copy, and showMerged runs only when every step succeeded.
void TMergeAcc1::OKBtnClick()
{
    if (CMBFRACC->count() == 0 || CMBFRACC->currentIndex() < 0 || CMBTOACC->currentIndex() < 0)
        return;
    const PostWriter::Batch batch(m_writer);
    if (!CopyAccount(CMBFRACC->currentData().toString(), CMBTOACC->currentData().toString()))
        return;
    m_hooks.showMerged();
}

namespace {
// The own fields of every row the store shows, taken before any copy joins them.
std::vector<QVariantList> ownFieldsOfShownRows(const TableStore &source)
{
    const int fields = source.fieldCount();
    std::vector<QVariantList> rows(source.rowsShown());
    for (int row = 0; row < source.rowsShown(); ++row) {
        for (int field = kFirstCopiedField; field < fields; ++field)
            rows[row] << source.valueAt(row, field);
    }
    return rows;
}

// Maps a field name to its place in a snapshot, for example fieldIndex 5 gives values[2]. The
// store passed must lay out its fields in the same order as the store the values came from.
QVariant ownField(const TableStore &store, const QVariantList &values, QStringView field)
{
    return values.at(store.fieldIndex(field) - kFirstCopiedField);
}

// Returns the first shown row with that symbol, or -1 when there is none; it scans only rows the
// current filter lets through.
int rowOfSymbol(const TableStore &store, const QString &symbol)
{
    const int symbolField = store.fieldIndex(u"Symbol");
    for (int row = 0; row < store.rowsShown(); ++row) {
        if (store.valueAt(row, symbolField).toString() == symbol)
            return row;
    }
    return -1;
}

// The symbols an account has rows of, in a store that shows every row.
QSet<QString> symbolsOf(const TableStore &store, const QString &account)
{
    // Compares the account field itself, so it gives the right set even when the store is not
    // filtered to that account.
    const int accountField = store.fieldIndex(u"AccountNo");
    const int symbolField = store.fieldIndex(u"Symbol");
    QSet<QString> symbols;
    for (int row = 0; row < store.rowsShown(); ++row) {
        if (store.valueAt(row, accountField).toString() == account)
            symbols.insert(store.valueAt(row, symbolField).toString());
    }
    return symbols;
}
} // namespace

// The ID is left to the store and the account fields take the target's numbers; every later field
// comes from the snapshot by the same offset. LastUpdated is set after that loop, so the copy's
// own value is replaced with the current time. Returns false when append or post fails.
bool TMergeAcc1::appendCopy(TableStore &target, const QVariantList &values)
{
    if (!target.append())
        return false;
    target.setValue(QStringLiteral("FrstAccountNo"), WKFRST_ACCOUNT);
    target.setValue(QStringLiteral("AccountNo"), WKACCOUNTNO);
    for (int field = kFirstCopiedField; field < target.fieldCount(); ++field)
        target.setValue(field, values.at(field - kFirstCopiedField));
    target.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
    return target.post();
}

// Stops at the first failed copy, and copies posted before it stay.
bool TMergeAcc1::copyRows(TableStore &source, TableStore &target)
{
    // The rows are taken first: when both stores share a file, the copies join the source's view.
    for (const QVariantList &values : ownFieldsOfShownRows(source)) {
        if (!appendCopy(target, values))
            return false;
    }
    return true;
}

// owned is taken before any copy, so it names only the target's own holdings. Once a copy is
// appended, the filtered view shows it, so a later source row with the same symbol is joined into
// that copy. The view's filter is put back even after a failure.
bool TMergeAcc1::copyHoldings(TableStore &source, TableStore &view)
{
    m_joins.clear();
    // The view shows the target's holdings alone, so each copy finds the holding it joins.
    const QString viewFilter = view.filter();
    view.setFilter(accountFilter(WKACCOUNTNO));
    const QSet<QString> owned = symbolsOf(view, WKACCOUNTNO);
    bool ok = true;
    for (const QVariantList &values : ownFieldsOfShownRows(source)) {
        const QString symbol = ownField(source, values, u"Symbol").toString();
        const int row = rowOfSymbol(view, symbol);
        ok = row < 0 ? appendCopy(view, values) : joinHolding(view, row, values, owned.contains(symbol));
        if (!ok)
            break;
    }
    view.setFilter(viewFilter);
    return ok;
}

// One symbol, one holding: the copy adds its quantity to the holding already there, at a cost worked
// out from both.
bool TMergeAcc1::joinHolding(TableStore &view, int row, const QVariantList &values, bool targetOwned)
{
    if (!view.setRecNo(row) || !view.edit())
        return false;
    const QString symbol = view.value(QStringLiteral("Symbol")).toString();
    const HoldingAmount there{view.value(QStringLiteral("Quantity")).toDouble(),
                              view.value(QStringLiteral("AveCost")).toDouble()};
    const HoldingAmount copied{ownField(view, values, u"Quantity").toDouble(),
                               ownField(view, values, u"AveCost").toDouble()};
    auto join = m_joins.find(symbol);
    if (join == m_joins.end()) {
        // The holding there is the target's own, or an earlier copy of the same symbol.
        join = m_joins.insert(symbol, {});
        if (targetOwned)
            join->target = there;
        join->source = targetOwned ? copied : joinedHolding(there, copied);
    } else {
        join->source = joinedHolding(join->source, copied);
    }
    // What the holding there lacks, the copy may know.
    if (view.value(QStringLiteral("Name")).toString().isEmpty())
        view.setValue(QStringLiteral("Name"), ownField(view, values, u"Name"));
    if (view.value(QStringLiteral("Price")).toDouble() == 0)
        view.setValue(QStringLiteral("Price"), ownField(view, values, u"Price"));
    // The name is read after the blank is filled, so the opening purchase made later has a name
    // whenever either side had one.
    join->name = view.value(QStringLiteral("Name")).toString();
    // there is read from the row, which may already hold earlier joins, so the row collects every
    // copy of the symbol.
    setHoldingAmount(view, joinedHolding(there, copied));
    view.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
    return view.post();
}

void TMergeAcc1::showAccountRows(TableStore &mainStore, const QString &from)
{
    // Closing writes what the main window holds; it opens again on the source account alone.
    mainStore.close();
    // Index and filter are set while the store is closed. A file that does not exist leaves the
    // store closed.
    mainStore.setIndexFieldNames(QStringLiteral("AccountNo"));
    mainStore.setFilter(accountFilter(from));
    if (QFileInfo::exists(mainStore.fileName()))
        mainStore.open();
    mainStore.first();
}

// openMine opens the store that receives the copies. On a failure, its error is shown and it is
// closed. On success, the result of closing it is the result of the whole step.
bool TMergeAcc1::copyAccountRows(TableStore &mainStore,
                                 const QString &from,
                                 TableStore &mine,
                                 bool (TMergeAcc1::*openMine)())
{
    showAccountRows(mainStore, from);
    if (!(this->*openMine)() || !copyRows(mainStore, mine)) {
        MessageBox::warning(this, tr("Merge Accounts"), mine.lastError());
        mine.close();
        return false;
    }
    return mine.close(); // a write that fails is told where every failed write is
}

// The traded-symbol sets are taken from mine, which shows every account's rows, and before the
// copy, so a source transaction that has been copied does not count for the target. m_tradedJoins
// lists only the joined symbols that have transactions on some side; recalculateJoined works on
// those alone.
bool TMergeAcc1::copyTransactions(const QString &from)
{
    TableStore &mainStore = *m_stores.transactions();
    TableStore &mine = *ClientDataSet1;
    showAccountRows(mainStore, from);
    bool ok = OpenMergePurchases();
    // Which side of each joined holding has transactions, before the copies come in.
    const QSet<QString> targetTraded = ok ? symbolsOf(mine, WKACCOUNTNO) : QSet<QString>();
    const QSet<QString> sourceTraded = ok ? symbolsOf(mine, from) : QSet<QString>();
    ok = ok && copyRows(mainStore, mine);
    m_tradedJoins.clear();
    for (auto join = m_joins.cbegin(); ok && join != m_joins.cend(); ++join) {
        const bool targetHas = targetTraded.contains(join.key());
        const bool sourceHas = sourceTraded.contains(join.key());
        if (!targetHas && !sourceHas)
            continue; // the weighted average stands
        // A side without transactions would drop out of the recalculation: it comes in as bought.
        if (join->target && !targetHas)
            ok = addOpeningPurchase(mine, join.key(), join->name, *join->target);
        if (ok && !sourceHas)
            ok = addOpeningPurchase(mine, join.key(), join->name, join->source);
        m_tradedJoins << join.key();
    }
    if (!ok) {
        MessageBox::warning(this, tr("Merge Accounts"), mine.lastError());
        mine.close();
        return false;
    }
    return mine.close();
}

// A zero quantity adds nothing and counts as success. Otherwise one Purchase is dated today at
// midnight, at the average cost, with its extension worked out: 10 at 5 gives 50.
bool TMergeAcc1::addOpeningPurchase(TableStore &purchases,
                                    const QString &symbol,
                                    const QString &name,
                                    const HoldingAmount &amount)
{
    if (amount.quantity == 0)
        return true;
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    if (!purchases.append())
        return false;
    purchases.setValue(QStringLiteral("FrstAccountNo"), WKFRST_ACCOUNT);
    purchases.setValue(QStringLiteral("AccountNo"), WKACCOUNTNO);
    purchases.setValue(QStringLiteral("Symbol"), symbol);
    purchases.setValue(QStringLiteral("Name"), name);
    purchases.setValue(QStringLiteral("Quantity"), amount.quantity);
    purchases.setValue(QStringLiteral("Price"), amount.aveCost);
    purchases.setValue(QStringLiteral("Extension"), amount.quantity * amount.aveCost);
    purchases.setValue(QStringLiteral("TransDateDsp"), today);
    purchases.setValue(QStringLiteral("Transaction"), QStringLiteral("Purchase"));
    purchases.setValue(QStringLiteral("TransactionDate"), FlopDate(today));
    purchases.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
    return purchases.post();
}

// For each traded joined symbol, the transactions are narrowed to the target account and that
// symbol, and the holdings view to the target account, before the hook runs. Afterwards the
// transactions are filtered to the source account and the view gets its own filter back.
bool TMergeAcc1::recalculateJoined(const QString &from)
{
    TableStore &transactions = *m_stores.transactions();
    TableStore &view = *m_stores.holdingsView();
    const QString viewFilter = view.filter();
    view.setFilter(accountFilter(WKACCOUNTNO));
    bool ok = true;
    for (const QString &symbol : std::as_const(m_tradedJoins)) {
        transactions.setFilter(holdingFilter(WKACCOUNTNO, symbol));
        transactions.first();
        // The hook is called before ok is checked, so one failed symbol does not skip the rest,
        // yet the failure is still returned.
        ok = m_hooks.recalculateShownHolding() && ok;
    }
    transactions.setFilter(accountFilter(from));
    view.setFilter(viewFilter);
    return ok;
}

// The steps after the target is found write as they go. When a later step fails, the rows copied
// by earlier steps stay, and the function returns false.
bool TMergeAcc1::CopyAccount(const QString &from, const QString &to)
{
    // Copied into itself, an account would hold every row twice.
    if (from == to) {
        MessageBox::warning(this,
                            tr("Merge Accounts"),
                            tr("An account cannot be merged into itself: choose another account to copy "
                               "into. Nothing was copied."));
        return false;
    }
    TableStore &holdings = *m_stores.holdings();
    TableStore &view = *m_stores.holdingsView();
    TableStore &transactions = *m_stores.transactions();
    TableStore &accounts = *m_stores.accounts();
    // A transaction cell edited in its grid counts; posting it recalculates the holding, so it
    // comes before the summary stores are brought together.
    if (transactions.state() == TableStore::State::Edit)
        transactions.post();
    // Nothing is copied into a file that cannot be written.
    if (!holdings.write())
        return false;

    // A source with no holdings returns false without a message, so its transactions and history
    // are not copied either. The holdings store stays filtered to the source account.
    holdings.setFilter(accountFilter(from));
    if (holdings.recordCount() == 0)
        return false;
    holdings.first();
    m_hooks.openAccounts();
    const bool found = accounts.locate(QStringLiteral("AccountNo"), to);
    if (found) {
        WKFRST_ACCOUNT = accounts.value(QStringLiteral("FrstAccountNo")).toString();
        WKACCOUNTNO = accounts.value(QStringLiteral("AccountNo")).toString();
    }
    accounts.close();
    if (!found) {
        // Copies under another account, or none, would be rows nobody can find again.
        MessageBox::warning(
                this, tr("Merge Accounts"), tr("Account %1 was not found; nothing was copied.").arg(to));
        return false;
    }
    if (!copyHoldings(holdings, view))
        return false;

    if (!copyTransactions(from))
        return false;
    // showAccountRows has just set the index to AccountNo alone; ordering by date as well is put
    // back before history is copied.
    transactions.setIndexFieldNames(QStringLiteral("AccountNo;TransactionDate"));
    if (!copyAccountRows(*m_stores.history(), from, *ClientDataSet2, &TMergeAcc1::OpenMergeHistory))
        return false;
    return recalculateJoined(from);
}

bool TMergeAcc1::OpenMergePurchases()
{
    // ClientDataSet1 is opened on the purchases table file, where the copied transactions and
    // opening purchases go.
    return openOrCreateTable(*ClientDataSet1, m_paths.tablePath(TableFileName::Purchases));
}

bool TMergeAcc1::OpenMergeHistory()
{
    // ClientDataSet2 is opened on the history table file, where the copied history rows go.
    return openOrCreateTable(*ClientDataSet2, m_paths.tablePath(TableFileName::History));
}

void TMergeAcc1::CloseBtnClick()
{
    close();
}

void TMergeAcc1::HelpBtnClick()
{
    // Opens help at the merge section; the dialog stays open.
    THelpWin1::showHelp(THelpWin1::MergeSection);
}
