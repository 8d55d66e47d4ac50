#include "app/document_window.h"

#include "app/document_container_view.h"
#include "app/open_document.h"
#include "app/tavorin_commands.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

namespace tavorin {

DocumentWindow::DocumentWindow(ProjectDocument contents, std::optional<QString> filePath,
                               UpdateChecker& updates,
                               const std::optional<RecoverySettings>& recovery, QWidget* parent)
    : QMainWindow(parent),
      document_(new OpenDocument(std::move(contents), std::move(filePath), this)),
      saveFlow_(*document_, *this),
      container_(new DocumentContainerView(*document_, saveFlow_)) {
    setObjectName(QStringLiteral("documentWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(container_);
    resize(kDefaultSize);
    buildMenus(updates);
    connect(document_, &OpenDocument::editedChanged, this, &QWidget::setWindowModified);
    connect(document_, &OpenDocument::filePathChanged, this, &DocumentWindow::updateTitle);
    updateTitle();
    if (recovery) {
        keepRecoveryFile(*recovery);
    }
}

void DocumentWindow::keepRecoveryFile(const RecoverySettings& settings) {
    const auto snapshot = [this] {
        return RecoverySnapshot{document_->project(), document_->filePath()};
    };
    recoveryWriter_ =
        new RecoveryWriter(RecoveryFolder(settings.folderPath), snapshot, settings.interval, this);
    connect(document_, &OpenDocument::editedChanged, recoveryWriter_, &RecoveryWriter::setEdited);
}

void DocumentWindow::buildMenus(UpdateChecker& updates) {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    QAction* newWindow = file->addAction(QStringLiteral("New Window"));
    newWindow->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    connect(newWindow, &QAction::triggered, this, &DocumentWindow::newWindowRequested);
    TavorinCommands::addOpenItem(*file);
    file->addSeparator();
    QAction* save = file->addAction(QStringLiteral("Save"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(save, &QAction::triggered, this, [this] { saveFlow_.save(); });
    QAction* saveAs = file->addAction(QStringLiteral("Save As..."));
    saveAs->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    connect(saveAs, &QAction::triggered, this, [this] { saveFlow_.saveAs(); });
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("Close Window"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(close, &QAction::triggered, this, &QWidget::close);
    QAction* quit = file->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &DocumentWindow::quitRequested);
    TavorinCommands::addMenus(*menuBar(), updates);
}

void DocumentWindow::updateTitle() {
    setWindowTitle(document_->displayName() + QStringLiteral("[*]"));
    setWindowFilePath(document_->filePath().value_or(QString()));
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (!saveFlow_.resolveUnsavedChanges(QStringLiteral("before closing"))) {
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
