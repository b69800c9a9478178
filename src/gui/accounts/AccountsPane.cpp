// The account tree: account lines, holding lines, choosing, adding, editing and deleting accounts.
#include "gui/accounts/AccountsPane.h"

#include "core/data/AccountLine.h"
#include "core/data/DateText.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/app/CommandButton.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/seams/MessageBox.h"

#include <QAction>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The line a new account gets until it is saved; its key is its text.
const QString kNewAccountLine = QStringLiteral("New Account");

// Stores the key in kTreeLineKeyRole and returns the same item, so a line can be made and keyed in
// one expression. Lookups compare this key, not the visible text, so a line's text can change
// without losing what it stands for.
QTreeWidgetItem *keyedLine(QTreeWidgetItem *item, const QString &key)
{
    item->setData(0, kTreeLineKeyRole, key);
    return item;
}

// A line that was never keyed gives an empty string.
QString lineKey(const QTreeWidgetItem *item)
{
    return item->data(0, kTreeLineKeyRole).toString();
}
} // namespace

// The create steps must come first, because the connections below use the widgets they make;
// makeArrowPictures fills the icons AddHoldingLine puts on holding lines.
AccountsPane::AccountsPane(Stores &stores, QWidget *window, Hooks hooks)
    : QObject(window)
    , m_stores(stores)
    , m_window(window)
    , m_hooks(std::move(hooks))
{
    createTree();
    createPanel(window);
    createMenu(window);
    makeArrowPictures();

    connect(TreeView1, &QTreeWidget::itemClicked, this, &AccountsPane::TreeView1Click);
    connect(TreeView1, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The request gives a point in viewport coordinates, and popup needs a global one.
        popupMenu(TreeView1->viewport()->mapToGlobal(at));
    });
    connect(pmnuAddNew, &QAction::triggered, this, &AccountsPane::TNewBtnClick);
    // The panel's Add button is tied to the menu's add action rather than connected on its own;
    // the action's trigger, connected above, is what reaches TNewBtnClick.
    tieToCommand(PAddBtn, pmnuAddNew);
    connect(PSaveBtn, &QPushButton::clicked, this, &AccountsPane::PSaveBtnClick);
    connect(PCloseBtn, &QPushButton::clicked, this, &AccountsPane::PCloseBtnClick);
    connect(pmnuEdit, &QAction::triggered, this, &AccountsPane::pmnuEditClick);
    connect(pmnuDelete, &QAction::triggered, this, &AccountsPane::pmnuDeleteClick);
    connect(pmnuExpand, &QAction::triggered, this, &AccountsPane::pmnuExpandClick);
    connect(pmnuCollapse, &QAction::triggered, this, &AccountsPane::pmnuCollapseClick);
}

