#pragma once

// Runs the current thread's event loop while a test waits for something that happens on other
// threads or later in the loop.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace tavorin::testing {

// Processes events until `condition` holds or `timeoutMs` has passed; returns whether it holds.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Processes events for `ms` milliseconds, for checks that something did not happen.
inline void processEventsFor(int ms) {
    waitUntil([] { return false; }, ms);
}

}  // namespace tavorin::testing
