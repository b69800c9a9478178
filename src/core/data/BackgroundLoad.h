#pragma once

#include "core/data/Columns.h"
#include "core/data/RowOrder.h"
#include "core/data/TableFile.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The rows of a table file read on threads of their own while the program goes on, and put in
// the order a store asked for.
class BackgroundLoad
{
public:
    // onDone runs on the loading thread once the rows are in or the read failed.
    BackgroundLoad(const QString &path,
                   const FieldList &fields,
                   const std::vector<int> &orderFields,
                   std::function<void()> onDone);
    // Stops the read and waits for its threads.
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad &) = delete;
    BackgroundLoad &operator=(const BackgroundLoad &) = delete;

    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // The rows are needed now: returns once they are in, held back or not.
    void wait();

    // After wait().
    const TableFile::Result &result() const { return m_result; }
    Columns &rows() { return m_rows; }
    std::shared_ptr<RowOrder> order() { return m_order; }

    // Tests hold loads back to see the program while one is pending; a load that is waited for
    // goes ahead all the same.
    static void setHeld(bool held);

private:
    void run();

    QString m_path;
    FieldList m_fields;
    std::function<void()> m_onDone;
    TableFile::Result m_result;
    Columns m_rows;
    std::shared_ptr<RowOrder> m_order;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
    bool m_wanted = false; // under the hold's lock
    std::thread m_thread;
};
