#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class TableStore;

// Writes the tables of the stores it watches soon after rows are posted or removed through them,
// so a crash loses nothing the user has finished: once the handler that changed them is done, and
// in any case before the next input event is delivered. A row still being edited is not posted
// for it. While a batch holds the writer (a quote run, a merge), changes wait and the end of the
// last batch writes them once.
class PostWriter : public QObject
{
    Q_OBJECT

public:
    explicit PostWriter(QObject *parent = nullptr);
    ~PostWriter() override;

    void watch(TableStore *store);
    bool isWaiting() const { return m_waiting; }
    bool isHeld() const { return m_batches > 0; }
    // Writes what waits now, unless a batch holds it.
    void flush();

    class Batch
    {
    public:
        explicit Batch(PostWriter *writer);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        QPointer<PostWriter> m_writer;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed();

    QList<QPointer<TableStore>> m_stores;
    int m_batches = 0;
    bool m_waiting = false;
    bool m_queued = false;
};
