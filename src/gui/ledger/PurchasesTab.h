#pragma once

#include "core/ledger/AverageCost.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

class FieldBinder;
class PostWriter;
class QAction;
class QCalendarWidget;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QSplitter;
class QTabWidget;
class QWidget;
class Stores;
class StringGrid;
class TableStore;

// The Purchases tab: purchases, sales and splits of the holding chosen in its upper grid, the
// panel they are entered in and its calendar, and the quantity and average cost of holdings
// recalculated from their transactions.
class PurchasesTab : public QObject
{
    Q_OBJECT

public:
    // What the tab asks of the window it sits in.
    struct Hooks
    {
        std::function<bool()> starting;         // the tables are still being loaded at start
        std::function<bool()> openTransactions; // Purchases.cds, a failure told
        std::function<void()> layOutGrids;      // every grid of the window
        std::function<void()> transactionsFocused;
        std::function<QString()> currentAccount;
        std::function<bool(const QString &)> confirm; // through the confirmation window
        // Status notes of a holding, gone when the user moves on to another.
        std::function<void(QLabel *, const QString &text, const QString &account, const QString &symbol)>
                noteStatus;
        std::function<void(const TableStore &)> statusFollowsHolding;
        // The account tree's line of the holding in that row of the store.
        std::function<void(const TableStore &, int row)> refreshHoldingLine;
    };
    // The status bar's labels the tab writes to.
    struct StatusLabels
    {
        QLabel *holding; // name and symbol
        QLabel *aveCost;
        QLabel *difference;
        QLabel *realisedGain;
    };

    // Adds the tab to tabs. transactionMenu opens on the transaction type column of the lower
    // grid; skip is the window's flag that a batch of recalculations goes on, in which a posted
    // transaction recalculates nothing and tells no gain.
    PurchasesTab(Stores &stores,
                 PostWriter *postWriter,
                 QTabWidget *tabs,
                 QMenu *transactionMenu,
                 StatusLabels labels,
                 bool &skip,
                 Hooks hooks);

    QWidget *page() const { return TabItem2; }
    bool isShown() const;
    QList<StringGrid *> grids() const { return {StringGrid2, StringGrid4}; }
    void SetupGrid2();
    void SetupGrid4();
    // A quote run's grid of transactions is not edited.
    void setTransactionsReadOnly(bool readOnly);

    // The type new transactions and history records get ("Chart" for history of quotes and saves).
    QString transactionType() const { return WKTRANSACTION; }
    void markChart(); // history records from now on are price records, until a transaction starts
    // The date of the first transaction of the holding chosen, that no sale may come before.
    QString firstTransactionDate() const { return WKFRSTTRANDATE; }
    void takeFirstTransactionDate(); // as the window first shows

    void tabShown(); // brought to the front: its panels come back where they were left open
    void hidePanels();
    void popupMenu(const QPoint &at); // the Menu button: the menu, and the entry panel opened
    void placePanels();               // after the window was resized

    // The tool-bar commands over the tab.
    void startTransaction();
    void deleteTransaction();
    void commitTyping(); // what is typed in a box counts even if the box still has the focus
    // The transaction being entered saved; false when a sale was refused (the user was told).
    bool saveTransaction();
    // A transaction half entered in its panel: saved (false, nothing is replaced) or dropped.
    bool dropTransactionBeingEntered();

    // The transactions table shows those of the holding the holdings table stands on.
    void filterTransactionsToHolding();
    // Recomputes the quantity and average cost of the holding whose transactions the transactions
    // table shows; false when a store refused the change.
    bool CalcAveCost();
    // Average costs of every holding the holdings table shows, without writing Summary.cds.
    bool CalcAccountAveCosts();

public slots:
    void StringGrid4Click();
    void ClientDataSet2NewRecord();
    void ClientDataSet2BeforePost();
    void ClientDataSet2AfterPost();
    void StringGrid2Click();
    void pmnuPurchaseClick();
    void pmnuSellClick();
    void pmnuSplitClick();
    void pmnuDateClick();
    void Edit7DblClick();
    void Calendar1DateSelected();
    void CalOKBtnClick();
    void CanPurDteBtnClick();
    void CalCloseBtnClick();
    void CMBTRANChange();
    void CanPurBtnClick();
    void TClcAveCstClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createGrids();
    void createEntryPanel();
    void createCalendar();
    void createMenu();
    void connectHandlers();
    void bindStores();
    QWidget *dialogParent() const;
    void setTransactionType(const QString &type);
    void takeCalendarDate();
    // Before the first transaction of a holding entered with a quantity, offers to record that
    // quantity as a purchase, so the recalculation from transactions does not drop it.
    void offerOpeningPurchase();
    // The lot rule over the transactions the transactions table shows.
    AverageCostResult shownHoldingLots() const;
    void showRealisedGain(const AverageCostResult &lots, const QString &account, const QString &symbol);
    void showChosenHoldingGain(); // of the holding the transactions table is filtered to
    // The store and row of the holding the current transaction belongs to; no store when it is
    // not shown. And one field of it, invalid then.
    std::pair<const TableStore *, int> transactionHolding() const;
    static int findHolding(const TableStore *store, const QString &account, const QString &symbol);
    QVariant transactionHoldingValue(const QString &field) const;

    PostWriter *m_postWriter;
    QTabWidget *m_tabs;
    QMenu *m_transactionMenu;
    StatusLabels m_labels;
    bool &SKIP_FLG;
    Hooks m_hooks;
    QElapsedTimer m_labelsPainted; // when the status labels were last painted in a batch
    TableStore *m_holdings;        // holdings
    TableStore *m_transactions;    // transactions
    TableStore *m_holdingsView;    // second summary view

    QWidget *TabItem2 = nullptr;
    QSplitter *Splitter2 = nullptr;
    StringGrid *StringGrid4 = nullptr;
    StringGrid *StringGrid2 = nullptr;
    QMenu *PopupMenu3 = nullptr;
    QAction *pmnuPurchase = nullptr;
    QAction *pmnuSell = nullptr;
    QAction *pmnuSplit = nullptr;
    QAction *pmnuDate = nullptr;
    QFrame *Panel5 = nullptr;
    QLabel *Label13 = nullptr;
    QLabel *Label14 = nullptr;
    QLabel *Label15 = nullptr;
    QLabel *Label16 = nullptr;
    QLineEdit *Edit5 = nullptr;
    QLineEdit *Edit6 = nullptr;
    QLineEdit *Edit7 = nullptr;
    QComboBox *CMBTRAN = nullptr;
    QPushButton *CanPurBtn = nullptr;
    QFrame *Panel3 = nullptr;
    QCalendarWidget *Calendar1 = nullptr;
    QPushButton *CalOKBtn = nullptr;
    QPushButton *CalCloseBtn = nullptr;
    QPushButton *CanPurDteBtn = nullptr;
    QList<FieldBinder *> m_transactionBinders;

    QString WKTRANSACTION = QStringLiteral("Purchase");
    QString WKFRSTTRANDATE;
};
