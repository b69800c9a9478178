#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// The table files that could not be written. Each is told once, until a write to it succeeds
// again, so a timer or a loop that keeps failing does not repeat the same message.
class WriteFailures : public QObject
{
    Q_OBJECT

public:
    static WriteFailures &instance();

    void failed(const QString &path, const QString &message);
    void succeeded(const QString &path);

    bool isFailing(const QString &path) const { return m_failing.contains(path); }
    // The messages not told yet, in the order they came; taking them counts as telling them.
    QStringList takeUntold();

Q_SIGNALS:
    // A failure waits to be told.
    void failureAdded();

private:
    QSet<QString> m_failing;
    QStringList m_untold;
};
