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
//
// Nothing in a folder that another user could have written is trusted: the files are read only
// while the folder is the user's own and writable by nobody else, and each file only when it is
// a regular file of the user's with mode 0600 (a symbolic link is not followed) of at most
// kMaxFileBytes.
class RecoveryFolder {
public:
    static constexpr qint64 kMaxFileBytes = qint64(512) << 20;

    explicit RecoveryFolder(QString path);

    // $XDG_STATE_HOME/tavorin/recovery, or ~/.local/state/tavorin/recovery.
    static QString defaultPath(const QProcessEnvironment& environment);

    const QString& path() const { return path_; }

    // A path for a new recovery file of this process.
    QString newFilePath() const;

    // Writes the snapshot to `filePath` atomically: the file is replaced only when every byte
    // was written. Creates the folder when needed.
    std::optional<Error> write(const QString& filePath, const RecoverySnapshot& snapshot) const;

    // Why the folder's files must not be read (it belongs to another user, or others may write
    // into it), naming the folder; none when it is private or does not exist.
    std::optional<Error> untrustedReason() const;

    // The recovery files whose process no longer runs, oldest name first; none when the folder
    // is not trusted.
    QStringList abandonedFiles() const;

    // The error names the file and what is wrong with it.
    static Result<RecoverySnapshot> read(const QString& filePath);
    // The snapshot in a recovery file's bytes; errors name `filePath`.
    static Result<RecoverySnapshot> decode(const QByteArray& bytes, const QString& filePath);

    // Whether the process that wrote the file named `fileName` still runs.
    static bool writerIsRunning(const QString& fileName);

private:
    std::optional<Error> makeFolder() const;

    QString path_;
};

}  // namespace tavorin
