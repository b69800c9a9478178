#pragma once

#include "core/data/DataFiles.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class FieldBinder;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QWidget;
class Stores;
class StringGrid;
class TableStore;
struct QuotedHolding;

// The Quotes tab: the holdings of the account shown, the panel a new holding is entered in, and
// the account's totals in the status bar.
class QuotesTab : public QObject
{
    Q_OBJECT

public:
    // What the tab asks of the window it sits in.
    struct Hooks
    {
        std::function<bool()> starting;       // the tables are still being loaded at start
        std::function<bool()> openAccounts;   // Accounts.cds, a failure told
        std::function<bool()> reopenHoldings; // Summary.cds read again after a new holding
        std::function<QString()> currentAccount;
        std::function<QString()> firstAccount;
        std::function<bool(const QString &)> isUnsavedAccount;
        std::function<bool(const QString &)> confirm; // through the confirmation window
        std::function<void()> layOutGrids;            // every grid of the window
        // The grid may take the focus of the Menu button: no quote and no batch goes on.
        std::function<bool()> mayFocusGrid;
        std::function<void()> gridFocused;
        std::function<void(const TableStore &)> statusFollowsHolding;
        std::function<void()> holdingAdded;  // a new holding was posted: its tree line
        std::function<void()> priceEdited;   // a price or quantity typed: a history record
        std::function<void()> deleteAccount; // Delete over an account without holdings
        std::function<DataPaths()> paths;
    };
    // The status bar's labels the tab writes its totals to.
    struct StatusLabels
    {
        QLabel *holding; // symbol and name, or the account total
        QLabel *value;
        QLabel *difference;
        QLabel *accountDifference; // of a quote run
    };

    QuotesTab(Stores &stores, StatusLabels labels, Hooks hooks, QObject *parent);

    // The page, without a parent until the window adds it to its tabs.
    QWidget *page() const { return TabItem1; }
    StringGrid *grid() const { return StringGrid1; }
    QMenu *menu() const { return PopupMenu2; }
    QAction *addRowAction() const { return pmnuAddRow; }
    QAction *deleteAction() const { return pmnuDelete1; }
    void SetupGrid1();
    // The text a cell of the grid shows.
    QString shownText(int row, int column) const;
    int currentRow() const;
    // Scrolls the grid to put that row at its top.
    void scrollToRow(int row);
    // While quotes are retrieved the holdings are not changed: the grid is read-only and its
    // menu's commands are grey.
    void setLocked(bool locked);

    // The entry panel: shown over the grid, and kept open across tab changes when it was.
    void showEntryPanel(bool focusFirstBox = false);
    void hideEntryPanel();
    void restoreEntryPanel(); // the tab is in front again
    void placeEntryPanel();   // after the window was resized
    // A panel of the window that may be dragged onto the grid and dropped there.
    void acceptPanelDrops(QWidget *panel);

    // The tool-bar commands over the tab.
    // Appends a holding to the current account; false when that was refused (the user was told).
    bool addHolding();
    void deleteHolding();
    // Posts and writes a holding being entered; false when refused (the user was told).
    bool saveHolding();
    void commitTyping(); // what is typed in a box counts even if the box still has the focus

    // A holdings cell was edited since the window showed: Summary.cds is written at quit.
    bool holdingsEdited() const { return SAVETOFILE_FLG; }
    void forgetEdits() { SAVETOFILE_FLG = false; }

    // Totals: the account's before and after the last quote or edit, the running total of an All
    // Quotes round and the grand total at start.
    double totalBefore() const { return WKTOTAL1; }
    double totalAfter() const { return WKTOTAL2; }
    void resetTotals() { WKTOTAL1 = WKTOTAL2 = 0; }
    void addToTotals(double before, double after);
    void setTotalBefore(double before) { WKTOTAL1 = before; }
    void resetRunningTotal() { WKTOTAL4 = 0; }
    void setStartTotal(double total) { WKACCNTOT = total; }
    void CalcAccountTotals(const QString &account);
    // The account's total becomes the figure before and after: nothing has changed yet.
    void takeAccountTotal() { WKTOTAL1 = WKTOTAL2 = WKTOTAL3; }

    // The steps of a quote over the holding in that row.
    QuotedHolding postQuotedPrice(int row, const QString &priceText, double oldPrice, double oldExtension);
    void showQuotedHolding(int row, const QString &symbol, double change, double accountDifference);
    void showSingleQuote(int row);
    // The run's end: the totals, the running total of All Quotes, and Summary.cds written.
    void showRunTotals(const QString &account);
    void showRunLabels();

public slots:
    void ClientDataSet1NewRecord();
    void ClientDataSet1BeforePost();
    void ClientDataSet1AfterPost();
    void StringGrid1Click();
    void StringGrid1CellClick(int Column);
    void StringGrid1EditingDone(int ACol, int ARow);
    void StringGrid1DragDrop(QWidget *panel, const QPoint &at);
    void QuoteInputExitBtnClick();
    void TUpBtnClick();
    void TDwnBtnClick();
    void TSortBtnClick();
    void pmnuSymbolClick();
    void pmnuSortNameClick();
    void pmnuSortPriceClick();
    void pmnuSortCostClick();
    void pmnuSortAmtClick();
    void pmnuprchDateClick();
    void pmnuDeleteAll1Click();
    void TTotalBtnClick();
    void TClcTotBtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPage();
    void createMenu();
    void connectHandlers();
    void sortHoldings(const QString &order);
    // Holdings of the symbol in the account among those the holdings table shows.
    int holdingCount(const QString &account, const QString &symbol) const;
    // The transactions and history records that filter texts pick, told in a sentence for the
    // question before they are deleted with their holdings (empty when there are none), and
    // deleted.
    QString recordsGoingWith(const QStringList &keys, bool several);
    void removeRecords(const QStringList &keys);
    QWidget *dialogParent() const;

    Stores &m_stores;
    TableStore *m_holdings;
    StatusLabels m_labels;
    Hooks m_hooks;
    QList<QWidget *> m_droppablePanels;

    QWidget *TabItem1 = nullptr;
    StringGrid *StringGrid1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *pmnuDelete1 = nullptr;
    QAction *pmnuDeleteAll1 = nullptr;
    QAction *pmnuAddRow = nullptr;
    QAction *pmnuDashes = nullptr;
    QAction *pmnuSymbol = nullptr;
    QAction *pmnuSortName = nullptr;
    QAction *pmnuSortPrice = nullptr;
    QAction *pmnuSortCost = nullptr;
    QAction *pmnuSortAmt = nullptr;
    QAction *pmnuprchDate = nullptr;
    QFrame *Panel6 = nullptr;
    QLineEdit *Edit8 = nullptr;
    QLineEdit *Edit9 = nullptr;
    QLineEdit *Edit10 = nullptr;
    QPushButton *QuoteInputExitBtn = nullptr;
    QList<FieldBinder *> m_entryBinders; // every box of the entry panel

    bool SAVETOFILE_FLG = false;
    bool ADD_FLG = false;
    double WKACCNTOT = 0;
    double WKTOTAL1 = 0;
    double WKTOTAL2 = 0;
    double WKTOTAL3 = 0;
    double WKTOTAL4 = 0;
};
