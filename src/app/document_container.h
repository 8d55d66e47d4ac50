#pragma once

#include "app/document_save_flow.h"
#include "app/open_document.h"
#include "app/window_sheets.h"
#include "discovery/discovery_store.h"
#include "model/project_document.h"
#include "session/document_session.h"
#include "views/project_file_actions.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tavorin {

// One open document of a window, apart from its views: the document session (store, capture,
// outputs, tick), the discovery of live sources that runs while the window is open (leaving
// out the project's own NDI outputs), the document's file and saved state, saving, the file operations with their
// sheets and dialogs on `window`, and every broadcast menu command. The store holds the only
// copy of the project. Replacing the project (import, sample, reset) first offers to save
// unsaved changes and is one undo step.
class DocumentContainer : public QObject {
    Q_OBJECT

public:
    DocumentContainer(ProjectDocument contents, std::optional<QString> filePath, QWidget& window,
                      QObject* parent = nullptr);

    DocumentSession& session() { return session_; }
    ProjectStore& store() { return session_.store(); }
    OpenDocument& document() { return document_; }
    DocumentSaveFlow& saveFlow() { return saveFlow_; }
    const ProjectFileActions& fileActions() const { return fileActions_; }
    DiscoveryStore& discovery() { return discovery_; }

    void requestExportCurrent();
    void requestExportReport();
    void requestPreviewReport();
    void exportSample();
    void importProject();
    void loadSample();
    void resetToBlank();

    // Starts the session and discovery once (the window is shown); true when this call started
    // them.
    bool start();
    // Stops the tick, capture and discovery when the window closes.
    void shutDown();

private:
    ProjectFileActions makeFileActions();
    QHash<QString, std::function<void()>> makeCommandActions();
    void handleCommand(const QString& command);
    void importFrom(const QString& path);
    void replaceProject(const Project& project, const QString& actionName,
                        const QString& consequence);
    void followStore();
    ProjectReport currentReport() const;

    DocumentSession session_;
    DiscoveryStore discovery_;
    OpenDocument document_;
    DocumentSaveFlow saveFlow_;
    WindowSheets sheets_;
    ProjectFileActions fileActions_;
    QHash<QString, std::function<void()>> commandActions_;
};

}  // namespace tavorin
