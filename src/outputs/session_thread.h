#pragma once

#include <QString>
#include <QThread>

#include <functional>

namespace tavorin {

// The thread of one engine session: the session's worker object is moved to a new thread with
// its own event loop, where all of its work runs, and is destroyed on that thread when the
// thread ends. Destroying a SessionThread ends the thread and waits for it.
class SessionThread {
public:
    // Takes `worker`, which must have no parent, and starts the thread at once. The name shows
    // in debuggers (Linux keeps only its first 15 bytes as the system thread name).
    SessionThread(QObject* worker, const QString& name);
    ~SessionThread();
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    // Lets the event loop end after the work in hand, without waiting; the worker is then
    // destroyed on its thread.
    void finish();
    // Calls `handler` on `context`'s thread once the loop has ended. The worker's destruction
    // may still be under way; destroying this object waits for it.
    void whenFinished(const QObject* context, std::function<void()> handler);

private:
    QThread thread_;
};

}  // namespace tavorin