void AccountsPane::createTree()
{
    m_column = new QWidget;
    auto *columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    TreeView1 = named(new QTreeWidget(m_column), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setAlternatingRowColors(true);
    // Without the custom policy the tree would not send customContextMenuRequested, and the menu
    // would never open.
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setAccessibleName(tr("Accounts"));
    TreeView1->setStyleSheet(QStringLiteral("QTreeView::item { height: 32px; }"));
    columnLayout->addWidget(TreeView1);
    m_column->setMinimumWidth(160);
}

// The panel stays hidden until StartNewAccount or pmnuEditClick shows and raises it. It is placed
// at 4, 40 with a size of 232 by 230, in the window's coordinates.
void AccountsPane::createPanel(QWidget *window)
{
    // The account panel stands over the tree; a child of the window, so it can be dragged anywhere.
    Panel1 = ::panel(window, "Panel1");
    auto *form = new QVBoxLayout(Panel1);
    Label2 = label(QStringLiteral("Enter Account  Number"), Panel1, "Label2");
    Edit1 = editBox(Panel1, "Edit1", QStringLiteral("Enter Account Number"));
    Label4 = label(QStringLiteral("Enter Account Name"), Panel1, "Label4");
    Edit2 = editBox(Panel1, "Edit2", QStringLiteral("Enter Account Name"));
    Label3 = label(QStringLiteral("Enter Account Description"), Panel1, "Label3");
    Edit3 = editBox(Panel1, "Edit3", QStringLiteral("Enter Account Description"));
    // Tying each label to the edit beneath it lets the label name the edit for keyboard and
    // accessibility use.
    Label2->setBuddy(Edit1);
    Label4->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    for (QWidget *w : {static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(Edit1),
                       static_cast<QWidget *>(Label4),
                       static_cast<QWidget *>(Edit2),
                       static_cast<QWidget *>(Label3),
                       static_cast<QWidget *>(Edit3)})
        form->addWidget(w);
    auto *buttons = new QHBoxLayout;
    PAddBtn = named(new QPushButton(QStringLiteral("Add"), Panel1), "PAddBtn");
    PSaveBtn = named(new QPushButton(QStringLiteral("Save"), Panel1), "PSaveBtn");
    PCloseBtn = named(new QPushButton(QStringLiteral("Close"), Panel1), "PCloseBtn");
    buttons->addWidget(PAddBtn);
    buttons->addWidget(PSaveBtn);
    buttons->addWidget(PCloseBtn);
    form->addLayout(buttons);
    Panel1->setGeometry(4, 40, 232, 230);
    Panel1->hide();
}

void AccountsPane::createMenu(QWidget *window)
{
    PopupMenu1 = named(new QMenu(window), "PopupMenu1");
    pmnuAddNew = named(PopupMenu1->addAction(QStringLiteral("Add New Account")), "pmnuAddNew");
    pmnuEdit = named(PopupMenu1->addAction(QStringLiteral("Edit Account Information")), "pmnuEdit");
    pmnuDelete = named(PopupMenu1->addAction(QStringLiteral("Delete Account")), "pmnuDelete");
    PopupMenu1->addSeparator();
    pmnuMerge = named(PopupMenu1->addAction(QStringLiteral("Merge Accounts")), "pmnuMerge");
    pmnuPrint = named(PopupMenu1->addAction(QStringLiteral("Print Accounts")), "pmnuPrint");
    PopupMenu1->addSeparator();
    pmnuExpand = named(PopupMenu1->addAction(QStringLiteral("Expand Account View")), "pmnuExpand");
    pmnuCollapse = named(PopupMenu1->addAction(QStringLiteral("Collapse Account View")), "pmnuCollapse");
}

// Each arrow is 16 by 16 to match the tree's icon size, on a transparent background so the
// alternating row colours show through. The up arrow has its tip at (8, 2) and a shaft from x 6 to
// x 10; the down arrow is the same shape flipped.
void AccountsPane::makeArrowPictures()
{
    const auto arrow = [](bool up, const QColor &colour) {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        if (up) {
            path.moveTo(8, 2);
            path.lineTo(14, 10);
            path.lineTo(10, 10);
            path.lineTo(10, 14);
            path.lineTo(6, 14);
            path.lineTo(6, 10);
            path.lineTo(2, 10);
        } else {
            path.moveTo(8, 14);
            path.lineTo(14, 6);
            path.lineTo(10, 6);
            path.lineTo(10, 2);
            path.lineTo(6, 2);
            path.lineTo(6, 6);
            path.lineTo(2, 6);
        }
        // Closing joins the last point back to the tip, so the fill covers the whole outline.
        path.closeSubpath();
        p.fillPath(path, colour);
        return picture;
    };
    Image1 = arrow(true, QColor(0x1e, 0x9e, 0x3a));
    Image2 = arrow(false, QColor(0xd0, 0x30, 0x30));
}

void AccountsPane::popupMenu(const QPoint &at)
{
    PopupMenu1->popup(at);
}

// Clearing the tree also drops every holding line; pmnuDeleteClick adds them back afterwards with
// addEveryHoldingLine. Account lines follow the order of the store, and each is keyed by its
// AccountNo.
void AccountsPane::BuildAccountTree()
{
    TableStore &accounts = *m_stores.accounts();
    TreeView1->clear();
    m_hooks.openAccounts();
    accounts.first();
    // With no accounts, the panel opens with a "New Account" line, the current account keeps its
    // old value, and the signal reports an empty list with a total of 0.
    if (accounts.recordCount() == 0) {
        StartNewAccount();
    } else {
        CURRENT_ACCOUNT = accounts.value(QStringLiteral("AccountNo")).toString();
        FIRST_ACCOUNT = accounts.value(QStringLiteral("FrstAccountNo")).toString();
    }
    QStringList names;
    double total = 0;
    for (accounts.first(); !accounts.eof(); accounts.next()) {
        keyedLine(new QTreeWidgetItem(TreeView1, {accountLineText(accounts)}),
                  accounts.value(QStringLiteral("AccountNo")).toString());
        names << accounts.value(QStringLiteral("AccountName")).toString();
        total += accounts.value(QStringLiteral("Total")).toDouble();
    }
    // The store is left on its first row before it is closed.
    accounts.first();
    accounts.close();
    emit accountsListed(names, total);
}

// Reports false when the holdings table shows no rows, and adds nothing then.
bool AccountsPane::AddHoldingLines()
{
    if (m_stores.holdings()->recordCount() == 0)
        return false;
    addEveryHoldingLine();
    return true;
}

// Each row sets the current account before its line is added, so AddHoldingLine files the line
// under that row's own account. Once done, the current and first accounts are those of the first
// row shown.
void AccountsPane::addEveryHoldingLine()
{
    TableStore &holdings = *m_stores.holdings();
    const auto takeAccount = [this, &holdings] {
        FIRST_ACCOUNT = holdings.value(QStringLiteral("FrstAccountNo")).toString();
        CURRENT_ACCOUNT = holdings.value(QStringLiteral("AccountNo")).toString();
    };
    for (holdings.first(); !holdings.eof(); holdings.next()) {
        takeAccount();
        AddHoldingLine();
    }
    holdings.first();
    takeAccount();
}

// The line goes under the account line keyed by CURRENT_ACCOUNT; if there is no such line, nothing
// is added. A null Difference leaves the line without an icon. Zero or more gets the up arrow, so
// a Difference of 0 shows up and -0.5 shows down.
void AccountsPane::AddHoldingLine()
{
    const TableStore &holdings = *m_stores.holdings();
    const int at = FindAccountLine(CURRENT_ACCOUNT);
    if (at < 0)
        return;
    auto *line = keyedLine(new QTreeWidgetItem(TreeView1->topLevelItem(at), {holdingLineText(holdings)}),
                           holdings.value(QStringLiteral("Symbol")).toString());
    const QVariant difference = holdings.value(QStringLiteral("Difference"));
    if (!difference.isNull())
        line->setIcon(0, QIcon(difference.toDouble() >= 0 ? Image1 : Image2));
}

// Only the first holding line with that symbol under that account changes; nothing happens when
// the account line or the symbol is missing.
void AccountsPane::setHoldingLineText(const QString &account, const QString &symbol, const QString &text)
{
    const int at = FindAccountLine(account);
    if (at < 0)
        return;
    QTreeWidgetItem *line = TreeView1->topLevelItem(at);
    for (int i = 0; i < line->childCount(); ++i) {
        if (lineKey(line->child(i)) == symbol) {
            line->child(i)->setText(0, text);
            return;
        }
    }
}

// Only account lines are searched, and the first match wins. An unsaved line is keyed by its own
// text, so passing kNewAccountLine finds it.
int AccountsPane::FindAccountLine(const QString &number) const
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        if (lineKey(TreeView1->topLevelItem(i)) == number)
            return i;
    }
    return -1;
}

