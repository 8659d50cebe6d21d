// How long the main thread's event loop stood still: a 1 ms timer on the
// main thread, and the longest time between two of its ticks. Whatever
// holds the loop (a slot, a deferred delete, a call of the test's own)
// shows as a gap, as it would freeze a host's window.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

class MainThreadGaps
{
public:
    MainThreadGaps()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        clock.start();
        timer.start(1);
    }

    // The longest gap until now, the time since the last tick included.
    qint64 longestMs() const { return std::max(longest, clock.elapsed() - last); }

private:
    void tick()
    {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    }

    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};
