#include "session/recovery_folder.h"

#include "model/project_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavorin {

namespace {

const QString kSuffix = QStringLiteral(".tvrn-recovery");
const QByteArray kMagic = QByteArrayLiteral("tavorin-recovery 1\n");
const QByteArray kPathPrefix = QByteArrayLiteral("path ");
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The start time of a process in clock ticks since boot, from /proc; 0 when unknown. Together
// with the process id it names one process, even after the id is reused.
quint64 processStartTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
    constexpr int kStartTimeField = 19;  // field 22 of the line, counted from the state field
    return fields.size() > kStartTimeField ? fields[kStartTimeField].toULongLong() : 0;
}

const QRegularExpression& fileNamePattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d+)-(\\d+)-[0-9a-f]{32}\\.tvrn-recovery$"));
    return pattern;
}

QByteArray encodeSnapshot(const QByteArray& projectBytes, const std::optional<QString>& path) {
    const QByteArray pathLine =
        kPathPrefix + (path ? path->toUtf8().toBase64() : QByteArrayLiteral("-")) + '\n';
    return kMagic + pathLine + projectBytes;
}

Result<std::optional<QString>> decodePath(const QByteArray& line) {
    if (!line.startsWith(kPathPrefix)) {
        return Error{QStringLiteral("the original file's line is missing")};
    }
    const QByteArray value = line.mid(kPathPrefix.size());
    if (value == "-") {
        return std::optional<QString>();
    }
    const auto decoded = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        return Error{QStringLiteral("the original file's name is damaged")};
    }
    return std::optional<QString>(QString::fromUtf8(decoded.decoded));
}

QString systemError(int errorNumber) {
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString modeText(mode_t mode) {
    return QStringLiteral("0%1").arg(mode & 07777, 3, 8, QLatin1Char('0'));
}

// Closes the descriptor when it goes.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// Why an open recovery file is not to be read: not a regular file, another user's, readable or
// writable by others, or too large.
std::optional<QString> untrustedFileReason(const struct stat& status) {
    if (!S_ISREG(status.st_mode)) {
        return QStringLiteral("not a regular file");
    }
    if (status.st_uid != ::geteuid()) {
        return QStringLiteral("owned by another user (uid %1)").arg(status.st_uid);
    }
    if ((status.st_mode & 07777) != 0600) {
        return QStringLiteral("its mode is %1, not 0600").arg(modeText(status.st_mode));
    }
    if (status.st_size > RecoveryFolder::kMaxFileBytes) {
        return QStringLiteral("%1 bytes, more than the %2 MiB a recovery file may have")
            .arg(qint64(status.st_size))
            .arg(RecoveryFolder::kMaxFileBytes >> 20);
    }
    return std::nullopt;
}

// At most kMaxFileBytes + 1 bytes: a file that grows while it is read is still bounded.
Result<QByteArray> readBounded(int descriptor, qint64 expectedSize) {
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(expectedSize, RecoveryFolder::kMaxFileBytes)) + 1);
    constexpr qsizetype kChunk = 1 << 20;
    while (bytes.size() <= RecoveryFolder::kMaxFileBytes) {
        const qsizetype start = bytes.size();
        bytes.resize(start + kChunk);
        const ssize_t count = ::read(descriptor, bytes.data() + start, std::size_t(kChunk));
        if (count < 0 && errno == EINTR) {
            bytes.resize(start);
            continue;
        }
        if (count < 0) {
            return Error{systemError(errno)};
        }
        bytes.resize(start + count);
        if (count == 0) {
            return bytes;
        }
    }
    return Error{QStringLiteral("more than the %1 MiB a recovery file may have")
                     .arg(RecoveryFolder::kMaxFileBytes >> 20)};
}

}  // namespace

RecoveryFolder::RecoveryFolder(QString path) : path_(std::move(path)) {}

QString RecoveryFolder::defaultPath(const QProcessEnvironment& environment) {
    const QString stateHome = environment.value(QStringLiteral("XDG_STATE_HOME"));
    const QString base = QDir::isAbsolutePath(stateHome)
                             ? stateHome
                             : QDir(environment.value(QStringLiteral("HOME"), QDir::homePath()))
                                   .filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("tavorin/recovery"));
}

QString RecoveryFolder::newFilePath() const {
    const qint64 pid = ::getpid();
    const QString name = QStringLiteral("%1-%2-%3%4")
                             .arg(pid)
                             .arg(processStartTime(pid))
                             .arg(QUuid::createUuid().toString(QUuid::Id128), kSuffix);
    return QDir(path_).filePath(name);
}

