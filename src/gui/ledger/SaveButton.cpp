// The Save button: what it saves depends on the tab in front.
#include "core/data/TableStore.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/Tillwick.h"
#include "gui/binding/FieldBinder.h"
#include "gui/seams/MessageBox.h"

#include <QTabWidget>

void TTillwick1::TSaveBtnClick()
{
    QWidget *tab = TabControl1->currentWidget();
    // What is typed in an entry box counts even if the box still has the focus.
    for (FieldBinder *binder : std::as_const(m_entryBinders))
        binder->commit();
    if (tab == TabItem1) {
        WKTRANSACTION = QStringLiteral("Chart");
        if (ClientDataSet1->isEditing()) {
            const QString symbol = ClientDataSet1->value(QStringLiteral("Symbol")).toString();
            if (symbol.isEmpty()) {
                confirm(QStringLiteral("You cannot Save a Stock Entry without a Valid Symbol."));
                return;
            }
            // A name the user typed is kept; the symbol only stands in for a missing one.
            if (ClientDataSet1->value(QStringLiteral("Name")).toString().isEmpty())
                ClientDataSet1->setValue(QStringLiteral("Name"), symbol);
            ClientDataSet1->post();
            ClientDataSet1->write();
            ClientDataSet1->close();
            ClientDataSet1->open();
            SetupGrid1();
        }
    }
    if (tab == TabItem2) {
        TableStore &t = *ClientDataSet2;
        if (t.value(QStringLiteral("Transaction")).toString() == QLatin1String("Sell")) {
            // The sale is checked against its own holding, whatever the other grids show.
            if (t.value(QStringLiteral("Quantity")).toDouble()
                > transactionHoldingValue(QStringLiteral("Quantity")).toDouble()) {
                confirm(QStringLiteral(
                        "The Sell Quantity cannot be Greater than Total Quantities Purchase."));
                return;
            }
            if (t.value(QStringLiteral("TransactionDate")).toString() < WKFRSTTRANDATE) {
                confirm(QStringLiteral("The Sell Date cannot be Earlier than the Purchase Date."));
                return;
            }
        }
        if (t.isEditing()) {
            offerOpeningPurchase();
            t.post();
            t.write();
            t.close();
            OpenDataFile2();
        }
    }
    if (m_options->historyOnSave() || tab == TabItem2)
        AddHistoryRecord();
    if (tab == m_options->page())
        m_options->SaveOptions();
}
