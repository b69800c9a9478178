#pragma once

#include "core/data/DataFiles.h"
#include "core/quotes/HoldingFigures.h"

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class PostWriter;
class Stores;
class TableStore;

// The merge window: copies every holding, transaction and history row of one account into
// another; the source keeps its rows.
class TMergeAcc1 : public QDialog
{
    Q_OBJECT

public:
    // What a merge asks of the main window.
    struct Hooks
    {
        std::function<bool()> openAccounts;            // Accounts.cds, a failure told
        std::function<bool()> recalculateShownHolding; // the lot rule over the transactions shown
        std::function<void()> showMerged;              // the tables read again, the account shown
    };

    TMergeAcc1(QWidget *parent, Stores &stores, PostWriter *writer, const DataPaths &paths, Hooks hooks);

    QLabel *Label4 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *CMBFRACC = nullptr;
    QComboBox *CMBTOACC = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

    // The window's own stores on Purchases.cds and History.cds.
    TableStore *ClientDataSet1 = nullptr;
    TableStore *ClientDataSet2 = nullptr;

    QString WKFRST_ACCOUNT;
    QString WKACCOUNTNO;

    void FillAccountLists();
    bool CopyAccount(const QString &from, const QString &to);
    bool OpenMergePurchases();
    bool OpenMergeHistory();

public slots:
    void FormShow();
    void CMBFRACCClick();
    void CMBTOACCChange();
    void OKBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A holding of the target that copies of the same symbol joined.
    struct Join
    {
        QString name;
        std::optional<HoldingAmount> target; // the target's own holding before the merge
        HoldingAmount source;                // the source's holdings of the symbol, made one
    };

    bool appendCopy(TableStore &target, const QVariantList &values);
    bool copyRows(TableStore &source, TableStore &target);
    bool copyHoldings(TableStore &source, TableStore &view);
    bool joinHolding(TableStore &view, int row, const QVariantList &values, bool targetOwned);
    void showAccountRows(TableStore &mainStore, const QString &from);
    bool copyAccountRows(TableStore &mainStore,
                         const QString &from,
                         TableStore &mine,
                         bool (TMergeAcc1::*openMine)());
    bool copyTransactions(const QString &from);
    bool addOpeningPurchase(TableStore &purchases,
                            const QString &symbol,
                            const QString &name,
                            const HoldingAmount &amount);
    // Average costs of the joined holdings that have transactions, worked out from them all.
    bool recalculateJoined(const QString &from);

    Stores &m_stores;
    PostWriter *m_writer;
    DataPaths m_paths;
    Hooks m_hooks;
    QMap<QString, Join> m_joins; // by symbol, of the merge under way
    QStringList m_tradedJoins;   // joined symbols whose cost comes from their transactions
};
