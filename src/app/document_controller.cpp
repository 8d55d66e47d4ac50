#include "app/document_controller.h"

#include "app/document_window.h"
#include "app/open_document.h"
#include "app/project_file_filters.h"
#include "store/ready_made_projects.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavorin {

namespace {

// Rows of the recovery question's list shown at once; more scroll.
constexpr int kRecoveryRowsShown = 12;

// "Main Show (/shows/main.tvrn)", or "Untitled Project (untitled)".
QString describe(const RecoverySnapshot& snapshot) {
    return QStringLiteral("%1 (%2)").arg(snapshot.project.name,
                                         snapshot.originalPath.value_or(QStringLiteral("untitled")));
}

enum class RecoveryAnswer { recover, discard, keep };

// The question lists every project in a list that scrolls, however many there are. Escape
// decides nothing: the files stay for the next launch.
RecoveryAnswer askToRecover(const QStringList& descriptions) {
    QDialog question;
    question.setObjectName(QStringLiteral("recoveryQuestion"));
    question.setWindowTitle(QStringLiteral("Recover Unsaved Work?"));
    auto* layout = new QVBoxLayout(&question);
    auto* text = new QLabel(QStringLiteral("Tavorin did not quit normally. Unsaved changes of %1 "
                                           "project(s) can be recovered:")
                                .arg(descriptions.size()));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("recoveryList"));
    list->addItems(descriptions);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setMinimumWidth(480);
    const int rowHeight = std::max(list->sizeHintForRow(0), 1);
    list->setMaximumHeight(rowHeight * kRecoveryRowsShown + 2 * list->frameWidth());
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox;
    QPushButton* recover =
        buttons->addButton(QStringLiteral("Recover"), QDialogButtonBox::AcceptRole);
    QPushButton* discard =
        buttons->addButton(QStringLiteral("Discard"), QDialogButtonBox::DestructiveRole);
    recover->setDefault(true);
    layout->addWidget(buttons);
    RecoveryAnswer answer = RecoveryAnswer::keep;
    QObject::connect(recover, &QPushButton::clicked, &question, [&] {
        answer = RecoveryAnswer::recover;
        question.accept();
    });
    QObject::connect(discard, &QPushButton::clicked, &question, [&] {
        answer = RecoveryAnswer::discard;
        question.accept();
    });
    question.exec();
    return answer;
}

void reportUntrustedRecoveryFolder(const QString& reason) {
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Recovery Folder Not Read"),
                      QStringLiteral("Recovery files were not read, because their folder is not "
                                     "private to you. Make it yours alone (chmod 700) to have "
                                     "them offered again."),
                      QMessageBox::Ok);
    alert.setObjectName(QStringLiteral("untrustedRecoveryAlert"));
    alert.setInformativeText(reason);
    alert.exec();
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

// Only one snapshot is held at a time: the files are read once for the question and again,
// one by one, as each opens in its window.
void DocumentController::offerRecovery() {
    if (!recovery_) {
        return;
    }
    const RecoveryFolder folder(recovery_->folderPath);
    if (const std::optional<Error> untrusted = folder.untrustedReason()) {
        reportUntrustedRecoveryFolder(untrusted->description);
        return;
    }
    QStringList files;
    QStringList descriptions;
    QStringList unreadable;
    for (const QString& file : folder.abandonedFiles()) {
        const Result<RecoverySnapshot> snapshot = RecoveryFolder::read(file);
        if (snapshot) {
            descriptions << describe(snapshot.value());
            files << file;
        } else {
            unreadable << snapshot.error().description;
        }
    }
    const RecoveryAnswer answer =
        files.isEmpty() ? RecoveryAnswer::keep : askToRecover(descriptions);
    for (const QString& file : files) {
        if (answer == RecoveryAnswer::discard) {
            QFile::remove(file);
        } else if (answer == RecoveryAnswer::recover) {
            const Result<RecoverySnapshot> snapshot = RecoveryFolder::read(file);
            if (snapshot) {
                recover(file, snapshot.value());
            } else {
                unreadable << snapshot.error().description;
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
