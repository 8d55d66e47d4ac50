#include "app/document_controller.h"

#include "app/document_window.h"
#include "store/ready_made_projects.h"

#include <QFileInfo>
#include <QMessageBox>

namespace tavorin {

DocumentController::DocumentController(UpdateChecker& updates, QObject* parent)
    : QObject(parent), updates_(updates) {}

void DocumentController::openAtLaunch(const QStringList& paths) {
    QList<std::pair<QString, QString>> failures;
    for (const QString& path : paths) {
        Result<ProjectDocument, ProjectFileError> read = ProjectDocument::readFile(path);
        if (read) {
            show(new DocumentWindow(std::move(read).value(), QFileInfo(path).absoluteFilePath(),
                                    updates_));
        } else {
            failures.append({path, read.error().description});
        }
    }
    if (windows().isEmpty()) {
        newWindow();
    }
    for (const auto& [path, reason] : failures) {
        reportUnreadable(path, reason);
    }
}

DocumentWindow* DocumentController::newWindow() {
    return show(new DocumentWindow(ProjectDocument{blankProject()}, std::nullopt, updates_));
}

DocumentWindow* DocumentController::show(DocumentWindow* window) {
    windows_.append(window);
    connect(window, &DocumentWindow::newWindowRequested, this, &DocumentController::newWindow);
    connect(window, &DocumentWindow::quitRequested, this, &DocumentController::closeAll);
    window->show();
    return window;
}

void DocumentController::reportUnreadable(const QString& path, const QString& reason) {
    QMessageBox alert(QMessageBox::Critical, QStringLiteral("Could Not Open Project"),
                      QStringLiteral("The file \u201C%1\u201D could not be opened.").arg(path),
                      QMessageBox::Ok);
    alert.setObjectName(QStringLiteral("openFailedAlert"));
    alert.setInformativeText(reason);
    alert.exec();
}

bool DocumentController::closeAll() {
    for (DocumentWindow* window : windows()) {
        if (!window->close()) {
            return false;
        }
    }
    return true;
}

QList<DocumentWindow*> DocumentController::windows() const {
    QList<DocumentWindow*> open;
    for (const QPointer<DocumentWindow>& window : windows_) {
        if (window && window->isVisible()) {
            open.append(window);
        }
    }
    return open;
}

}  // namespace tavorin
