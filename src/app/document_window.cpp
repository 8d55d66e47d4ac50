#include "app/document_window.h"

#include "app/document_container.h"
#include "app/document_container_view.h"
#include "app/remote_control_service.h"
#include "app/tavorin_commands.h"
#include "views/canvas_editor_area.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

namespace tavorin {

DocumentWindow::DocumentWindow(ProjectDocument contents, std::optional<QString> filePath,
                               UpdateChecker& updates,
                               const std::optional<RecoverySettings>& recovery, QWidget* parent)
    : QMainWindow(parent),
      container_(new DocumentContainer(std::move(contents), std::move(filePath), *this, this)),
      view_(new DocumentContainerView(*container_)) {
    setObjectName(QStringLiteral("documentWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(view_);
    resize(kDefaultSize);
    buildMenus(updates);
    connect(&document(), &OpenDocument::editedChanged, this, &QWidget::setWindowModified);
    connect(&document(), &OpenDocument::filePathChanged, this, &DocumentWindow::updateTitle);
    updateTitle();
    if (recovery) {
        keepRecoveryFile(*recovery);
    }
}

void DocumentWindow::keepRecoveryFile(const RecoverySettings& settings) {
    const auto snapshot = [this] {
        return RecoverySnapshot{document().project(), document().filePath()};
    };
    recoveryWriter_ =
        new RecoveryWriter(RecoveryFolder(settings.folderPath), snapshot, settings.interval, this);
    connect(&document(), &OpenDocument::editedChanged, recoveryWriter_, &RecoveryWriter::setEdited);
}

// The view shows the container, so it goes first.
DocumentWindow::~DocumentWindow() {
    delete view_;
}

OpenDocument& DocumentWindow::document() const {
    return container_->document();
}

void DocumentWindow::buildMenus(UpdateChecker& updates) {
    addFileMenu();
    addEditMenu();
    TavorinCommands::addMenus(*menuBar(), updates);
    RemoteControlService::addMenuItem(*menuBar(), container_->session());
}

void DocumentWindow::addFileMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    QAction* newWindow = file->addAction(QStringLiteral("New Window"));
    newWindow->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    connect(newWindow, &QAction::triggered, this, &DocumentWindow::newWindowRequested);
    QAction* open = file->addAction(QStringLiteral("Open..."));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(open, &QAction::triggered, this, &DocumentWindow::openRequested);
    file->addSeparator();
    QAction* save = file->addAction(QStringLiteral("Save"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(save, &QAction::triggered, this, [this] { container_->saveFlow().save(); });
    QAction* saveAs = file->addAction(QStringLiteral("Save As..."));
    saveAs->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    connect(saveAs, &QAction::triggered, this, [this] { container_->saveFlow().saveAs(); });
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("Close Window"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(close, &QAction::triggered, this, &QWidget::close);
    QAction* quit = file->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &DocumentWindow::quitRequested);
}

// "Undo «step»" and "Redo «step»" of this window's store; the shortcuts act on the window
// that has the focus.
void DocumentWindow::addEditMenu() {
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    QUndoStack& history = container_->store().undoStack();
    QAction* undo = history.createUndoAction(edit);
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    edit->addAction(undo);
    QAction* redo = history.createRedoAction(edit);
    redo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                        QKeySequence(QStringLiteral("Ctrl+Y"))});
    edit->addAction(redo);
    addEditorItems(*edit);
}

// Copy, Paste, Duplicate, Delete and Select All of the canvas editor the window shows. The
// editor takes these keys itself while it has the focus, and a text field keeps its own.
void DocumentWindow::addEditorItems(QMenu& edit) {
    const auto editor = [this]() -> CanvasEditorArea* {
        for (CanvasEditorArea* area : findChildren<CanvasEditorArea*>()) {
            if (area->isVisible()) {
                return area;
            }
        }
        return nullptr;
    };
    edit.addSeparator();
    struct Item {
        const char* text;
        QKeySequence keys;
        void (CanvasEditorArea::*run)();
    };
    const Item items[] = {
        {"Copy", QKeySequence(QStringLiteral("Ctrl+C")), &CanvasEditorArea::copySelection},
        {"Paste", QKeySequence(QStringLiteral("Ctrl+V")), &CanvasEditorArea::paste},
        {"Duplicate", QKeySequence(QStringLiteral("Ctrl+D")), &CanvasEditorArea::duplicateSelection},
        {"Delete", QKeySequence(), &CanvasEditorArea::removeSelected},
        {"Select All", QKeySequence(QStringLiteral("Ctrl+A")), &CanvasEditorArea::selectAll},
    };
    QList<QAction*> actions;
    for (const Item& item : items) {
        QAction* action = edit.addAction(QString::fromLatin1(item.text));
        action->setShortcut(item.keys);
        connect(action, &QAction::triggered, this, [editor, run = item.run] {
            if (CanvasEditorArea* area = editor()) {
                (area->*run)();
            }
        });
        actions.append(action);
    }
    connect(&edit, &QMenu::aboutToShow, this, [editor, actions] {
        CanvasEditorArea* area = editor();
        const bool selected = area != nullptr && !area->selectedMappings().isEmpty();
        actions[0]->setEnabled(selected);
        actions[1]->setEnabled(area != nullptr && CanvasEditorArea::canPaste());
        actions[2]->setEnabled(selected);
        actions[3]->setEnabled(selected);
        actions[4]->setEnabled(area != nullptr && !area->mappings().isEmpty());
    });
    // Shown disabled while the menu is open only: the shortcuts check when they fire.
    connect(&edit, &QMenu::aboutToHide, this, [actions] {
        for (QAction* action : actions) {
            action->setEnabled(true);
        }
    });
}

void DocumentWindow::updateTitle() {
    setWindowTitle(document().displayName() + QStringLiteral("[*]"));
    setWindowFilePath(document().filePath().value_or(QString()));
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (!container_->saveFlow().resolveUnsavedChanges(QStringLiteral("before closing"))) {
        event->ignore();
        return;
    }
    if (recoveryWriter_ != nullptr) {
        recoveryWriter_->removeFile();  // saved, discarded or never changed
    }
    container_->shutDown();
    event->accept();
}

}  // namespace tavorin