std::optional<Error> RecoveryFolder::makeFolder() const {
    if (!QDir().mkpath(path_) ||
        !QFile::setPermissions(path_, kOwnerOnly | QFileDevice::ExeOwner)) {
        return Error{QStringLiteral("%1: cannot create the recovery folder").arg(path_)};
    }
    return std::nullopt;
}

std::optional<Error> RecoveryFolder::write(const QString& filePath,
                                           const RecoverySnapshot& snapshot) const {
    if (auto error = makeFolder()) {
        return error;
    }
    const auto projectBytes = ProjectFile::encode(snapshot.project);
    if (!projectBytes) {
        return projectBytes.error();
    }
    const QByteArray bytes = encodeSnapshot(projectBytes.value(), snapshot.originalPath);
    QSaveFile file(filePath);
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerOnly) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        return Error{QStringLiteral("%1: cannot write: %2").arg(filePath, file.errorString())};
    }
    return std::nullopt;
}

std::optional<Error> RecoveryFolder::untrustedReason() const {
    struct stat status {};
    if (::lstat(QFile::encodeName(path_).constData(), &status) != 0) {
        return std::nullopt;  // no folder, no files
    }
    QString reason;
    if (!S_ISDIR(status.st_mode)) {
        reason = QStringLiteral("it is not a folder");
    } else if (status.st_uid != ::geteuid()) {
        reason = QStringLiteral("it belongs to another user (uid %1)").arg(status.st_uid);
    } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason =
            QStringLiteral("other users may write into it (mode %1)").arg(modeText(status.st_mode));
    } else {
        return std::nullopt;
    }
    return Error{QStringLiteral("%1: the recovery folder was not read: %2").arg(path_, reason)};
}

QStringList RecoveryFolder::abandonedFiles() const {
    QStringList files;
    if (untrustedReason()) {
        return files;
    }
    const QStringList names =
        QDir(path_).entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!writerIsRunning(name)) {
            files << QDir(path_).filePath(name);
        }
    }
    return files;
}

Result<RecoverySnapshot> RecoveryFolder::read(const QString& filePath) {
    const OpenFile file(::open(QFile::encodeName(filePath).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.descriptor() < 0) {
        const int errorNumber = errno;
        return Error{QStringLiteral("%1: cannot open: %2")
                         .arg(filePath, errorNumber == ELOOP
                                            ? QStringLiteral("it is a symbolic link")
                                            : systemError(errorNumber))};
    }
    struct stat status {};
    if (::fstat(file.descriptor(), &status) != 0) {
        return Error{QStringLiteral("%1: cannot open: %2").arg(filePath, systemError(errno))};
    }
    if (const std::optional<QString> reason = untrustedFileReason(status)) {
        return Error{QStringLiteral("%1: not read: %2").arg(filePath, *reason)};
    }
    const Result<QByteArray> read = readBounded(file.descriptor(), status.st_size);
    if (!read) {
        return Error{QStringLiteral("%1: cannot read: %2").arg(filePath, read.error().description)};
    }
    return decode(read.value(), filePath);
}

Result<RecoverySnapshot> RecoveryFolder::decode(const QByteArray& bytes, const QString& filePath) {
    const qsizetype pathEnd = bytes.indexOf('\n', kMagic.size());
    if (!bytes.startsWith(kMagic) || pathEnd < 0) {
        return Error{QStringLiteral("%1: not a recovery file").arg(filePath)};
    }
    auto path = decodePath(bytes.mid(kMagic.size(), pathEnd - kMagic.size()));
    if (!path) {
        return Error{QStringLiteral("%1: %2").arg(filePath, path.error().description)};
    }
    auto project = ProjectFile::decode(bytes.mid(pathEnd + 1));
    if (!project) {
        return Error{QStringLiteral("%1: %2").arg(filePath, project.error().description)};
    }
    return RecoverySnapshot{std::move(project).value(), path.value()};
}

bool RecoveryFolder::writerIsRunning(const QString& fileName) {
    const QRegularExpressionMatch match = fileNamePattern().match(fileName);
    if (!match.hasMatch()) {
        return false;
    }
    const qint64 pid = match.captured(1).toLongLong();
    const quint64 startTime = match.captured(2).toULongLong();
    if (pid <= 0 || !QFile::exists(QStringLiteral("/proc/%1").arg(pid))) {
        return false;
    }
    return startTime == 0 || processStartTime(pid) == startTime;
}

}  // namespace tavorin
