#include "cli/cli_io.h"

#include "model/project_file.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace tavorin::cli {

int fail(const QString& message) {
    const QByteArray line = QStringLiteral("tavorin-cli: %1\n").arg(message).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    return kExitError;
}

void printLine(const QString& text) {
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

Result<QByteArray> readInput(const QString& path) {
    QFile file;
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        return Error{QStringLiteral("%1: cannot open: %2").arg(path, file.errorString())};
    }
    QByteArray bytes = file.readAll();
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
        return Error{QStringLiteral("%1: %2").arg(path, project.error().description)};
    }
    return std::move(project).value();
}

std::optional<Error> writeOutput(const QByteArray& bytes, const std::optional<QString>& path) {
    if (!path) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return std::nullopt;
    }
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return Error{QStringLiteral("%1: cannot write: %2").arg(*path, file.errorString())};
    }
    return std::nullopt;
}

}  // namespace tavorin::cli
