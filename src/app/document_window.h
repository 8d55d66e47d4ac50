#pragma once

#include "model/project_document.h"
#include "session/recovery_writer.h"

#include <QMainWindow>

class QMenu;

#include <optional>

namespace tavorin {

class DocumentContainer;
class DocumentContainerView;
class OpenDocument;
class UpdateChecker;

// The window of one open project: its title with the edited marker, its menus, the
// document items (Save, Save As, Close Window, New Window, Quit), the Edit menu's Undo and
// Redo of the window's store, and the question about unsaved changes before it closes. Its
// document is a DocumentContainer, shown by a DocumentContainerView.
class DocumentWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize kDefaultSize{1440, 900};

    // With `recovery`, the window keeps a recovery file while it has unsaved changes.
    DocumentWindow(ProjectDocument contents, std::optional<QString> filePath,
                   UpdateChecker& updates, const std::optional<RecoverySettings>& recovery = {},
                   QWidget* parent = nullptr);
    ~DocumentWindow() override;

    DocumentContainer& container() const { return *container_; }
    DocumentContainerView& view() const { return *view_; }
    OpenDocument& document() const;
    // The writer of the window's recovery file; null when the window keeps none.
    RecoveryWriter* recoveryWriter() const { return recoveryWriter_; }

signals:
    void newWindowRequested();
    // File > Open...: the document system shows the open dialog on this window.
    void openRequested();
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus(UpdateChecker& updates);
    void addFileMenu();
    void addEditMenu();
    void addEditorItems(QMenu& edit);
    void updateTitle();
    void keepRecoveryFile(const RecoverySettings& settings);

    DocumentContainer* container_;
    DocumentContainerView* view_;
    RecoveryWriter* recoveryWriter_ = nullptr;
};

}  // namespace tavorin
