#pragma once

#include "session/recovery_folder.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tavorin {

// Where windows keep their recovery files and how often they write them.
struct RecoverySettings {
    QString folderPath;
    std::chrono::milliseconds interval{30000};
};

// Keeps the recovery file of one window: while the window has unsaved changes, its project is
// written to its own file in the recovery folder every interval (only when it changed since
// the last write); when the changes are saved or discarded the file is removed. Main thread.
class RecoveryWriter : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultInterval{30000};

    RecoveryWriter(RecoveryFolder folder, std::function<RecoverySnapshot()> snapshot,
                   std::chrono::milliseconds interval = kDefaultInterval,
                   QObject* parent = nullptr);

    // Follows the window's unsaved-changes state: writing starts with the first unsaved change
    // and the file goes away once nothing is unsaved.
    void setEdited(bool edited);

    // Writes the current snapshot now. False (and logged) when it could not be written.
    bool writeNow();

    // Stops writing and deletes the file: the changes were saved or discarded.
    void removeFile();

    const QString& filePath() const { return filePath_; }

private:
    void writeIfChanged();

    RecoveryFolder folder_;
    std::function<RecoverySnapshot()> snapshot_;
    QString filePath_;
    QTimer timer_;
    std::optional<RecoverySnapshot> written_;
};

}  // namespace tavorin
