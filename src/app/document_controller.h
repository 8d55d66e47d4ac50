#pragma once

#include "model/project_document.h"
#include "session/recovery_writer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QFileDialog;

namespace tavorin {

class DocumentWindow;
class UpdateChecker;

// The document system: opens one window per project file, or one untitled blank project,
// opens new windows on request and quits by closing every window in turn. With recovery
// settings, every window keeps a recovery file while it has unsaved changes, and the launch
// offers the files that processes no longer running left behind.
class DocumentController : public QObject {
    Q_OBJECT

public:
    explicit DocumentController(UpdateChecker& updates,
                                std::optional<RecoverySettings> recovery = {},
                                QObject* parent = nullptr);

    // One window per readable file. A file that cannot be read is reported in an error
    // dialog naming it and the reason; the others still open. Then the recovery files left
    // behind are offered: "Recover" opens each as an edited document (untitled, or with the
    // file it belongs to), "Discard" deletes them; a recovery file that cannot be read is
    // reported by name and kept. With no window open after that, one with a blank
    // "Untitled Project".
    void openAtLaunch(const QStringList& paths);

    DocumentWindow* newWindow();

    // File > Open... of `from`: one open dialog, on that window (a second request while it is
    // up brings it forward); the chosen file then opens as `openFile` says.
    void chooseFileToOpen(DocumentWindow* from);
    // Opens the project file in a window of its own and returns that window. A file already
    // open brings its window to the front instead. When `from` is untitled and has no
    // changes, the new window takes its place. A file that cannot be read is reported by
    // name, and nothing else changes (null is returned).
    DocumentWindow* openFile(const QString& path, DocumentWindow* from = nullptr);

    // Closes the windows one after the other, each asking about its unsaved changes; stops
    // at the first one the user keeps open. True when every window closed.
    bool closeAll();

    // The open windows, in the order they were opened.
    QList<DocumentWindow*> windows() const;

private:
    DocumentWindow* show(DocumentWindow* window);
    DocumentWindow* open(ProjectDocument contents, std::optional<QString> filePath);
    void offerRecovery();
    void recover(const QString& recoveryFile, const RecoverySnapshot& snapshot);
    void closeUneditedWindowOf(const std::optional<QString>& filePath);
    static void reportUnreadable(const QString& path, const QString& reason);

    UpdateChecker& updates_;
    std::optional<RecoverySettings> recovery_;
    QList<QPointer<DocumentWindow>> windows_;
    QPointer<QFileDialog> openDialog_;
};

}  // namespace tavorin
