#include "model/project_document.h"

#include "model/document_file.h"

namespace tavorin {

QStringList ProjectDocument::readableContentTypes() {
    return {QLatin1StringView(kProjectContentType), QLatin1StringView(kJsonContentType)};
}

QStringList ProjectDocument::writableContentTypes() {
    return readableContentTypes();
}

Result<ProjectDocument, ProjectFileError> ProjectDocument::fromRegularContents(
    const std::optional<QByteArray>& contents) {
    if (!contents || contents->isEmpty()) {
        return ProjectFileError{DocumentFile::corruptFileDescription(), std::nullopt};
    }
    Result<Project, ProjectFileError> project = ProjectFile::decode(*contents);
    if (!project) {
        return project.error();
    }
    return ProjectDocument{std::move(project).value()};
}

Result<ProjectDocument, ProjectFileError> ProjectDocument::readFile(const QString& path) {
    Result<QByteArray> contents = DocumentFile::readRegular(path);
    if (!contents) {
        return ProjectFileError{contents.error().description, std::nullopt};
    }
    return fromRegularContents(contents.value());
}

Result<QByteArray> ProjectDocument::fileContents() const {
    return ProjectFile::encode(project);
}

std::optional<Error> ProjectDocument::writeFile(const QString& path) const {
    Result<QByteArray> bytes = fileContents();
    if (!bytes) {
        return bytes.error();
    }
    return DocumentFile::writeAtomically(path, bytes.value());
}

}  // namespace tavorin
