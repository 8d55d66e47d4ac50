#include "app/document_container_view.h"

#include "app/command_broadcaster.h"
#include "app/content_view.h"
#include "app/document_save_flow.h"
#include "app/export_naming.h"
#include "app/open_document.h"
#include "app/own_ndi_output_names.h"
#include "app/tavorin_commands.h"
#include "store/ready_made_projects.h"

#include <QVBoxLayout>

namespace tavorin {

DocumentContainerView::DocumentContainerView(OpenDocument& document, DocumentSaveFlow& saveFlow,
                                             QWidget* parent)
    : QWidget(parent),
      document_(document),
      saveFlow_(saveFlow),
      session_(document.project()),
      content_(
          new ContentView(session_.store(), [this] { return session_.sourceCapture().frames(); })),
      sheets_(*this),
      fileActions_(makeFileActions()),
      commandActions_(makeCommandActions()),
      ownNDIOutputNames_(tavorin::ownNDIOutputNames(session_.store().project())) {
    setObjectName(QStringLiteral("documentContainer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);

    connect(&document_, &OpenDocument::projectChanged, this,
            &DocumentContainerView::followDocument);
    connect(&session_.store(), &ProjectStore::projectChanged, this,
            &DocumentContainerView::followStore);
    connect(&session_.ndiOutputs(), &NDIOutputService::statusByOutputIdChanged, this,
            &DocumentContainerView::publishOutputStatuses);
    connect(&CommandBroadcaster::instance(), &CommandBroadcaster::commandPosted, this,
            &DocumentContainerView::handleCommand);
}

ProjectFileActions DocumentContainerView::makeFileActions() {
    return {
        [this] { requestExportCurrent(); }, [this] { exportSample(); },
        [this] { requestExportReport(); },  [this] { requestPreviewReport(); },
        [this] { importProject(); },        [this] { loadSample(); },
        [this] { resetToBlank(); },
    };
}

QHash<QString, std::function<void()>> DocumentContainerView::makeCommandActions() {
    return {
        {TavorinCommands::showNDILicensing, [this] { sheets_.showNDILicensing(); }},
        {TavorinCommands::menuImportProject, fileActions_.importProject},
        {TavorinCommands::menuLoadSample, fileActions_.loadSample},
        {TavorinCommands::menuResetBlank, fileActions_.resetBlank},
        {TavorinCommands::menuExportCurrent, fileActions_.exportCurrent},
        {TavorinCommands::menuExportSample, fileActions_.exportSample},
        {TavorinCommands::menuPreviewReport, fileActions_.previewReport},
        {TavorinCommands::menuExportReport, fileActions_.exportReport},
        {TavorinCommands::menuShowSummary,
         [this] { sheets_.showProjectSummary(session_.store(), fileActions_); }},
        {TavorinCommands::menuShowValidation,
         [this] { sheets_.showValidationCenter(session_.store(), fileActions_); }},
    };
}

void DocumentContainerView::handleCommand(const QString& command) {
    const auto action = commandActions_.constFind(command);
    if (action != commandActions_.constEnd()) {
        (*action)();
    }
}

void DocumentContainerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!session_.isStarted()) {
        session_.start();
        content_->refreshPreview();
    }
}

void DocumentContainerView::shutDown() {
    session_.shutdown();
}

void DocumentContainerView::followDocument() {
    if (document_.project() != session_.store().project()) {
        session_.store().setProject(document_.project());
    }
}

void DocumentContainerView::followStore() {
    const Project& project = session_.store().project();
    ownNDIOutputNames_ = tavorin::ownNDIOutputNames(project);
    if (project != document_.project()) {
        document_.setProject(project);
    }
}

void DocumentContainerView::publishOutputStatuses() {
    content_->setOutputStatuses({{}, session_.ndiOutputs().statusByOutputId(), {}});
}

ProjectReport DocumentContainerView::currentReport() const {
    const ProjectStore& store = session_.store();
    return ProjectReport::make(store.project(), store.validationIssues());
}

void DocumentContainerView::requestExportCurrent() {
    const Project& project = session_.store().project();
    sheets_.exportProject(ProjectDocument{project}, ExportNaming::projectFilename(project));
}

void DocumentContainerView::exportSample() {
    sheets_.exportProject(ProjectDocument{exampleProject()}, ExportNaming::sampleFilename());
}

void DocumentContainerView::requestExportReport() {
    sheets_.exportReport(ProjectReportDocument{currentReport()},
                         ExportNaming::reportFilename(session_.store().project()));
}

void DocumentContainerView::requestPreviewReport() {
    sheets_.showReportPreview(currentReport(), [this] { requestExportReport(); });
}

void DocumentContainerView::importProject() {
    sheets_.chooseImportFile([this](const QString& path) { importFrom(path); });
}

void DocumentContainerView::importFrom(const QString& path) {
    Result<ProjectDocument, ProjectFileError> read = ProjectDocument::readFile(path);
    if (!read) {
        sheets_.showImportFailed(read.error().description);
        return;
    }
    replaceProject(std::move(read).value().project,
                   QStringLiteral("before its project is replaced by the chosen file"));
}

void DocumentContainerView::loadSample() {
    replaceProject(exampleProject(),
                   QStringLiteral("before its project is replaced by the sample project"));
}

void DocumentContainerView::resetToBlank() {
    replaceProject(blankProject(), QStringLiteral("before its project is reset to a blank one"));
}

void DocumentContainerView::replaceProject(Project project, const QString& consequence) {
    if (saveFlow_.resolveUnsavedChanges(consequence)) {
        document_.setProject(std::move(project));
    }
}

}  // namespace tavorin