bool AccountsPane::isUnsavedAccount(const QString &number) const
{
    const int line = FindAccountLine(number);
    // A saved line is keyed again and its text is replaced, so this becomes false once the account
    // is saved.
    return line >= 0 && TreeView1->topLevelItem(line)->text(0) == kNewAccountLine;
}

// Holding lines are not checked, so a selected holding line counts as no selection and gives -1.
int AccountsPane::SelectedAccountLine() const
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        if (TreeView1->topLevelItem(i)->isSelected())
            return i;
    }
    return -1;
}

void AccountsPane::StartNewAccount()
{
    // An empty edited account makes PSaveBtnClick ask before it replaces any account that already
    // has the typed number.
    m_editedAccount.clear();
    Panel1->show();
    Panel1->raise();
    // One unsaved account at a time: a second line would stay behind once the first is saved.
    if (FindAccountLine(kNewAccountLine) < 0)
        keyedLine(new QTreeWidgetItem(TreeView1, {kNewAccountLine}), kNewAccountLine);
    Edit1->setFocus();
}

void AccountsPane::TreeView1Click()
{
    // An empty tree or a refusal from mayChooseAccount ends the click before any signal is sent.
    if (TreeView1->topLevelItemCount() == 0 || !m_hooks.mayChooseAccount())
        return;
    emit treeClicked();
    const int selected = SelectedAccountLine();
    if (selected < 0)
        return;
    // This is sent before CURRENT_ACCOUNT changes, so receivers still see the account being left.
    emit accountLeaving(CURRENT_ACCOUNT);
    // Only account lines count as selected here, so a click on a holding line has stopped above.
    const QTreeWidgetItem *line = TreeView1->topLevelItem(selected);
    CURRENT_ACCOUNT = lineKey(line);
    TableStore &accounts = *m_stores.accounts();
    m_hooks.openAccounts();
    // When the key is not found, as for an unsaved "New Account" line, FIRST_ACCOUNT keeps its old
    // value.
    if (accounts.locate(QStringLiteral("AccountNo"), CURRENT_ACCOUNT))
        FIRST_ACCOUNT = accounts.value(QStringLiteral("FrstAccountNo")).toString();
    accounts.close();
    emit accountChosen(CURRENT_ACCOUNT, line->text(0));
}

