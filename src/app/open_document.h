#pragma once

#include "model/project_document.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tavorin {

// One open project document: its contents, the file it belongs to (none until an untitled
// document is first saved) and whether it has changes that are not saved yet.
class OpenDocument : public QObject {
    Q_OBJECT

public:
    OpenDocument(ProjectDocument contents, std::optional<QString> filePath,
                 QObject* parent = nullptr);

    const Project& project() const { return contents_.project; }
    // Replaces the contents; a different project marks the document edited.
    void setProject(Project project);
    // Marks the contents as not saved to the document's file (a recovered document).
    void markEdited() { setEdited(true); }

    const std::optional<QString>& filePath() const { return filePath_; }
    bool isEdited() const { return isEdited_; }
    // The file's name, or "Untitled" before the document has one.
    QString displayName() const;

    // Writes the contents atomically to `path`, which becomes the document's file; the
    // document is no longer edited. On failure nothing changes and the error is returned.
    std::optional<Error> saveTo(const QString& path);

signals:
    void projectChanged();
    void editedChanged(bool edited);
    void filePathChanged();

private:
    void setEdited(bool edited);

    ProjectDocument contents_;
    std::optional<QString> filePath_;
    bool isEdited_ = false;
};

}  // namespace tavorin
