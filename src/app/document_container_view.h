#pragma once

#include "views/project_file_actions.h"
#include "app/window_sheets.h"
#include "session/document_session.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

namespace tavorin {

class ContentView;
class DocumentSaveFlow;
class OpenDocument;

// The root of a document window's content. Owns the window's document session (store,
// capture, outputs, tick), keeps the document and the store equal in both directions, acts on
// every broadcast menu command, and runs the window's file operations with their sheets and
// dialogs. Replacing the project (import, sample, reset) first offers to save unsaved changes.
class DocumentContainerView : public QWidget {
    Q_OBJECT

public:
    DocumentContainerView(OpenDocument& document, DocumentSaveFlow& saveFlow,
                          QWidget* parent = nullptr);

    DocumentSession& session() { return session_; }
    ContentView& content() const { return *content_; }
    const ProjectFileActions& fileActions() const { return fileActions_; }
    // The names of the project's own NDI outputs, for discovery to leave out.
    const QSet<QString>& ownNDIOutputNames() const { return ownNDIOutputNames_; }

    void requestExportCurrent();
    void requestExportReport();
    void requestPreviewReport();
    void exportSample();
    void importProject();
    void loadSample();
    void resetToBlank();

    // Stops the tick and capture when the window closes.
    void shutDown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ProjectFileActions makeFileActions();
    QHash<QString, std::function<void()>> makeCommandActions();
    void handleCommand(const QString& command);
    void importFrom(const QString& path);
    void replaceProject(Project project, const QString& consequence);
    void followDocument();
    void followStore();
    void publishOutputStatuses();
    ProjectReport currentReport() const;

    OpenDocument& document_;
    DocumentSaveFlow& saveFlow_;
    DocumentSession session_;
    ContentView* content_;
    WindowSheets sheets_;
    ProjectFileActions fileActions_;
    QHash<QString, std::function<void()>> commandActions_;
    QSet<QString> ownNDIOutputNames_;
};

}  // namespace tavorin
