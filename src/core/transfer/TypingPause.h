#pragma once

#include <QElapsedTimer>
#include <QObject>

// Whether the user's typing has paused, from the times of their key presses: a question that
// pops up while they type would take keystrokes meant for the window, so it waits for a pause.
class TypingPause : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kQuietMs = 1500;

    explicit TypingPause(qint64 quietMs = kQuietMs, QObject *parent = nullptr);

    // A key was pressed at atMs, on the clock now() reads.
    void keyPressed(qint64 atMs);
    // Milliseconds from nowMs until the typing counts as paused; 0 once it does.
    qint64 waitLeft(qint64 nowMs) const;
    bool isPaused(qint64 nowMs) const { return waitLeft(nowMs) == 0; }

    // Feeds it every key press the application delivers, timed by now().
    void watchApplication();
    // Milliseconds on a clock that never goes back.
    qint64 now() const { return m_clock.elapsed(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 m_quietMs;
    qint64 m_lastKey = -1; // none yet
    QElapsedTimer m_clock;
};
