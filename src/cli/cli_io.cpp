/*
 * Gives the CLI commands their helpers for reading input, writing output and reporting errors.
 * Writes to standard output go through writeStandardOutput and flushStandardOutput, which keep
 * only the first failure's errno in a file-level variable; finishStandardOutput turns that into
 * one Error at the end. File output is chosen by the path's stat result: a regular or missing file
 * is replaced through QSaveFile, while a character device, FIFO or socket is written into
 * directly.
 */
#include "cli/cli_io.h"

#include <cmath>

#include "model/project_file.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace tavorin::cli {
namespace {

// The system's error number of the first write to standard output that failed, or 0.
int standardOutputErrno = 0;

void noteStandardOutputFailure() {
    if (standardOutputErrno == 0) {
        // errno is cleared before each write, so zero here means the call failed without setting
        // it; EIO is recorded then so the failure is not lost.
        standardOutputErrno = errno != 0 ? errno : EIO;
    }
}

void writeStandardOutput(const QByteArray& bytes) {
    errno = 0;
    // A short count marks the failure; errno is read right after, before another call can change
    // it.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())) {
        noteStandardOutputFailure();
    }
}

Error cannotWrite(const QString& path, const QString& reason) {
    return Error{QStringLiteral("%1: cannot write: %2").arg(path, reason)};
}

std::optional<Error> replaceAtomically(const QByteArray& bytes, const QString& path) {
    QSaveFile file(path);
    // QSaveFile writes a temporary file and renames it over the path only on commit, so a failed
    // open, short write or failed commit leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return cannotWrite(path, file.errorString());
    }
    return std::nullopt;
}

// A device, FIFO or socket is not a file to replace: the bytes go into it.
std::optional<Error> writeInto(const QByteArray& bytes, const QString& path) {
    QFile file(path);
    // Unbuffered sends each write straight to the device, so a short count is seen here instead of
    // at close.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size()) {
        return cannotWrite(path, file.errorString());
    }
    file.close();
    // Closing can still fail, so the device's error is checked after it.
    if (file.error() != QFileDevice::NoError) {
        return cannotWrite(path, file.errorString());
    }
    return std::nullopt;
}

}  // namespace

int fail(const QString& message) {
    const QByteArray line = QStringLiteral("tavorin-cli: %1\n").arg(message).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    return kExitError;
}

void flushStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0) {
        noteStandardOutputFailure();
    }
}

void printLine(const QString& text) {
    writeStandardOutput((text + QLatin1Char('\n')).toUtf8());
}

Result<QByteArray> readInput(const QString& path) {
    QFile file;
    // "-" wraps standard input; otherwise the comma expression sets the file name before opening.
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        return Error{QStringLiteral("%1: cannot open: %2").arg(path, file.errorString())};
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails, so the error flag is checked
    // separately.
    if (file.error() != QFileDevice::NoError) {
        return Error{QStringLiteral("%1: cannot read: %2").arg(path, file.errorString())};
    }
    return bytes;
}

Result<Project> readProject(const QString& path) {
    auto bytes = readInput(path);
    if (!bytes) {
        return bytes.error();
    }
    auto project = ProjectFile::decode(bytes.value());
    if (!project) {
        // The decoder's description is prefixed with the path, as in "show.tvrn: <description>".
        return Error{QStringLiteral("%1: %2").arg(path, project.error().description)};
    }
    return std::move(project).value();
}

std::optional<Error> writeOutput(const QByteArray& bytes, const std::optional<QString>& path) {
    if (!path) {
        writeStandardOutput(bytes);
        flushStandardOutput();
        return std::nullopt;  // finishStandardOutput() reports a failure, once
    }
    struct stat status {};
    // stat follows symbolic links, so a link to a FIFO is written into rather than replaced.
    if (::stat(QFile::encodeName(*path).constData(), &status) != 0) {
        // A missing path (ENOENT) is a new file and is created atomically; any other stat failure
        // is reported with the system's reason.
        if (errno != ENOENT) {
            return cannotWrite(*path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        return replaceAtomically(bytes, *path);
    }
    if (S_ISREG(status.st_mode)) {
        return replaceAtomically(bytes, *path);
    }
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return writeInto(bytes, *path);
    }
    return cannotWrite(*path, S_ISDIR(status.st_mode)
                                  ? QStringLiteral("it is a directory")
                                  : QStringLiteral("it is neither a regular file, a character "
                                                   "device, a FIFO nor a socket"));
}

int writePng(const QImage& image, const std::optional<QString>& path,
             const QString& encodeErrorPrefix) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PNG is encoded fully into memory first, so an encoding failure leaves the target
    // untouched.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        return fail(QStringLiteral("%1: cannot encode PNG: %2")
                        .arg(encodeErrorPrefix, writer.errorString()));
    }
    if (std::optional<Error> error = writeOutput(bytes, path)) {
        return fail(error->description);
    }
    return kExitOk;
}

bool standardOutputFailed() {
    return standardOutputErrno != 0;
}

std::optional<Error> finishStandardOutput() {
    flushStandardOutput();
    // ferror catches a failure that none of the recorded calls reported; EIO is given as its
    // reason.
    if (standardOutputErrno == 0 && std::ferror(stdout) != 0) {
        standardOutputErrno = EIO;
    }
    if (standardOutputErrno == 0) {
        return std::nullopt;
    }
    return Error{QStringLiteral("cannot write to standard output: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(standardOutputErrno)))};
}

// Keeps the duration within what a timer can count in milliseconds.
constexpr double kMaxDurationSeconds = 2'000'000;

std::optional<int> parseDurationMs(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // !(seconds > 0) also refuses NaN, which fails every comparison.
    if (!ok || !(seconds > 0) || seconds > kMaxDurationSeconds) {
        return std::nullopt;
    }
    // Rounds up so any positive value gives at least 1 ms: "0.0001" becomes ceil(0.1) = 1, and the
    // largest value, 2,000,000 s, gives 2,000,000,000, which still fits in an int.
    return int(std::ceil(seconds * 1000));
}

}  // namespace tavorin::cli
