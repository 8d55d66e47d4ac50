#include "diagnostics/tv_log.h"

#include <QByteArray>
#include <QDateTime>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavorin {
namespace {

constexpr const char* kDefaultLogPath = "/tmp/tavorin.log";

std::atomic<bool> logToStandardError = false;

bool isStandardErrorAsked() {
    if (logToStandardError.load(std::memory_order_relaxed)) {
        return true;
    }
    const char* asked = std::getenv("TAVORIN_LOG_STDERR");
    return asked != nullptr && std::strcmp(asked, "1") == 0;
}

const char* logFilePath() {
    const char* path = std::getenv("TAVORIN_LOG_PATH");
    return path != nullptr && *path != '\0' ? path : kDefaultLogPath;
}

QByteArray logLine(const QString& message) {
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return (QLatin1Char('[') + time + QLatin1String("] ") + message + QLatin1Char('\n')).toUtf8();
}

void writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, size_t(remaining));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        remaining -= written;
    }
}

// A second link would let the lines land in a file that another name points at.
bool isOwnRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
           status.st_uid == ::geteuid();
}

// O_NOFOLLOW refuses a symbolic link planted at the path; O_NONBLOCK keeps a FIFO planted
// there from blocking the open (regular files ignore it).
void appendToLogFile(const QByteArray& line) {
    const int fd = ::open(
        logFilePath(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        return;
    }
    if (isOwnRegularFile(fd)) {
        writeAll(fd, line);
    }
    ::close(fd);
}

}  // namespace

void tvLog(const QString& message) {
    const QByteArray line = logLine(message);
    if (isStandardErrorAsked()) {
        writeAll(STDERR_FILENO, line);
    }
    appendToLogFile(line);
}

void tvNotice(const QString& message) {
    static std::mutex mutex;
    static std::set<QString> shown;
    const std::lock_guard lock(mutex);
    if (shown.insert(message).second) {
        writeAll(STDERR_FILENO, (QString::fromLocal8Bit(program_invocation_short_name) +
                                 QLatin1String(": ") + message + QLatin1Char('\n'))
                                    .toUtf8());
    }
}

void setLogToStandardError(bool enabled) {
    logToStandardError.store(enabled, std::memory_order_relaxed);
}

}  // namespace tavorin
