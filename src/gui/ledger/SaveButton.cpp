// The Save button, whose work depends on the tab in front, and the Archived button.
#include "core/data/Stores.h"
#include "core/data/TableStore.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/binding/FieldBinder.h"
#include "gui/ledger/HistArch.h"
#include "gui/ledger/HistoryTab.h"
#include "gui/ledger/PurchasesTab.h"

#include <QTabWidget>

void TTillwick1::TSaveBtnClick()
{
    QWidget *tab = TabControl1->currentWidget();
    // What is typed in an entry box counts even if the box still has the focus.
    for (FieldBinder *binder : std::as_const(m_entryBinders))
        binder->commit();
    m_purchases->commitTyping();
    if (tab == TabItem1) {
        m_purchases->markChart();
        if (m_stores->holdings()->isEditing()) {
            const QString symbol = m_stores->holdings()->value(QStringLiteral("Symbol")).toString();
            if (symbol.isEmpty()) {
                confirm(QStringLiteral("You cannot Save a Stock Entry without a Valid Symbol."));
                return;
            }
            // A name the user typed is kept; the symbol only stands in for a missing one.
            if (m_stores->holdings()->value(QStringLiteral("Name")).toString().isEmpty())
                m_stores->holdings()->setValue(QStringLiteral("Name"), symbol);
            m_stores->holdings()->post();
            m_stores->holdings()->write();
            m_stores->holdings()->close();
            m_stores->holdings()->open();
            SetupGrid1();
        }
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
