#include "app/open_document.h"

#include <QFileInfo>

namespace tavorin {

OpenDocument::OpenDocument(ProjectDocument contents, std::optional<QString> filePath,
                           QObject* parent)
    : QObject(parent), contents_(std::move(contents)), filePath_(std::move(filePath)) {}

void OpenDocument::setProject(Project project) {
    if (project == contents_.project) {
        return;
    }
    contents_.project = std::move(project);
    setEdited(true);
    emit projectChanged();
}

QString OpenDocument::displayName() const {
    return filePath_ ? QFileInfo(*filePath_).fileName() : QStringLiteral("Untitled");
}

std::optional<Error> OpenDocument::saveTo(const QString& path) {
    if (auto error = contents_.writeFile(path)) {
        return error;
    }
    if (filePath_ != path) {
        filePath_ = path;
        emit filePathChanged();
    }
    setEdited(false);
    return std::nullopt;
}

void OpenDocument::setEdited(bool edited) {
    if (edited != isEdited_) {
        isEdited_ = edited;
        emit editedChanged(edited);
    }
}

}  // namespace tavorin
