#pragma once

#include "model/project_document.h"
#include "store/project_report.h"
#include "views/project_file_actions.h"

#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace tavorin {

// The sheets, file dialogs and alerts of one document window. Each is modal to the window
// and does not block: it opens, and its completion runs when the user answers. Asking again
// for a sheet that is open replaces it.
class ProjectStore;

class WindowSheets {
public:
    explicit WindowSheets(QWidget& window);

    // The open dialog of the import: one project or JSON file; `onChosen` gets its path.
    void chooseImportFile(std::function<void(const QString&)> onChosen);
    // Save dialogs of the exports. A failed write is shown in an "Export Failed" alert.
    void exportProject(const ProjectDocument& document, const QString& suggestedName);
    void exportReport(const ProjectReportDocument& document, const QString& suggestedName);

    // The "Import Failed" alert with the error's description.
    void showImportFailed(const QString& message);
    void showReportPreview(const ProjectReport& report, std::function<void()> onExport);
    void showNDILicensing();
    // The overview and the validation center, on the window's store and file actions.
    void showProjectSummary(ProjectStore& store, const ProjectFileActions& actions);
    void showValidationCenter(ProjectStore& store, const ProjectFileActions& actions);
    // "New Wall…": on "Create Wall", the wall is added to `store` as one step.
    void showNewWall(ProjectStore& store);

private:
    using Writer = std::function<std::optional<Error>(const QString& path)>;
    void chooseSavePath(const QString& objectName, const QStringList& filters,
                        const QString& suffix, const QString& suggestedName, Writer write);
    void showExportFailed(const QString& path, const QString& reason);
    // Shows `sheet` modal to the window in place of the one in `slot`, if any.
    void present(QPointer<QDialog>& slot, QDialog* sheet);

    QWidget& window_;
    QPointer<QDialog> importDialog_;
    QPointer<QDialog> exportDialog_;
    QPointer<QDialog> exportFailedAlert_;
    QPointer<QDialog> importFailedAlert_;
    QPointer<QDialog> reportPreview_;
    QPointer<QDialog> ndiLicensing_;
    QPointer<QDialog> projectSummary_;
    QPointer<QDialog> validationCenter_;
    QPointer<QDialog> newWall_;
};

}  // namespace tavorin
