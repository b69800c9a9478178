#pragma once

#include "core/transfer/PeerManager.h"

#include <QFutureWatcher>
#include <QObject>

#include <deque>
#include <functional>

// A table file another copy sent, waiting under a name of its own until it is checked.
struct ReceivedFile
{
    ReceivedResource from; // who sent it; its data is gone by now
    QString sentName;      // the table it claims to be
    QString part;          // where its bytes wait
    qint64 rows = -1;      // once checked: its rows, or -1 when it is no table of that layout
};

// Checks received table files one after another on a worker thread, in the order they arrived:
// reading a large history whole takes seconds, and the window keeps answering meanwhile.
class ReceivedChecks : public QObject
{
    Q_OBJECT

public:
    // Rows of the table file at path of the layout of sentName, or -1; runs on a worker thread.
    using Check = std::function<qint64(const QString &path, const QString &sentName)>;

    explicit ReceivedChecks(Check check, QObject *parent = nullptr);
    ~ReceivedChecks() override;

    void enqueue(ReceivedFile item);
    // Drops every file not yet told, removing its bytes.
    void clear();
    bool isIdle() const { return m_items.empty(); }

Q_SIGNALS:
    // Told on this object's thread, one item at a time and in order.
    void checked(const ReceivedFile &item);

private:
    void startFront();
    void frontChecked();

    Check m_check;
    std::deque<ReceivedFile> m_items; // the front one is being checked
    QFutureWatcher<qint64> m_watcher;
    bool m_telling = false;
};
