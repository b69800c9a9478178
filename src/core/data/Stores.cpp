/*
 * Creates seven TableStore children, each from its layout's field list; holdings and holdingsView
 * both take summaryFields, and history and archive both take historyFields.
 */
#include "core/data/Stores.h"

#include "core/data/Layouts.h"
#include "core/data/TableStore.h"

namespace {
// The object names are those of the number formats' table and of the grids' bindings.
TableStore *makeStore(const FieldList &fields, const char *name, QObject *parent)
{
    // Parented to the Stores object, so Qt deletes each store along with it.
    auto *store = new TableStore(fields, parent);
    store->setObjectName(QLatin1String(name));
    return store;
}
} // namespace

Stores::Stores(QObject *parent)
    : QObject(parent)
    , m_holdings(makeStore(summaryFields(), "ClientDataSet1", this))
    , m_holdingsView(makeStore(summaryFields(), "ClientDataSet6", this))
    , m_transactions(makeStore(transactionFields(), "ClientDataSet2", this))
    , m_history(makeStore(historyFields(), "ClientDataSet3", this))
    , m_accounts(makeStore(accountFields(), "ClientDataSet4", this))
    , m_options(makeStore(optionsFields(), "ClientDataSet5", this))
    , m_archive(makeStore(historyFields(), "ClientDataSet8", this))
{
    setObjectName(QStringLiteral("Stores"));
}
