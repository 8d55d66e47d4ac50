#include "app/document_controller.h"

#include "app/document_window.h"
#include "app/open_document.h"
#include "app/project_file_filters.h"
#include "store/ready_made_projects.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace tavorin {

namespace {

// "Main Show (/shows/main.tvrn)", or "Untitled Project (untitled)".
QString describe(const RecoverySnapshot& snapshot) {
    return QStringLiteral("%1 (%2)").arg(snapshot.project.name,
                                         snapshot.originalPath.value_or(QStringLiteral("untitled")));
}

bool askToRecover(const QStringList& descriptions) {
    QMessageBox question(QMessageBox::Question, QStringLiteral("Recover Unsaved Work?"),
                         QStringLiteral("Tavorin did not quit normally. Unsaved changes of %1 "
                                        "project(s) can be recovered:")
                             .arg(descriptions.size()),
                         QMessageBox::NoButton);
    question.setObjectName(QStringLiteral("recoveryQuestion"));
    question.setInformativeText(descriptions.join(u'\n'));
    QPushButton* recover = question.addButton(QStringLiteral("Recover"), QMessageBox::AcceptRole);
    question.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    question.setDefaultButton(recover);
    question.exec();
    return question.clickedButton() == recover;
}

void reportUnreadableRecoveryFiles(const QStringList& reasons) {
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Recovery Files Not Read"),
                      QStringLiteral("These recovery files could not be read. They were kept "
                                     "where they are:"),
                      QMessageBox::Ok);
    alert.setObjectName(QStringLiteral("unreadableRecoveryAlert"));
    alert.setInformativeText(reasons.join(u'\n'));
    alert.exec();
}

// What the recovered document's file holds now: the last saved project, or none without a
// readable file.
std::optional<Project> savedProjectAt(const std::optional<QString>& path) {
    if (!path) {
        return std::nullopt;
    }
    Result<ProjectDocument, ProjectFileError> read = ProjectDocument::readFile(*path);
    if (!read) {
        return std::nullopt;
    }
    return std::move(read).value().project;
}

}  // namespace

DocumentController::DocumentController(UpdateChecker& updates,
                                       std::optional<RecoverySettings> recovery, QObject* parent)
    : QObject(parent), updates_(updates), recovery_(std::move(recovery)) {}

void DocumentController::openAtLaunch(const QStringList& paths) {
    QList<std::pair<QString, QString>> failures;
    for (const QString& path : paths) {
        Result<ProjectDocument, ProjectFileError> read = ProjectDocument::readFile(path);
        if (read) {
            open(std::move(read).value(), QFileInfo(path).absoluteFilePath());
        } else {
            failures.append({path, read.error().description});
        }
    }
    for (const auto& [path, reason] : failures) {
        reportUnreadable(path, reason);
    }
    offerRecovery();
    if (windows().isEmpty()) {
        newWindow();
    }
}

void DocumentController::offerRecovery() {
    if (!recovery_) {
        return;
    }
    QList<std::pair<QString, RecoverySnapshot>> readable;
    QStringList descriptions;
    QStringList unreadable;
    for (const QString& file : RecoveryFolder(recovery_->folderPath).abandonedFiles()) {
        Result<RecoverySnapshot> snapshot = RecoveryFolder::read(file);
        if (snapshot) {
            descriptions << describe(snapshot.value());
            readable.append({file, std::move(snapshot).value()});
        } else {
            unreadable << snapshot.error().description;
        }
    }
    if (!readable.isEmpty()) {
        const bool recoverAll = askToRecover(descriptions);
        for (const auto& [file, snapshot] : readable) {
            if (recoverAll) {
                recover(file, snapshot);
            } else {
                QFile::remove(file);
            }
        }
    }
    if (!unreadable.isEmpty()) {
        reportUnreadableRecoveryFiles(unreadable);
    }
}

// The recovered window keeps its own recovery file at once; the old file goes only after that.
void DocumentController::recover(const QString& recoveryFile, const RecoverySnapshot& snapshot) {
    closeUneditedWindowOf(snapshot.originalPath);
    DocumentWindow* window = open(ProjectDocument{snapshot.project}, snapshot.originalPath);
    window->document().markRecovered(savedProjectAt(snapshot.originalPath));
    if (window->recoveryWriter()->writeNow()) {
        QFile::remove(recoveryFile);
    }
}

// A file opened at launch and recovered too is shown once, as recovered: the window that
// shows it as saved goes, unless it has been edited since.
void DocumentController::closeUneditedWindowOf(const std::optional<QString>& filePath) {
    if (!filePath) {
        return;
    }
    for (DocumentWindow* window : windows()) {
        const std::optional<QString>& shown = window->document().filePath();
        if (shown && QFileInfo(*shown) == QFileInfo(*filePath) && !window->document().isEdited()) {
            window->close();
        }
    }
}

DocumentWindow* DocumentController::newWindow() {
    return open(ProjectDocument{blankProject()}, std::nullopt);
}

void DocumentController::chooseFileToOpen(DocumentWindow* from) {
    if (openDialog_ && openDialog_->isVisible()) {
        openDialog_->raise();
        openDialog_->activateWindow();
        return;
    }
    auto* dialog = new QFileDialog(from, QStringLiteral("Open Project"));
    dialog->setObjectName(QStringLiteral("openDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(projectFileFilters());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const QPointer<DocumentWindow> source(from);
    connect(dialog, &QDialog::accepted, this, [this, dialog, source] {
        const QString path = dialog->selectedFiles().value(0);
        if (!path.isEmpty()) {
            openFile(path, source.data());
        }
    });
    openDialog_ = dialog;
    dialog->open();
}

DocumentWindow* DocumentController::openFile(const QString& path, DocumentWindow* from) {
    for (DocumentWindow* window : windows()) {
        const std::optional<QString>& shown = window->document().filePath();
        if (shown && QFileInfo(*shown) == QFileInfo(path)) {
            window->showNormal();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    Result<ProjectDocument, ProjectFileError> read = ProjectDocument::readFile(path);
    if (!read) {
        reportUnreadable(path, read.error().description);
        return nullptr;
    }
    const bool replaceFrom = from != nullptr && windows().contains(from) &&
                             !from->document().filePath() && !from->document().isEdited();
    const QRect place = replaceFrom ? from->geometry() : QRect();
    DocumentWindow* window = open(std::move(read).value(), QFileInfo(path).absoluteFilePath());
    if (replaceFrom) {
        window->setGeometry(place);
        from->close();
    }
    window->activateWindow();
    return window;
}

DocumentWindow* DocumentController::open(ProjectDocument contents,
                                         std::optional<QString> filePath) {
    return show(new DocumentWindow(std::move(contents), std::move(filePath), updates_, recovery_));
}

DocumentWindow* DocumentController::show(DocumentWindow* window) {
    windows_.append(window);
    connect(window, &DocumentWindow::newWindowRequested, this, &DocumentController::newWindow);
    connect(window, &DocumentWindow::openRequested, this,
            [this, window] { chooseFileToOpen(window); });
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
