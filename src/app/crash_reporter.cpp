#include "app/crash_reporter.h"

#include <QCoreApplication>
#include <QDir>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <csignal>
#include <cstring>

namespace tavorin::CrashReporter {

namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;

// Prepared before any crash: the handler only reads them.
char reportPath[4096];
char reportHeader[256];
size_t reportHeaderLength = 0;
// An alternate stack, so that a stack overflow can still be reported.
alignas(16) char alternateStack[64 * 1024];

void writeAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void writeNumberLine(int fd, int number) {
    char digits[16];
    int position = sizeof(digits);
    digits[--position] = '\n';
    unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
    do {
        digits[--position] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && position > 0);
    writeAll(fd, digits + position, sizeof(digits) - static_cast<size_t>(position));
}

void handleFatalSignal(int signalNumber) {
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, reportHeader, reportHeaderLength);
        writeNumberLine(fd, signalNumber);
        void* frames[kMaxFrames];
        backtrace_symbols_fd(frames, backtrace(frames, kMaxFrames), fd);
        ::close(fd);
    }
    // SA_RESETHAND has put the default action back: the signal, pending until this handler
    // returns, then ends the process as it would have without us.
    ::raise(signalNumber);
}

}  // namespace

QString reportDirectory(const QProcessEnvironment& environment) {
    const QString stateHome = environment.value(QStringLiteral("XDG_STATE_HOME"));
    const QString base = QDir::isAbsolutePath(stateHome)
                             ? stateHome
                             : QDir(environment.value(QStringLiteral("HOME"), QDir::homePath()))
                                   .filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("tavorin"));
}

QString reportFileName(const QDateTime& startedAt, qint64 pid) {
    return QStringLiteral("crash-%1-%2.txt")
        .arg(startedAt.toString(QStringLiteral("yyyyMMdd-HHmmss")))
        .arg(pid);
}

bool prepare(const QString& directory) {
    if (!QDir().mkpath(directory)) {
        return false;
    }
    const QByteArray path = QFile::encodeName(QDir(directory).filePath(
        reportFileName(QDateTime::currentDateTime(), QCoreApplication::applicationPid())));
    const QByteArray header = QStringLiteral("Tavorin %1 (process %2) crashed with signal ")
                                  .arg(QStringLiteral(TAVORIN_VERSION))
                                  .arg(QCoreApplication::applicationPid())
                                  .toUtf8();
    if (path.size() >= qsizetype(sizeof(reportPath)) ||
        header.size() >= qsizetype(sizeof(reportHeader))) {
        return false;
    }
    std::memcpy(reportPath, path.constData(), size_t(path.size()) + 1);
    std::memcpy(reportHeader, header.constData(), size_t(header.size()));
    reportHeaderLength = size_t(header.size());
    // The first backtrace() loads the unwinder; do it now rather than inside the handler.
    void* frames[1];
    backtrace(frames, 1);
    return true;
}

void installHandlers() {
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = handleFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kFatalSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
}

bool install(const QString& directory) {
    if (!prepare(directory)) {
        return false;
    }
    installHandlers();
    return true;
}

}  // namespace tavorin::CrashReporter
