// The row commands, whose work depends on the tab in front, and the Archived button.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/ledger/HistArch.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"
#include "gui/quotes/QuotesTab.h"

#include <QTabWidget>

void TTillwick1::TAddRowBtnClick()
{
    if (m_purchases->isShown()) {
        m_purchases->startTransaction();
        return;
    }
    if (TabControl1->currentWidget() == m_quotes->page() && m_quotes->addHolding() && !MAC2_FLG)
        m_quotes->showEntryPanel(true);
}

void TTillwick1::TDelBtnClick()
{
    if (m_purchases->isShown())
        m_purchases->deleteTransaction();
    else if (m_history->isShown())
        m_history->deleteHistory();
    else if (TabControl1->currentWidget() == m_quotes->page())
        m_quotes->deleteHolding();
}

void TTillwick1::TSaveBtnClick()
{
    QWidget *tab = TabControl1->currentWidget();
    // What is typed in an entry box counts even if the box still has the focus.
    m_quotes->commitTyping();
    m_purchases->commitTyping();
    if (tab == m_quotes->page()) {
        m_purchases->markChart();
        if (!m_quotes->saveHolding())
            return;
    }
    if (tab == m_purchases->page() && !m_purchases->saveTransaction())
        return;
    if (m_options->historyOnSave() || tab == m_purchases->page())
        m_history->AddHistoryRecord();
    if (tab == m_options->page())
        m_options->SaveOptions();
}

void TTillwick1::TArchiveBtnClick()
{
    HistArch1->show();
    HistArch1->raise();
}
