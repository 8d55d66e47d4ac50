#pragma once

#include "model/project.h"
#include "model/result.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tavorin {

class ProjectStore;

// One open project document: the file it belongs to (none until an untitled document is
// first saved) and whether the store's project differs from what was last saved to or
// opened from it. The project itself is only in the store; saving writes the store's project.
// Edited means any difference a save would write, outputs' live and enabled switches
// included; undoing back to the saved project makes the document unedited again.
class OpenDocument : public QObject {
    Q_OBJECT

public:
    // The store's project as it is now counts as the opened (saved) one.
    OpenDocument(const ProjectStore& store, std::optional<QString> filePath,
                 QObject* parent = nullptr);

    // The store's project.
    const Project& project() const;
    // Takes `savedProject` (what the document's file holds, or none when there is no readable
    // file) as the last saved project: a recovered document is edited unless it equals the file.
    void markRecovered(std::optional<Project> savedProject);

    const std::optional<QString>& filePath() const { return filePath_; }
    bool isEdited() const { return isEdited_; }
    // The file's name, or "Untitled" before the document has one.
    QString displayName() const;

    // Writes the store's project atomically to `path`, which becomes the document's file; the
    // document is no longer edited. On failure nothing changes and the error is returned.
    std::optional<Error> saveTo(const QString& path);

signals:
    void editedChanged(bool edited);
    void filePathChanged();

private:
    void followStore();

    const ProjectStore& store_;
    std::optional<Project> savedProject_;  // none: never saved (a recovered document)
    std::optional<QString> filePath_;
    bool isEdited_ = false;
};

}  // namespace tavorin
