#include "outputs/session_thread.h"

#include <QObject>

namespace tavorin {

SessionThread::SessionThread(QObject* worker, const QString& name) {
    thread_.setObjectName(name);
    worker->moveToThread(&thread_);
    // Emitted on the session thread once its loop has ended; the deletion is carried out there
    // before the thread exits.
    QObject::connect(&thread_, &QThread::finished, worker, &QObject::deleteLater);
    thread_.start();
}

SessionThread::~SessionThread() {
    finish();
    thread_.wait();
}

void SessionThread::finish() {
    thread_.quit();
}

void SessionThread::whenFinished(const QObject* context, std::function<void()> handler) {
    QObject::connect(&thread_, &QThread::finished, context, std::move(handler),
                     Qt::QueuedConnection);
}

}  // namespace tavorin
