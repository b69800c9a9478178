/*
 * Process-wide record of failing paths and their queued messages, shared through one static
 * instance.
 */
#include "core/data/WriteFailures.h"

WriteFailures &WriteFailures::instance()
{
    static WriteFailures failures;
    return failures;
}

void WriteFailures::failed(const QString &path, const QString &message)
{
    // A repeated failure of the same path queues nothing and emits no signal.
    if (m_failing.contains(path))
        return;
    m_failing.insert(path);
    m_untold.append(message);
    emit failureAdded();
}

void WriteFailures::succeeded(const QString &path)
{
    m_failing.remove(path);
}

QStringList WriteFailures::takeUntold()
{
    return std::exchange(m_untold, {});
}
