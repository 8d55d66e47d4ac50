#include "model/document_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavorin::DocumentFile {

QString corruptFileDescription() {
    return QStringLiteral(
        "The file couldn't be opened because it is empty or is not a regular file.");
}

Result<QByteArray> readRegular(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return Error{QStringLiteral("The file \"%1\" couldn't be opened because there is no "
                                    "such file.")
                         .arg(path)};
    }
    if (!info.isFile()) {
        return Error{corruptFileDescription()};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{
            QStringLiteral("The file \"%1\" couldn't be opened: %2").arg(path, file.errorString())};
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return Error{
            QStringLiteral("The file \"%1\" couldn't be read: %2").arg(path, file.errorString())};
    }
    return bytes;
}

std::optional<Error> writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Error{
            QStringLiteral("The file \"%1\" couldn't be saved: %2").arg(path, file.errorString())};
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Error{QStringLiteral("The file \"%1\" couldn't be saved: %2").arg(path, reason)};
    }
    return std::nullopt;
}

}  // namespace tavorin::DocumentFile
