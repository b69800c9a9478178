#include "core/transfer/ReceivedChecks.h"

#include <QFile>
#include <QPromise>
#include <QThreadPool>

#include <memory>

ReceivedChecks::ReceivedChecks(Check check, QObject *parent)
    : QObject(parent)
    , m_check(std::move(check))
{
    connect(&m_watcher, &QFutureWatcher<qint64>::finished, this, &ReceivedChecks::frontChecked);
}

ReceivedChecks::~ReceivedChecks()
{
    clear();
}

void ReceivedChecks::enqueue(ReceivedFile item)
{
    m_items.push_back(std::move(item));
    if (m_items.size() == 1 && !m_telling)
        startFront();
}

void ReceivedChecks::clear()
{
    // A check under way reads its file to the end; removing the name does not disturb it.
    for (const ReceivedFile &item : m_items)
        QFile::remove(item.part);
    m_items.clear();
}

void ReceivedChecks::startFront()
{
    // A shared promise: the pool takes only copyable work.
    auto promise = std::make_shared<QPromise<qint64>>();
    m_watcher.setFuture(promise->future());
    QThreadPool::globalInstance()->start(
            [promise, check = m_check, path = m_items.front().part, name = m_items.front().sentName] {
                promise->start();
                promise->addResult(check(path, name));
                promise->finish();
            });
}

void ReceivedChecks::frontChecked()
{
    if (m_items.empty())
        return; // cleared while it ran
    ReceivedFile item = std::move(m_items.front());
    m_items.pop_front();
    item.rows = m_watcher.future().resultCount() > 0 ? m_watcher.result() : -1;
    // The receiver may ask the user here; files arriving meanwhile wait their turn.
    m_telling = true;
    emit checked(item);
    m_telling = false;
    if (!m_items.empty())
        startFront();
}
