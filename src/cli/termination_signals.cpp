#include "cli/termination_signals.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tavorin::cli {

namespace {

// The pipe the handler writes to; the handler can reach nothing else.
std::atomic<int> handlerPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");
// Set by the handler, for threads that cannot wait for the main thread's event loop.
std::atomic<bool> anySignalReceived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "written inside a signal handler");

extern "C" void writeSignalToPipe(int signalNumber) {
    const int savedErrno = errno;
    anySignalReceived.store(true);
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(handlerPipe.load(), &byte, 1);
    errno = savedErrno;
}

}  // namespace

Result<std::unique_ptr<TerminationSignals>> TerminationSignals::install() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return Error{QStringLiteral("cannot watch for signals: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)))};
    }
    return std::unique_ptr<TerminationSignals>(new TerminationSignals(ends[0], ends[1]));
}

TerminationSignals::TerminationSignals(int readEnd, int writeEnd)
    : readEnd_(readEnd), writeEnd_(writeEnd), notifier_(readEnd, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drainPipe);
    handlerPipe.store(writeEnd_);
    struct sigaction action = {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInterrupt_);
    ::sigaction(SIGTERM, &action, &previousTerminate_);
}

bool TerminationSignals::anyReceived() {
    return anySignalReceived.load();
}

TerminationSignals::~TerminationSignals() {
    ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    ::sigaction(SIGTERM, &previousTerminate_, nullptr);
    handlerPipe.store(-1);
    notifier_.setEnabled(false);
    ::close(readEnd_);
    ::close(writeEnd_);
}

void TerminationSignals::drainPipe() {
    unsigned char byte = 0;
    while (::read(readEnd_, &byte, 1) == 1) {
        emit received(byte);
    }
}

}  // namespace tavorin::cli
