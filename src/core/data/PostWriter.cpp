#include "core/data/PostWriter.h"

#include "core/data/TableStore.h"

#include <QCoreApplication>
#include <QEvent>

PostWriter::PostWriter(QObject *parent)
    : QObject(parent)
{
    // Input events can wait in a queue behind the one that posted; they must not overtake the write.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

PostWriter::~PostWriter()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void PostWriter::watch(TableStore *store)
{
    m_stores.append(store);
    connect(store, &TableStore::tableChanged, this, &PostWriter::changed);
}

void PostWriter::changed()
{
    m_waiting = true;
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
            this,
            [this] {
                m_queued = false;
                flush();
            },
            Qt::QueuedConnection);
}

void PostWriter::flush()
{
    if (!m_waiting || m_batches > 0)
        return;
    m_waiting = false;
    for (const QPointer<TableStore> &store : std::as_const(m_stores)) {
        // Stores on one file share its rows: the first write leaves nothing for the others.
        if (store && store->isOpen() && store->hasUnwrittenChanges() && !store->isFileProtected())
            store->writePosted(); // a failure is kept for the user to be told
    }
}

bool PostWriter::eventFilter(QObject *watched, QEvent *event)
{
    if (m_waiting && m_batches == 0 && event->isInputEvent())
        flush();
    return QObject::eventFilter(watched, event);
}

PostWriter::Batch::Batch(PostWriter *writer)
    : m_writer(writer)
{
    if (m_writer)
        ++m_writer->m_batches;
}

PostWriter::Batch::~Batch()
{
    if (!m_writer)
        return;
    --m_writer->m_batches;
    m_writer->flush();
}
