#pragma once

#include "model/project.h"
#include "model/result.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavorin {

// What a recovery file keeps of one window: its project and the file it belongs to (none for
// an untitled document).
struct RecoverySnapshot {
    Project project;
    std::optional<QString> originalPath;
    bool operator==(const RecoverySnapshot&) const = default;
};

// The folder where windows with unsaved changes keep a copy of their project, so that a crash
// or a kill loses at most the last few seconds of work. The folder is private to the user
// (mode 0700), every file too (0600). A file's name tells which process wrote it (its id and
// start time) and which window (a random part), so names never collide and the files of a
// process that still runs are never offered for recovery.
class RecoveryFolder {
public:
    explicit RecoveryFolder(QString path);

    // $XDG_STATE_HOME/tavorin/recovery, or ~/.local/state/tavorin/recovery.
    static QString defaultPath(const QProcessEnvironment& environment);

    const QString& path() const { return path_; }

    // A path for a new recovery file of this process.
    QString newFilePath() const;

    // Writes the snapshot to `filePath` atomically: the file is replaced only when every byte
    // was written. Creates the folder when needed.
    std::optional<Error> write(const QString& filePath, const RecoverySnapshot& snapshot) const;

    // The recovery files whose process no longer runs, oldest name first.
    QStringList abandonedFiles() const;

    static Result<RecoverySnapshot> read(const QString& filePath);

    // Whether the process that wrote the file named `fileName` still runs.
    static bool writerIsRunning(const QString& fileName);

private:
    std::optional<Error> makeFolder() const;

    QString path_;
};

}  // namespace tavorin
