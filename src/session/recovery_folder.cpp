#include "session/recovery_folder.h"

#include "model/project_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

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

QStringList RecoveryFolder::abandonedFiles() const {
    QStringList files;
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
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("%1: cannot open: %2").arg(filePath, file.errorString())};
    }
    const QByteArray bytes = file.readAll();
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
