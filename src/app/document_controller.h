#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace tavorin {

class DocumentWindow;
class UpdateChecker;

// The document system: opens one window per project file, or one untitled blank project,
// opens new windows on request and quits by closing every window in turn.
class DocumentController : public QObject {
    Q_OBJECT

public:
    explicit DocumentController(UpdateChecker& updates, QObject* parent = nullptr);

    // One window per readable file. A file that cannot be read is reported in an error
    // dialog naming it and the reason; the others still open. With no file given, or when
    // none could be opened, one window with a blank "Untitled Project".
    void openAtLaunch(const QStringList& paths);

    DocumentWindow* newWindow();

    // Closes the windows one after the other, each asking about its unsaved changes; stops
    // at the first one the user keeps open. True when every window closed.
    bool closeAll();

    // The open windows, in the order they were opened.
    QList<DocumentWindow*> windows() const;

private:
    DocumentWindow* show(DocumentWindow* window);
    static void reportUnreadable(const QString& path, const QString& reason);

    UpdateChecker& updates_;
    QList<QPointer<DocumentWindow>> windows_;
};

}  // namespace tavorin
