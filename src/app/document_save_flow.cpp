#include "app/document_save_flow.h"

#include "app/export_naming.h"
#include "app/open_document.h"
#include "app/project_file_filters.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tavorin {

namespace {

// The project's name made safe as a file name, "Untitled" when nothing of it is left.
QString suggestedFileName(const Project& project) {
    const QString name = ExportNaming::sanitizedFilename(project.name);
    return (name.isEmpty() ? QStringLiteral("Untitled") : name) + QStringLiteral(".tvrn");
}

}  // namespace

DocumentSaveFlow::DocumentSaveFlow(OpenDocument& document, QWidget& window)
    : document_(document), window_(window) {}

bool DocumentSaveFlow::save() {
    if (const auto& path = document_.filePath()) {
        return saveTo(*path);
    }
    return saveAs();
}

bool DocumentSaveFlow::saveAs() {
    QFileDialog dialog(&window_, QStringLiteral("Save Project"));
    dialog.setObjectName(QStringLiteral("saveProjectDialog"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(projectFileFilters());
    dialog.setDefaultSuffix(QStringLiteral("tvrn"));
    dialog.selectFile(document_.filePath().value_or(suggestedFileName(document_.project())));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    return saveTo(dialog.selectedFiles().constFirst());
}

bool DocumentSaveFlow::saveTo(const QString& path) {
    const auto error = document_.saveTo(path);
    if (!error) {
        return true;
    }
    QMessageBox alert(QMessageBox::Critical, QStringLiteral("Save Failed"),
                      QStringLiteral("The project could not be saved to \u201C%1\u201D.").arg(path),
                      QMessageBox::Ok, &window_);
    alert.setObjectName(QStringLiteral("saveFailedAlert"));
    alert.setInformativeText(error->description);
    alert.setWindowModality(Qt::WindowModal);
    alert.exec();
    return false;
}

bool DocumentSaveFlow::resolveUnsavedChanges(const QString& consequence) {
    if (!document_.isEdited()) {
        return true;
    }
    QMessageBox question(
        QMessageBox::Warning, QStringLiteral("Unsaved Changes"),
        QStringLiteral("Do you want to save the changes made to \u201C%1\u201D %2?")
            .arg(document_.displayName(), consequence),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, &window_);
    question.setObjectName(QStringLiteral("unsavedChangesQuestion"));
    question.setInformativeText(
        QStringLiteral("Your changes will be lost if you don't save them."));
    question.setDefaultButton(QMessageBox::Save);
    question.setWindowModality(Qt::WindowModal);
    switch (question.exec()) {
        case QMessageBox::Save:
            return save();
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

}  // namespace tavorin
