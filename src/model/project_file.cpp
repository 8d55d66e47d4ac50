#include "model/project_file.h"

#include "model/project_json.h"

namespace tavorin {

ProjectFileError ProjectFileError::schemaVersionTooNew(qint64 version) {
    return {QStringLiteral("unsupported schema version %1 (this version of Tavorin reads schema "
                           "version %2 or lower)")
                .arg(version)
                .arg(kCurrentSchemaVersion),
            version};
}

namespace ProjectFile {

Result<QByteArray> encode(const Project& project) {
    return json::encodeDocument(project, /*prettyPrinted=*/true);
}

Result<Project, ProjectFileError> decode(const QByteArray& bytes) {
    Result<Project> project = json::decodeDocument<Project>(bytes);
    if (!project) {
        return ProjectFileError{project.error().description, std::nullopt};
    }
    if (project.value().schemaVersion > kCurrentSchemaVersion) {
        return ProjectFileError::schemaVersionTooNew(project.value().schemaVersion);
    }
    return std::move(project).value();
}

}  // namespace ProjectFile
}  // namespace tavorin
