#pragma once

#include "model/project.h"
#include "model/project_file.h"
#include "model/result.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace tavorin {

// The document value of a project window: one field, `project`.
struct ProjectDocument {
    // Content types read and written, in this order: the project type, then plain JSON.
    static constexpr const char* kProjectContentType = "com.tavorin.project";
    static constexpr const char* kJsonContentType = "public.json";
    static QStringList readableContentTypes();
    static QStringList writableContentTypes();

    Project project;

    // Reading from the document system: the file's regular contents, none when the file has
    // none. No contents (or empty contents) fail with the corrupt-file error
    // (DocumentFile::corruptFileDescription()); otherwise ProjectFile::decode of the bytes.
    static Result<ProjectDocument, ProjectFileError> fromRegularContents(
        const std::optional<QByteArray>& contents);
    // The same from a file path.
    static Result<ProjectDocument, ProjectFileError> readFile(const QString& path);

    // Writing: ProjectFile::encode of `project`; an encoding error is passed on.
    Result<QByteArray> fileContents() const;
    // Writes fileContents() atomically; returns the error, nothing on success.
    std::optional<Error> writeFile(const QString& path) const;

    bool operator==(const ProjectDocument&) const = default;
};

}  // namespace tavorin
