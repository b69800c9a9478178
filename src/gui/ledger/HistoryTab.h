#pragma once

#include "core/data/DataFiles.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class GraphsTab;
class QSplitter;
class QTabWidget;
class QWidget;
class Stores;
class StringGrid;
class TableStore;

// The History tab: dated copies of holdings, made as prices come in or changes are saved, shown
// for the holding chosen in its upper grid; deleting them, and keeping them in the archive first.
class HistoryTab : public QObject
{
    Q_OBJECT

public:
    // What the tab asks of the window it sits in.
    struct Hooks
    {
        std::function<bool()> starting;    // the tables are still being loaded at start
        std::function<bool()> openHistory; // History.cds, a failure told
        std::function<bool()> openArchive; // HistoryArcv.cds, a failure told
        std::function<DataPaths()> paths;
        std::function<void()> layOutGrids;        // every grid of the window
        std::function<QString()> recordType;      // the TranType of a new record
        std::function<bool()> allQuotesRunning;   // records are written once, at the round's end
        std::function<bool()> quoteRunning;       // the charts are drawn once, at the run's end
        std::function<void()> chooseTransactions; // of the holding chosen, on the Purchases tab
        std::function<void(const TableStore &)> statusFollowsHolding;
        std::function<bool(const QString &)> confirm; // through the confirmation window
        std::function<void()> closeWindow;
    };

    // Adds the tab to tabs; graphs draws the history this tab's table shows.
    HistoryTab(Stores &stores, QTabWidget *tabs, GraphsTab &graphs, Hooks hooks);

    QWidget *page() const { return TabItem4; }
    bool isShown() const;
    QList<StringGrid *> grids() const { return {StringGrid3, StringGrid5}; }
    void SetupGrid3();
    void SetupGrid5();

    // A record of the holding the holdings table stands on, as it is now.
    void AddHistoryRecord();
    // The Delete command over the tab: all history, after archiving it, or the record chosen.
    void deleteHistory();
    // The history table shows the records of the holding the second summary view stands on.
    bool filterHistoryToHolding();

public slots:
    void ClientDataSet3BeforePost();
    void StringGrid3Click();
    void StringGrid5Click();

private:
    QWidget *dialogParent() const;
    // Copies every history record into HistoryArcv.cds; false (with a message) when it could not.
    bool ArchiveHistory();

    QTabWidget *m_tabs;
    GraphsTab &m_graphs;
    Hooks m_hooks;
    TableStore *m_holdings;     // holdings
    TableStore *m_history;      // history
    TableStore *m_holdingsView; // second summary view
    TableStore *m_archive;      // history archive

    QWidget *TabItem4 = nullptr;
    QSplitter *Splitter3 = nullptr;
    StringGrid *StringGrid5 = nullptr;
    StringGrid *StringGrid3 = nullptr;
};
