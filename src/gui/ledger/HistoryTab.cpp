// History records: dated copies of a holding, the History tab, deleting and archiving them.
#include "gui/ledger/HistoryTab.h"

#include "core/data/DateText.h"
#include "core/data/Layouts.h"
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/binding/StringGrid.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/GridPage.h"
#include "gui/quotes/GridLayouts.h"
#include "gui/seams/MessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTabWidget>

// The page is built and added to the tab widget before the stores are bound, and posting to the
// history store runs ClientDataSet3BeforePost from then on.
HistoryTab::HistoryTab(Stores &stores, QTabWidget *tabs, GraphsTab &graphs, Hooks hooks)
    : QObject(tabs)
    , m_tabs(tabs)
    , m_graphs(graphs)
    , m_hooks(std::move(hooks))
    , m_holdings(stores.holdings())
    , m_history(stores.history())
    , m_holdingsView(stores.holdingsView())
    , m_archive(stores.archive())
{
    const GridPage grids = makeGridPage(
            "TabItem4", "Splitter3", "StringGrid5", tr("Holdings"), "StringGrid3", tr("History"));
    TabItem4 = grids.page;
    Splitter3 = grids.splitter;
    StringGrid5 = grids.upper;
    StringGrid3 = grids.lower;
    tabs->addTab(TabItem4, QStringLiteral("History"));

    // The hook is set before any grid is bound, so every record posted from any path gets its null
    // amounts zeroed and its Extension and dates set.
    m_history->setBeforePost([this](TableStore &) { ClientDataSet3BeforePost(); });
    StringGrid5->setReadOnly(true);
    StringGrid5->setRowSelection(true);
    connect(StringGrid5, &StringGrid::selectionChanged, this, &HistoryTab::StringGrid5Click);
    StringGrid3->setReadOnly(true);
    StringGrid3->setRowSelection(true);
    connect(StringGrid3, &StringGrid::selectionChanged, this, &HistoryTab::StringGrid3Click);
    StringGrid3->setStore(m_history, QStringLiteral("ClientDataSet3"));
    StringGrid5->setStore(m_holdingsView, QStringLiteral("ClientDataSet6"));
}

QWidget *HistoryTab::dialogParent() const
{
    return TabItem4->window();
}

bool HistoryTab::isShown() const
{
    // True only while this page is the tab widget's current page, not merely while the window is
    // visible.
    return m_tabs->currentWidget() == TabItem4;
}

void HistoryTab::SetupGrid3()
{
    layOutHistoryGrid(StringGrid3);
}

void HistoryTab::SetupGrid5()
{
    layOutHoldingsSummaryGrid(StringGrid5);
}

void HistoryTab::AddHistoryRecord()
{
    // The record is built field by field from the holdings row, then stamped, posted and, outside
    // a full quote round, written to disk.
    TableStore &h = *m_history;
    // A table closed by deleting all history starts again empty, so no record is lost.
    if (!h.isOpen())
        m_hooks.openHistory();
    if (!h.append()) {
        MessageBox::warning(dialogParent(), tr("Tillwick"), h.lastError());
        return;
    }
    // With no current holdings row (recNo below zero), each copied field is set to null;
    // ClientDataSet3BeforePost then turns Quantity, Price and Extension into 0.
    const bool hasHolding = m_holdings->recNo() >= 0;
    for (const char *field : {"FrstAccountNo",
                              "AccountNo",
                              "Symbol",
                              "Name",
                              "Quantity",
                              "Price",
                              "Extension",
                              "AveCost",
                              "Difference",
                              "PercentDiff"}) {
        const QLatin1String name(field);
        h.setValue(name, hasHolding ? m_holdings->value(name) : QVariant());
    }
    h.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
    h.setValue(QStringLiteral("TranType"), m_hooks.recordType());
    // Posting runs ClientDataSet3BeforePost, which recomputes Extension and overwrites
    // LastUpdated.
    h.post();
    // During a full quote round the rows stay in memory and are written together at the round's
    // end.
    if (!m_hooks.allQuotesRunning())
        h.write();
    m_hooks.layOutGrids();
    // A quote run draws once, when its last record is in.
    if (!m_hooks.quoteRunning())
        m_graphs.chartFollowsHistory();
}

void HistoryTab::ClientDataSet3BeforePost()
{
    TableStore &h = *m_history;
    // Only these three fields are zeroed when null; the other copied fields may stay null.
    for (const char *field : {"Quantity", "Price", "Extension"}) {
        if (h.value(QLatin1String(field)).isNull())
            h.setValue(QLatin1String(field), 0.0);
    }
    // Extension is always recomputed rather than trusted; for example, Quantity 10 and Price 2.5
    // give 25.
    h.setValue(QStringLiteral("Extension"),
               h.value(QStringLiteral("Quantity")).toDouble() * h.value(QStringLiteral("Price")).toDouble());
    const QDateTime now = QDateTime::currentDateTime();
    h.setValue(QStringLiteral("LastUpdated"), now);
    h.setValue(QStringLiteral("DateCreated"), FlopDate(now));
}

