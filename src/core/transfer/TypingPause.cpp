/*
 * Tracks the latest key press on a monotonic clock and says how long until the typing has been
 * quiet for the set time.
 */
#include "core/transfer/TypingPause.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

TypingPause::TypingPause(qint64 quietMs, QObject *parent)
    : QObject(parent)
    , m_quietMs(quietMs)
{
    m_clock.start();
}

void TypingPause::keyPressed(qint64 atMs)
{
    m_lastKey = std::max(m_lastKey, atMs);
}

qint64 TypingPause::waitLeft(qint64 nowMs) const
{
    if (m_lastKey < 0)
        return 0;
    // E.g. quiet 1500, last key at 1000, now 1800: 700 left. The clamp keeps the result between 0
    // and the quiet time.
    return std::clamp(m_lastKey + m_quietMs - nowMs, qint64(0), m_quietMs);
}

void TypingPause::watchApplication()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool TypingPause::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        keyPressed(now());
    return QObject::eventFilter(watched, event);
}
