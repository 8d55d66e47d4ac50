#include "app/open_document.h"

#include "model/project_document.h"
#include "store/project_store.h"

#include <QFileInfo>

namespace tavorin {

OpenDocument::OpenDocument(const ProjectStore& store, std::optional<QString> filePath,
                           QObject* parent)
    : QObject(parent), store_(store), savedProject_(store.project()), filePath_(std::move(filePath)) {
    connect(&store_, &ProjectStore::projectChanged, this, &OpenDocument::followStore);
}

const Project& OpenDocument::project() const {
    return store_.project();
}

QString OpenDocument::displayName() const {
    return filePath_ ? QFileInfo(*filePath_).fileName() : QStringLiteral("Untitled");
}

std::optional<Error> OpenDocument::saveTo(const QString& path) {
    const Project& project = store_.project();
    if (auto error = ProjectDocument{project}.writeFile(path)) {
        return error;
    }
    savedProject_ = project;
    if (filePath_ != path) {
        filePath_ = path;
        emit filePathChanged();
    }
    followStore();
    return std::nullopt;
}

void OpenDocument::markRecovered(std::optional<Project> savedProject) {
    savedProject_ = std::move(savedProject);
    followStore();
}

void OpenDocument::followStore() {
    const bool edited = !savedProject_ || store_.project() != *savedProject_;
    if (edited != isEdited_) {
        isEdited_ = edited;
        emit editedChanged(edited);
    }
}

}  // namespace tavorin