void HistoryTab::StringGrid5Click()
{
    // Selection changes fired while the tables load at start are ignored.
    if (m_hooks.starting())
        return;
    m_hooks.statusFollowsHolding(*m_holdingsView);
    // The history grid moves to its first record only when a filter was actually applied.
    if (filterHistoryToHolding())
        m_history->first();
}

bool HistoryTab::filterHistoryToHolding()
{
    // With the history table closed, neither the filter nor the graphs change, and false is
    // returned.
    if (!m_history->isOpen())
        return false;
    const QString account = m_holdingsView->value(QStringLiteral("AccountNo")).toString();
    const QString symbol = m_holdingsView->value(QStringLiteral("Symbol")).toString();
    m_history->setFilter(holdingFilter(account, symbol));
    m_graphs.followHolding(account, symbol);
    return true;
}

void HistoryTab::StringGrid3Click()
{
    if (m_hooks.starting())
        return;
    m_hooks.chooseTransactions();
}

bool HistoryTab::ArchiveHistory()
{
    TableStore &archive = *m_archive;
    if (!m_hooks.openArchive()) {
        MessageBox::warning(dialogParent(), tr("Tillwick"), archive.lastError());
        return false;
    }
    TableStore &h = *m_history;
    // The filter is cleared first so rowsShown covers every history record, not just the chosen
    // holding's.
    h.setFilter(QString());
    const int fields = h.fieldCount();
    for (int row = 0; row < h.rowsShown(); ++row) {
        archive.append();
        for (int field = 0; field < fields; ++field) {
            const QString name = h.fields().at(field).name;
            const QVariant value = h.valueAt(row, field);
            // ID is never copied, and null values leave the archive's field unset.
            if (name != QLatin1String("ID") && !value.isNull())
                archive.setValue(name, value);
        }
        archive.post();
    }
    // The archive is closed whether or not the write succeeded; the result is that of the write
    // alone.
    const bool written = archive.write();
    archive.close();
    return written;
}

void HistoryTab::deleteHistory()
{
    TableStore &h = *m_history;
    QString holding;
    // The chosen record's text is read before the question, because archiving clears the filter
    // and moves the table.
    if (h.isOpen() && h.recNo() >= 0) {
        const QString symbol = h.value(QStringLiteral("Symbol")).toString();
        const QString name = h.value(QStringLiteral("Name")).toString();
        if (!symbol.isEmpty() && !name.isEmpty())
            holding = symbol + QStringLiteral(" - ") + name;
    }
    const auto answer = MessageBox::warning(dialogParent(),
                                            tr("Tillwick"),
                                            QStringLiteral("Do You want to Delete All History from the "
                                                           "Stock History List ?"),
                                            QMessageBox::Yes | QMessageBox::No);
    // Any answer but No, including a closed dialog, takes the delete-all path.
    if (answer != QMessageBox::No) {
        // A history file that could not be read is the user's data: it is neither archived nor deleted.
        if (h.isFileProtected()) {
            MessageBox::warning(dialogParent(),
                                tr("Tillwick"),
                                tr("%1 could not be read, so the history is left as it is: nothing was "
                                   "archived or deleted.")
                                        .arg(QDir::toNativeSeparators(h.fileName())));
            return;
        }
        // Nothing is deleted unless every record is safe in the archive.
        if (!ArchiveHistory())
            return;
        const QString path = m_hooks.paths().tablePath(TableFileName::History);
        // ArchiveHistory has cleared the filter, so removeShown here empties the whole table.
        if (!QFile::exists(path)) {
            // The table stays open, empty, so later history records are kept.
            h.removeShown();
            h.write();
            return;
        }
        // The table is closed before the file is removed, then the window is closed, so the table
        // is reopened on next start.
        h.close();
        if (!QFile::remove(path)) {
            // Everything is in the archive: leave no second copy behind.
            m_hooks.openHistory();
            h.removeShown();
            h.close();
        }
        MessageBox::warning(dialogParent(),
                            tr("Tillwick"),
                            QStringLiteral("Program closing due to lack of demand."),
                            QMessageBox::Ok);
        m_hooks.closeWindow();
        return;
    }
    // After a No, a single record is deleted only when both Symbol and Name were known and the
    // second question is confirmed.
    if (holding.isEmpty())
        return;
    if (!m_hooks.confirm(QStringLiteral("Do You want to Delete: ") + holding
                         + QStringLiteral(" from the Stock History List ?")))
        return;
    // The record count is checked so remove is never called on an empty table, but the table is
    // written either way.
    if (h.recordCount() > 0)
        h.remove();
    h.write();
}
