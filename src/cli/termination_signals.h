#pragma once

#include "model/result.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <memory>

namespace tavorin::cli {

// Turns SIGINT and SIGTERM into the Qt signal `received` on the main thread. The signal
// handler only writes the signal number into a pipe that a socket notifier watches, so no Qt
// work ever runs inside it. The previous handlers are back once the object is destroyed. At
// most one instance exists at a time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    static Result<std::unique_ptr<TerminationSignals>> install();
    ~TerminationSignals() override;

    // Whether a termination signal came while an instance was installed; readable from any
    // thread, even while the main thread is held up.
    static bool anyReceived();

signals:
    void received(int signalNumber);

private:
    TerminationSignals(int readEnd, int writeEnd);
    void drainPipe();

    int readEnd_;
    int writeEnd_;
    QSocketNotifier notifier_;
    struct sigaction previousInterrupt_ = {};
    struct sigaction previousTerminate_ = {};
};

}  // namespace tavorin::cli
