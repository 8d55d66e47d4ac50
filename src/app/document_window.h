#pragma once

#include "app/document_save_flow.h"
#include "model/project_document.h"

#include <QMainWindow>

#include <optional>

namespace tavorin {

class DocumentContainerView;
class OpenDocument;
class UpdateChecker;

// The window of one open project: its title with the edited marker, its menus, the
// document items (Save, Save As, Close Window, New Window, Quit) and the question about
// unsaved changes before it closes. Its content is the DocumentContainerView.
class DocumentWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize kDefaultSize{1440, 900};

    DocumentWindow(ProjectDocument contents, std::optional<QString> filePath,
                   UpdateChecker& updates, QWidget* parent = nullptr);

    OpenDocument& document() const { return *document_; }
    DocumentContainerView& container() const { return *container_; }

signals:
    void newWindowRequested();
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus(UpdateChecker& updates);
    void updateTitle();

    OpenDocument* document_;
    DocumentSaveFlow saveFlow_;
    DocumentContainerView* container_;
};

}  // namespace tavorin
