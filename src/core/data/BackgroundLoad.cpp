/*
 * Reads a table file on its own thread and sorts the rows into the requested order, so the caller
 * can keep going. The constructor starts the thread, which first waits while a process-wide hold
 * is set, unless the load is wanted or cancelled. wait() marks the load wanted and joins; the
 * destructor sets the cancel flag, which the read also polls, and joins. All loads share one hold,
 * so setHeld affects every pending load at once.
 */
#include "core/data/BackgroundLoad.h"

#include <condition_variable>
#include <mutex>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
// One shared hold for every load; its mutex also guards each load's m_wanted, so the wait
// predicate reads consistent state.
struct Hold
{
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
};

Hold &hold()
{
    // A function-local static is built on first use, so a load started during static
    // initialisation still finds it ready.
    static Hold h;
    return h;
}

// The window has the first claim on the processor while it starts and answers the user; the
// threads a load starts from here take this priority with them.
void yieldToTheWindow()
{
#ifdef Q_OS_LINUX
    // Applies to the calling thread only, raising its nice value by 10 so it yields to the thread
    // that runs the window.
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
#endif
}
} // namespace

BackgroundLoad::BackgroundLoad(const QString &path,
                               const FieldList &fields,
                               const std::vector<int> &orderFields,
                               std::function<void()> onDone)
    : m_path(path)
    , m_fields(fields)
    , m_onDone(std::move(onDone))
{
    // Created before the thread starts, because run() writes the sorted row order into it.
    m_order = std::make_shared<RowOrder>();
    m_order->fields = orderFields;
    m_thread = std::thread([this] { run(); });
}

BackgroundLoad::~BackgroundLoad()
{
    m_cancel = true;
    {
        // Taking and dropping the lock means run() is either before its predicate check, where it
        // will see m_cancel, or already waiting, where the notify reaches it; without it the
        // wake-up could be lost and join would block.
        const std::lock_guard lock(hold().mutex);
    }
    hold().changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundLoad::run()
{
    yieldToTheWindow();
    {
        std::unique_lock lock(hold().mutex);
        // Passes at once when nothing is held; otherwise only setHeld(false), wait() or the
        // destructor lets it through.
        hold().changed.wait(lock, [this] { return !hold().held || m_wanted || m_cancel; });
    }
    TableFile::ReadOptions options;
    options.cancel = &m_cancel;
    m_result = TableFile::read(m_path, &m_fields, m_rows, options);
    // Rows are sorted only after a successful read; a failed read leaves them unsorted, with the
    // reason in m_result.
    if (m_result)
        sortRows(m_rows, m_order->fields, m_order->rows);
    // The release pairs with the acquire in isDone(), so a thread that sees true also sees m_rows
    // and m_result complete.
    m_done.store(true, std::memory_order_release);
    // A cancelled load stays silent, because its owner is already being destroyed.
    if (m_onDone && !m_cancel)
        m_onDone();
}

void BackgroundLoad::wait()
{
    {
        const std::lock_guard lock(hold().mutex);
        m_wanted = true;
    }
    hold().changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundLoad::setHeld(bool held)
{
    {
        const std::lock_guard lock(hold().mutex);
        hold().held = held;
    }
    hold().changed.notify_all();
}
