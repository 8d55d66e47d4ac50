#include "app/document_container.h"

#include "app/command_broadcaster.h"
#include "app/export_naming.h"
#include "app/tavorin_commands.h"
#include "io/builtin/builtin_technologies.h"
#include "store/ready_made_projects.h"

namespace tavorin {

DocumentContainer::DocumentContainer(ProjectDocument contents, std::optional<QString> filePath,
                                     QWidget& window, QObject* parent)
    : QObject(parent),
      session_(std::move(contents.project)),
      discovery_(builtinTechnologies().discoveryProviders()),
      document_(session_.store(), std::move(filePath)),
      saveFlow_(document_, window),
      sheets_(window),
      fileActions_(makeFileActions()),
      commandActions_(makeCommandActions()) {
    followStore();
    connect(&session_.store(), &ProjectStore::projectChanged, this,
            &DocumentContainer::followStore);
    connect(&CommandBroadcaster::instance(), &CommandBroadcaster::commandPosted, this,
            &DocumentContainer::handleCommand);
}

ProjectFileActions DocumentContainer::makeFileActions() {
    return {
        [this] { requestExportCurrent(); }, [this] { exportSample(); },
        [this] { requestExportReport(); },  [this] { requestPreviewReport(); },
        [this] { importProject(); },        [this] { loadSample(); },
        [this] { resetToBlank(); },
    };
}

QHash<QString, std::function<void()>> DocumentContainer::makeCommandActions() {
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
         [this] { sheets_.showProjectSummary(store(), fileActions_); }},
        {TavorinCommands::menuNewWall, [this] { sheets_.showNewWall(store()); }},
        {TavorinCommands::menuShowValidation,
         [this] { sheets_.showValidationCenter(store(), fileActions_); }},
    };
}

void DocumentContainer::handleCommand(const QString& command) {
    const auto action = commandActions_.constFind(command);
    if (action != commandActions_.constEnd()) {
        (*action)();
    }
}

bool DocumentContainer::start() {
    if (session_.isStarted()) {
        return false;
    }
    session_.start();
    discovery_.startAutoRefresh(DiscoveryStore::kWindowRefreshSeconds);
    return true;
}

void DocumentContainer::shutDown() {
    discovery_.stopAutoRefresh();
    session_.shutdown();
}

void DocumentContainer::followStore() {
    discovery_.setOwnOutputs(session_.store().project().outputs);
}

ProjectReport DocumentContainer::currentReport() const {
    const ProjectStore& store = session_.store();
    return ProjectReport::make(store.project(), store.validationIssues());
}

void DocumentContainer::requestExportCurrent() {
    const Project& project = session_.store().project();
    sheets_.exportProject(ProjectDocument{project}, ExportNaming::projectFilename(project));
}

void DocumentContainer::exportSample() {
    sheets_.exportProject(ProjectDocument{exampleProject()}, ExportNaming::sampleFilename());
}

void DocumentContainer::requestExportReport() {
    sheets_.exportReport(ProjectReportDocument{currentReport()},
                         ExportNaming::reportFilename(session_.store().project()));
}

void DocumentContainer::requestPreviewReport() {
    sheets_.showReportPreview(currentReport(), [this] { requestExportReport(); });
}

void DocumentContainer::importProject() {
    sheets_.chooseImportFile([this](const QString& path) { importFrom(path); });
}

void DocumentContainer::importFrom(const QString& path) {
    Result<ProjectDocument, ProjectFileError> read = ProjectDocument::readFile(path);
    if (!read) {
        sheets_.showImportFailed(read.error().description);
        return;
    }
    replaceProject(read.value().project, QStringLiteral("Replace With File"),
                   QStringLiteral("before its project is replaced by the chosen file"));
}

void DocumentContainer::loadSample() {
    replaceProject(exampleProject(), QStringLiteral("Load Sample Project"),
                   QStringLiteral("before its project is replaced by the sample project"));
}

void DocumentContainer::resetToBlank() {
    replaceProject(blankProject(), QStringLiteral("Reset to Blank"),
                   QStringLiteral("before its project is reset to a blank one"));
}

void DocumentContainer::replaceProject(const Project& project, const QString& actionName,
                                       const QString& consequence) {
    if (saveFlow_.resolveUnsavedChanges(consequence)) {
        session_.store().transact(actionName, [&project](Project& current) { current = project; });
    }
}

}  // namespace tavorin
