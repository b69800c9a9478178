// History records: dated copies of a holding, the History tab, deleting and archiving them.
#include "core/data/DateText.h"
#include "core/data/Layouts.h"
#include "core/data/TableStore.h"
#include "core/data/TextHelpers.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/ledger/GraphsTab.h"
#include "gui/ledger/HistArch.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/seams/MessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

// Appends a history record that copies the listed fields from the current holding, or leaves them
// null when no holding is current. It stamps LastUpdated and the purchases tab's transaction type,
// then posts the record.
void TTillwick1::AddHistoryRecord()
{
    TableStore &h = *ClientDataSet3;
    // A table closed by deleting all history starts again empty, so no record is lost.
    if (!h.isOpen())
        OpenDataFile3();
    if (!h.append()) {
        MessageBox::warning(this, tr("Tillwick"), h.lastError());
        return;
    }
    // A recNo below 0 means no holding is current.
    const bool hasHolding = ClientDataSet1->recNo() >= 0;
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
        h.setValue(name, hasHolding ? ClientDataSet1->value(name) : QVariant());
    }
    h.setValue(QStringLiteral("LastUpdated"), QDateTime::currentDateTime());
    h.setValue(QStringLiteral("TranType"), m_purchases->transactionType());
    h.post();
    // While ALLQUOTES_FLG is set, the record is posted but not written to the file here.
    if (!ALLQUOTES_FLG)
        h.write();
    SetupAllGrids();
    // A quote run draws once, when its last record is in.
    if (!quoteRunning())
        m_graphs->chartFollowsHistory();
}

// Null amounts become 0, and Extension is worked out again over any copied value: Quantity 10 at
// Price 2.5 gives 25. Both date fields take the same moment.
void TTillwick1::ClientDataSet3BeforePost()
{
    TableStore &h = *ClientDataSet3;
    for (const char *field : {"Quantity", "Price", "Extension"}) {
        if (h.value(QLatin1String(field)).isNull())
            h.setValue(QLatin1String(field), 0.0);
    }
    h.setValue(QStringLiteral("Extension"),
               h.value(QStringLiteral("Quantity")).toDouble() * h.value(QStringLiteral("Price")).toDouble());
    const QDateTime now = QDateTime::currentDateTime();
    h.setValue(QStringLiteral("LastUpdated"), now);
    h.setValue(QStringLiteral("DateCreated"), FlopDate(now));
}

// Ignored while FIRSTTIME_FLG is set. Otherwise the status follows the clicked holding and the
// history moves to that holding's first record.
void TTillwick1::StringGrid5Click()
{
    if (FIRSTTIME_FLG)
        return;
    statusFollowsHolding(*ClientDataSet6);
    if (filterHistoryToHolding())
        ClientDataSet3->first();
}

bool TTillwick1::filterHistoryToHolding()
{
    // With history closed, no filter is set and the graphs are not told; the false result skips
    // the move to the first record.
    if (!ClientDataSet3->isOpen())
        return false;
    const QString account = ClientDataSet6->value(QStringLiteral("AccountNo")).toString();
    const QString symbol = ClientDataSet6->value(QStringLiteral("Symbol")).toString();
    ClientDataSet3->setFilter(holdingFilter(account, symbol));
    // The graphs keep this holding for Show Current Stock.
    m_graphs->followHolding(account, symbol);
    return true;
}

void TTillwick1::StringGrid3Click()
{
    if (FIRSTTIME_FLG)
        return;
    m_purchases->filterTransactionsToHolding();
}

// Copies every history record into the archive. Returns false when the archive will not open;
// otherwise it returns whether the write succeeded, closing the archive either way.
bool TTillwick1::ArchiveHistory()
{
    TableStore &archive = *ClientDataSet8;
    if (!OpenDataFile8()) {
        MessageBox::warning(this, tr("Tillwick"), archive.lastError());
        return false;
    }
    TableStore &h = *ClientDataSet3;
    // Clearing the filter first makes every record count, not only the shown ones.
    h.setFilter(QString());
    const int fields = h.fieldCount();
    for (int row = 0; row < h.rowsShown(); ++row) {
        archive.append();
        for (int field = 0; field < fields; ++field) {
            const QString name = h.fields().at(field).name;
            const QVariant value = h.valueAt(row, field);
            // ID and null values are not copied.
            if (name != QLatin1String("ID") && !value.isNull())
                archive.setValue(name, value);
        }
        archive.post();
    }
    const bool written = archive.write();
    archive.close();
    return written;
}

// Yes deletes all history after archiving it. No offers to delete only the current record, named
// by the symbol and name captured before the question.
void TTillwick1::deleteHistory()
{
    TableStore &h = *ClientDataSet3;
    QString holding;
    if (h.isOpen() && h.recNo() >= 0) {
        const QString symbol = h.value(QStringLiteral("Symbol")).toString();
        const QString name = h.value(QStringLiteral("Name")).toString();
        if (!symbol.isEmpty() && !name.isEmpty())
            holding = symbol + QStringLiteral(" - ") + name;
    }
    const auto answer = MessageBox::warning(this,
                                            tr("Tillwick"),
                                            QStringLiteral("Do You want to Delete All History from the "
                                                           "Stock History List ?"),
                                            QMessageBox::Yes | QMessageBox::No);
    // Any answer but No takes the delete-all path.
    if (answer != QMessageBox::No) {
        // A history file that could not be read is the user's data: it is neither archived nor deleted.
        if (h.isFileProtected()) {
            MessageBox::warning(this,
                                tr("Tillwick"),
                                tr("%1 could not be read, so the history is left as it is: nothing was "
                                   "archived or deleted.")
                                        .arg(QDir::toNativeSeparators(h.fileName())));
            return;
        }
        // Nothing is deleted unless every record is safe in the archive.
        if (!ArchiveHistory())
            return;
        const QString path = paths().tablePath(TableFileName::History);
        if (!QFile::exists(path)) {
            // The table stays open, empty, so later history records are kept.
            h.removeShown();
            h.write();
            return;
        }
        // Otherwise the file is closed and removed, and the program closes after the message.
        h.close();
        if (!QFile::remove(path)) {
            // Everything is in the archive: leave no second copy behind.
            OpenDataFile3();
            h.removeShown();
            h.close();
        }
        MessageBox::warning(this,
                            tr("Tillwick"),
                            QStringLiteral("Program closing due to lack of demand."),
                            QMessageBox::Ok);
        close();
        return;
    }
    if (holding.isEmpty())
        return;
    if (!confirm(QStringLiteral("Do You want to Delete: ") + holding
                 + QStringLiteral(" from the Stock History List ?")))
        return;
    // The recordCount guard keeps remove away from an empty table; the file is written either way.
    if (h.recordCount() > 0)
        h.remove();
    h.write();
}

// Shows the archive dialog, or brings it to the front if it is already open.
void TTillwick1::TArchiveBtnClick()
{
    HistArch1->show();
    HistArch1->raise();
}
