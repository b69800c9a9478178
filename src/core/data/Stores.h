#pragma once

#include <QObject>

class TableStore;

// The program's table stores, one for each role, named by what they hold. Outside drivers and tests
// reach the tables through these accessors; which file each works on is fixed when it is opened.
class Stores : public QObject
{
    Q_OBJECT

public:
    explicit Stores(QObject *parent = nullptr);

    // The chosen account's holdings, Summary.cds.
    TableStore *holdings() const { return m_holdings; }
    // A second cursor on the rows of Summary.cds, with its own filter and position.
    TableStore *holdingsView() const { return m_holdingsView; }
    // Purchases.cds, History.cds, Accounts.cds, Options.cds and HistoryArcv.cds.
    TableStore *transactions() const { return m_transactions; }
    TableStore *history() const { return m_history; }
    TableStore *accounts() const { return m_accounts; }
    TableStore *options() const { return m_options; }
    TableStore *archive() const { return m_archive; }

private:
    TableStore *m_holdings;
    TableStore *m_holdingsView;
    TableStore *m_transactions;
    TableStore *m_history;
    TableStore *m_accounts;
    TableStore *m_options;
    TableStore *m_archive;
};
