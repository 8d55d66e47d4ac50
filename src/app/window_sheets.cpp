#include "app/window_sheets.h"

#include "app/ndi_licensing_view.h"
#include "app/project_file_filters.h"
#include "io/builtin/builtin_technologies.h"
#include "render/raster_size.h"
#include "store/project_edits.h"
#include "store/project_store.h"
#include "views/new_wall_dialog.h"
#include "views/overview_view.h"
#include "views/project_report_preview_view.h"
#include "views/validation_center_view.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavorin {

namespace {

// A dialog that holds `content` edge to edge.
QDialog* sheetAround(QWidget& window, QWidget* content, const QString& objectName,
                     const QString& title) {
    auto* sheet = new QDialog(&window);
    sheet->setObjectName(objectName);
    sheet->setWindowTitle(title);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    sheet->resize(content->size().expandedTo(content->minimumSize()));
    return sheet;
}

}  // namespace

WindowSheets::WindowSheets(QWidget& window) : window_(window) {}

void WindowSheets::present(QPointer<QDialog>& slot, QDialog* sheet) {
    if (slot) {
        slot->close();
    }
    slot = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void WindowSheets::chooseImportFile(std::function<void(const QString&)> onChosen) {
    auto* dialog = new QFileDialog(&window_, QStringLiteral("Open Project"));
    dialog->setObjectName(QStringLiteral("importDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(projectFileFilters());
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, onChosen = std::move(onChosen)] {
        onChosen(dialog->selectedFiles().value(0));
    });
    present(importDialog_, dialog);
}

void WindowSheets::exportProject(const ProjectDocument& document, const QString& suggestedName) {
    chooseSavePath(QStringLiteral("exportProjectDialog"), projectFileFilters(),
                   QStringLiteral("tvrn"), suggestedName,
                   [document](const QString& path) { return document.writeFile(path); });
}

void WindowSheets::exportReport(const ProjectReportDocument& document,
                                const QString& suggestedName) {
    chooseSavePath(QStringLiteral("exportReportDialog"), reportFileFilters(),
                   QStringLiteral("json"), suggestedName,
                   [document](const QString& path) { return document.writeFile(path); });
}

void WindowSheets::chooseSavePath(const QString& objectName, const QStringList& filters,
                                  const QString& suffix, const QString& suggestedName,
                                  Writer write) {
    auto* dialog = new QFileDialog(&window_, QStringLiteral("Export"));
    dialog->setObjectName(objectName);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(suffix);
    dialog->selectFile(suggestedName);
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, dialog, write = std::move(write)] {
        const QString path = dialog->selectedFiles().value(0);
        if (const auto error = write(path)) {
            showExportFailed(path, error->description);
        }
    });
    present(exportDialog_, dialog);
}

void WindowSheets::showExportFailed(const QString& path, const QString& reason) {
    auto* alert =
        new QMessageBox(QMessageBox::Critical, QStringLiteral("Export Failed"),
                        QStringLiteral("The file \u201C%1\u201D could not be written.").arg(path),
                        QMessageBox::Ok, &window_);
    alert->setObjectName(QStringLiteral("exportFailedAlert"));
    alert->setInformativeText(reason);
    present(exportFailedAlert_, alert);
}

void WindowSheets::showImportFailed(const QString& message) {
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Import Failed"), message,
                                  QMessageBox::NoButton, &window_);
    alert->setObjectName(QStringLiteral("importFailedAlert"));
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    present(importFailedAlert_, alert);
}

void WindowSheets::showReportPreview(const ProjectReport& report, std::function<void()> onExport) {
    auto* view = new ProjectReportPreviewView(report, report.prettyJSONString());
    QDialog* sheet = sheetAround(window_, view, QStringLiteral("reportPreviewSheet"),
                                 QStringLiteral("Project Report"));
    QObject::connect(view, &ProjectReportPreviewView::exportRequested, sheet, std::move(onExport));
    QObject::connect(view, &ProjectReportPreviewView::closeRequested, sheet, &QDialog::close);
    present(reportPreview_, sheet);
}

void WindowSheets::showNDILicensing() {
    auto* view = new NDILicensingView;
    QDialog* sheet = sheetAround(window_, view, QStringLiteral("ndiLicensingSheet"),
                                 QStringLiteral("NDI\u00AE Licensing & Attribution"));
    QObject::connect(view, &NDILicensingView::doneRequested, sheet, &QDialog::close);
    present(ndiLicensing_, sheet);
}

void WindowSheets::showProjectSummary(ProjectStore& store, const ProjectFileActions& actions) {
    auto* view = new OverviewView(store, actions);
    QDialog* sheet = sheetAround(window_, view, QStringLiteral("projectSummarySheet"),
                                 QStringLiteral("Project Summary"));
    QObject::connect(view, &OverviewView::doneRequested, sheet, &QDialog::close);
    present(projectSummary_, sheet);
}

void WindowSheets::showValidationCenter(ProjectStore& store, const ProjectFileActions& actions) {
    auto* view = new ValidationCenterView(store, actions);
    QDialog* sheet = sheetAround(window_, view, QStringLiteral("validationCenterSheet"),
                                 QStringLiteral("Validation Center"));
    QObject::connect(view, &ValidationCenterView::doneRequested, sheet, &QDialog::close);
    present(validationCenter_, sheet);
}

void WindowSheets::showNewWall(ProjectStore& store) {
    QList<NewWallDialog::OutputChoice> outputTypes;
    for (const Technology& technology : builtinTechnologies().all()) {
        for (const OutputKind& kind : technology.outputs) {
            outputTypes.append({kind.label, kind.type});
        }
    }
    QStringList canvasNames;
    for (const Canvas& canvas : store.project().canvases) {
        canvasNames << canvas.name;
    }
    const CanvasLimit limit{kMaxRasterSide, kMaxRasterPixels};
    auto* dialog = new NewWallDialog(ProjectEdits::uniqueName(canvasNames, QStringLiteral("Wall")),
                                     outputTypes, limit, &window_);
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, dialog, &store, limit] {
        const Result<QUuid> added = store.addWall(dialog->spec(), limit);
        if (!added) {
            QMessageBox::warning(&window_, QStringLiteral("Cannot Make the Wall"),
                                 added.error().description);
        }
    });
    present(newWall_, dialog);
}

}  // namespace tavorin
