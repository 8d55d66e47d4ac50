#pragma once

#include "model/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

// File access shared by the project and report documents.
namespace tavorin::DocumentFile {

// The corrupt-file error of a document whose file has no regular contents.
QString corruptFileDescription();

// The regular contents of the file at `path`. Fails when it does not exist, cannot be read,
// or is not a regular file (a directory, a device, ...), with corruptFileDescription() for
// the last case.
Result<QByteArray> readRegular(const QString& path);

// Writes `bytes` atomically (QSaveFile): on any failure the file at `path` is unchanged and
// no partial file is left. Returns the error, or nothing on success.
std::optional<Error> writeAtomically(const QString& path, const QByteArray& bytes);

}  // namespace tavorin::DocumentFile
