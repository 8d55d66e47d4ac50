#pragma once

#include "model/project.h"
#include "model/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavorin {

// A failed read of a project file. `description` says what went wrong, naming the key path
// ("canvases[0].screen_mode: unknown value \"edge_blend\""). `invalidSchemaVersion` holds
// the version found when the file was refused because it is newer than this program reads
// (the `invalidSchemaVersion` case); it is empty for every other failure.
struct ProjectFileError {
    QString description;
    std::optional<qint64> invalidSchemaVersion;

    static ProjectFileError schemaVersionTooNew(qint64 version);
    bool operator==(const ProjectFileError&) const = default;
};

// The two entry points between a project and file bytes.
namespace ProjectFile {

// The file bytes: UTF-8 JSON, pretty-printed, keys sorted at every level, optional fields
// left out. Fails (naming the key path) for a non-finite real or an unset/out-of-range date.
Result<QByteArray> encode(const Project& project);

// Reads file bytes, then refuses a schema version above kCurrentSchemaVersion. Every
// failure fails the whole read.
Result<Project, ProjectFileError> decode(const QByteArray& bytes);

}  // namespace ProjectFile
}  // namespace tavorin