void AccountsPane::TNewBtnClick()
{
    StartNewAccount();
}

void AccountsPane::pmnuEditClick()
{
    const int selected = SelectedAccountLine();
    if (TreeView1->topLevelItemCount() == 0 || selected < 0)
        return;
    const QTreeWidgetItem *line = TreeView1->topLevelItem(selected);
    // The edits are filled only when the line text yields a number, and the name and description
    // only when it yields both; otherwise they keep whatever text they had. The panel shows either
    // way.
    const AccountLineParts parts = splitAccountLine(line->text(0));
    if (parts.hasNumber) {
        // The edited account is the line's key, so saving under the same number edits that account
        // without asking.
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

void AccountsPane::PSaveBtnClick()
{
    // Only the check below trims; the number itself is saved as it was typed.
    const QString number = Edit1->text();
    // Without a number the account could never be told apart, found or chosen again.
    if (number.trimmed().isEmpty()) {
        MessageBox::warning(m_window,
                            tr("Tillwick"),
                            tr("Enter an Account Number before saving the account; it cannot be empty."));
        Edit1->setFocus();
        return;
    }
    TableStore &accounts = *m_stores.accounts();
    m_hooks.openAccounts();
    const bool exists = accounts.locate(QStringLiteral("AccountNo"), number);
    // One account per number: a number another account has would overwrite that account.
    if (exists && number != m_editedAccount
        && MessageBox::warning(
                   m_window,
                   tr("Tillwick"),
                   QStringLiteral("Account %1 - %2 already exists. Replace its name and description?")
                           .arg(number, accounts.value(QStringLiteral("AccountName")).toString()),
                   QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) // Enter keeps the other account as it is
                   != QMessageBox::Yes) {
        accounts.close();
        return;
    }
    // The same moment is used for DateCreated and LastUpdated, so a new account shows both as
    // equal.
    const QDateTime now = QDateTime::currentDateTime();
    if (exists) {
        // An account keeps its creation date and totals; only what the panel shows changes.
        accounts.edit();
    } else {
        // A new account starts as its own first account, with zero totals.
        accounts.append();
        accounts.setValue(QStringLiteral("FrstAccountNo"), number);
        accounts.setValue(QStringLiteral("AccountNo"), number);
        accounts.setValue(QStringLiteral("Total"), 0.0);
        accounts.setValue(QStringLiteral("NetAmt"), 0.0);
        accounts.setValue(QStringLiteral("DateCreated"), regionalDateText(now));
    }
    accounts.setValue(QStringLiteral("AccountName"), Edit2->text());
    accounts.setValue(QStringLiteral("AccountDesc"), Edit3->text());
    accounts.setValue(QStringLiteral("LastUpdated"), now);
    accounts.post();
    // A second Save from the same panel then edits this account instead of asking again.
    m_editedAccount = number;
    // The line text is built from the posted row before the store is closed.
    const QString text = accountLineText(accounts);

    int line = FindAccountLine(number);
    if (line >= 0) {
        TreeView1->topLevelItem(line)->setText(0, text);
    } else {
        // The unsaved line is keyed again with the number, so FindAccountLine finds it from now
        // on. It is selected so the click below chooses it. When there is neither a line for the
        // number nor an unsaved line, no line is added.
        line = FindAccountLine(kNewAccountLine);
        if (line >= 0) {
            QTreeWidgetItem *item = keyedLine(TreeView1->topLevelItem(line), number);
            item->setText(0, text);
            TreeView1->clearSelection();
            item->setSelected(true);
            TreeView1->setCurrentItem(item);
        }
    }
    // The saved account becomes current only when none was, as after BuildAccountTree found no
    // accounts.
    if (CURRENT_ACCOUNT.isEmpty()) {
        CURRENT_ACCOUNT = number;
        if (FIRST_ACCOUNT.isEmpty())
            FIRST_ACCOUNT = number;
    }
    accounts.close();
    emit accountSaved();
    // Chooses the selected account line as a click would, sending accountLeaving and
    // accountChosen.
    TreeView1Click();
}

void AccountsPane::PCloseBtnClick()
{
    Panel1->hide();
}

void AccountsPane::pmnuDeleteClick()
{
    TableStore &holdings = *m_stores.holdings();
    // Any row the holdings table shows at this moment stops the delete; the hook's answer to that
    // message is not used.
    if (holdings.recordCount() > 0) {
        m_hooks.confirm(QStringLiteral("You cannot Delete an Account with Summary Records."));
        return;
    }
    if (!m_hooks.confirm(QStringLiteral("Do You want to Delete: ") + CURRENT_ACCOUNT + QStringLiteral(" ? ")))
        return;
    TableStore &accounts = *m_stores.accounts();
    m_hooks.openAccounts();
    // When the current account is not found, nothing is removed, yet the tree is still built
    // again.
    if (accounts.locate(QStringLiteral("AccountNo"), CURRENT_ACCOUNT))
        accounts.remove();
    accounts.close();
    BuildAccountTree();
    // With the filter cleared, every account's holding lines return, and addEveryHoldingLine moves
    // the current account to the first holding's account. The store is then filtered to that
    // account.
    holdings.setFilter(QString());
    addEveryHoldingLine();
    holdings.setFilter(accountFilter(CURRENT_ACCOUNT));
}

void AccountsPane::pmnuExpandClick()
{
    TreeView1->expandAll();
}

void AccountsPane::pmnuCollapseClick()
{
    TreeView1->collapseAll();
}

void AccountsPane::selectAccountLine(int line)
{
    // An index out of range gives no item, and nothing happens.
    QTreeWidgetItem *item = TreeView1->topLevelItem(line);
    if (!item)
        return;
    // Clearing first leaves only this line selected, so SelectedAccountLine inside the click finds
    // it.
    TreeView1->clearSelection();
    item->setSelected(true);
    TreeView1->setCurrentItem(item);
    TreeView1Click();
}

bool AccountsPane::selectAccountNamed(const QString &name)
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        // Only the line's name is trimmed, not the name passed in, and the first match wins.
        if (splitAccountLine(TreeView1->topLevelItem(i)->text(0)).name.trimmed() != name)
            continue;
        selectAccountLine(i);
        TreeView1->setFocus();
        return true;
    }
    return false;
}

void AccountsPane::setTextColour(const QColor &colour)
{
    // Only account lines get the colour; holding lines keep their own.
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        TreeView1->topLevelItem(i)->setForeground(0, colour);
}
