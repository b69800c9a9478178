/*
 * Fills holding names by looking up each holding's symbol over the network, one lookup at a time,
 * either only where the grid shows a blank name or for every holding. RetrieveNames gathers the
 * ids of the rows the holdings store shows, opens a PostWriter batch and makes a NameLookup whose
 * finished signal goes to nameArrived. nameArrived retries a failed lookup once, posts the name to
 * the holding found again by id, then calls lookUpNext for the next id. When no ids are left, or
 * stopRetrieving cancels, endRetrieval restores the cursor, clears the retrieving hook and drops
 * the batch.
 */
#include "gui/quotes/Rename.h"

#include "core/data/TableStore.h"
#include "core/quotes/HttpClient.h"
#include "gui/app/WidgetHelpers.h"
#include "gui/app/Windows.h"
#include "gui/help/HelpWin.h"
#include "gui/quotes/GridColumns.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TReName1::TReName1(QWidget *parent, TableStore &holdings, PostWriter *writer, HttpClient *http, Hooks hooks)
    : QDialog(parent)
    , m_holdings(holdings)
    , m_writer(writer)
    , m_http(http)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("ReName1"));
    setWindowTitle(QStringLiteral(" Retrieve Names for Stocks and Funds"));
    resize(420, 200);

    auto *layout = new QVBoxLayout(this);
    GroupBox1 = named(new QGroupBox(QStringLiteral(" Replace Stock or Fund Names "), this), "GroupBox1");
    auto *choices = new QVBoxLayout(GroupBox1);
    RDName1 = named(new QRadioButton(QStringLiteral(" Replace only Blank Stock Names"), GroupBox1),
                    "RDName1");
    RDName2 = named(
            new QRadioButton(QStringLiteral(" Replace All Stock and Fund Names for Account"), GroupBox1),
            "RDName2");
    RDName1->setChecked(true);
    choices->addWidget(RDName1);
    choices->addWidget(RDName2);
    layout->addWidget(GroupBox1);

    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CloseBtn = named(new QPushButton(QStringLiteral("Close"), this), "CloseBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
    layout->addLayout(rightAlignedRow({OKBtn, CloseBtn, HelpBtn}));

    connect(OKBtn, &QPushButton::clicked, this, &TReName1::OKBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TReName1::CloseBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TReName1::HelpBtnClick);
    FormCreate();
}

void TReName1::FormCreate()
{
    // The program's style sheet is set on the application, so this window has it already.
}

void TReName1::FormShow() {}

void TReName1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TReName1::OKBtnClick()
{
    RetrieveNames();
}

void TReName1::CloseBtnClick()
{
    close();
}

void TReName1::HelpBtnClick()
{
    THelpWin1::showHelp(THelpWin1::NamesSection);
}

void TReName1::RetrieveNames()
{
    // The busy check comes before the cursor and batch are set up, so each override cursor set
    // here is matched by the single restore in endRetrieval.
    if (m_hooks.busy())
        return;
    m_hooks.retrieving(true);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    // The walk goes by the holdings' ids, so no order has to change for it: the holdings grid
    // and the History tab's grid keep the orders the user chose.
    m_batch.emplace(m_writer);
    const TableStore &s = m_holdings;
    // The ids are taken up front from the rows shown now, so a later sort or move in the store
    // does not change which holdings get looked up.
    m_pending.clear();
    for (int row = 0; row < s.rowsShown(); ++row)
        m_pending << s.valueAt(row, s.fieldIndex(u"ID"));
    // Deleting the earlier lookup also drops its connection, so a late answer from a previous run
    // can't reach nameArrived.
    delete m_lookup;
    m_lookup = new NameLookup(m_http, NameSource::fromEnvironment(), this);
    connect(m_lookup, &NameLookup::finished, this, &TReName1::nameArrived);
    // With nothing to look up, this ends the retrieval at once.
    lookUpNext();
}

void TReName1::lookUpNext()
{
    TableStore &s = m_holdings;
    // The loop returns after starting exactly one lookup, so only one request is in flight and
    // m_current and m_symbol always belong to it.
    while (!m_pending.isEmpty()) {
        m_current = m_pending.takeFirst();
        // An id the store no longer has, for example a holding deleted since the walk began, is
        // skipped.
        if (!s.locate(QStringLiteral("ID"), m_current))
            continue;
        const int row = s.recNo();
        const auto text = [this, row](int column) {
            return m_hooks.cellText(row, column);
        };
        // With "Replace only Blank" chosen, a name of only spaces counts as blank and is replaced.
        if (RDName1->isChecked() && !text(HoldingColumn::Name).trimmed().isEmpty())
            continue;
        m_symbol = text(HoldingColumn::Symbol);
        // Reset per holding, so each holding gets its own single retry.
        m_retried = false;
        m_lookup->start(m_symbol);
        return;
    }
    endRetrieval();
}

void TReName1::nameArrived(const NameLookupResult &result)
{
    // A first failure asks again with the same symbol; a second failure moves on without posting,
    // so fail, fail passes the second answer to the answered hook and goes to the next holding.
    if (result.failed && !m_retried) {
        m_retried = true;
        m_lookup->start(m_symbol);
        return;
    }
    m_hooks.answered(result.last);
    // The answer finds its holding by its ID: the user may have sorted meanwhile.
    TableStore &s = m_holdings;
    // The name is posted only for a successful answer that carries a name, when the holding is
    // still found and can be edited.
    if (!result.failed && result.name && s.locate(QStringLiteral("ID"), m_current) && s.edit()) {
        s.setValue(QStringLiteral("Name"), *result.name);
        s.post();
    }
    lookUpNext();
}

void TReName1::stopRetrieving()
{
    // Without a batch no retrieval runs; the batch only exists after RetrieveNames has made
    // m_lookup, so the cancel below has an object to call.
    if (!m_batch)
        return;
    m_lookup->cancel();
    m_pending.clear();
    endRetrieval();
}

void TReName1::endRetrieval()
{
    QGuiApplication::restoreOverrideCursor();
    m_hooks.retrieving(false);
    // Resetting the optional drops the batch opened in RetrieveNames, which is also how
    // stopRetrieving knows no retrieval is running.
    m_batch.reset();
}
