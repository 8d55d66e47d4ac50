#include "app/tavorin_commands.h"

#include "app/command_broadcaster.h"
#include "app/update_checker.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace tavorin::TavorinCommands {

namespace {

void addCommand(QMenu& menu, const QString& text, const QString& command,
                const QKeySequence& shortcut = {}) {
    QAction* action = menu.addAction(text);
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered,
                     [command] { CommandBroadcaster::instance().post(command); });
}

}  // namespace

void addMenus(QMenuBar& menuBar, UpdateChecker& updates) {
    QMenu* project = menuBar.addMenu(QStringLiteral("Project"));
    addCommand(*project, QStringLiteral("Replace With File..."), menuImportProject,
               QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    addCommand(*project, QStringLiteral("Load Sample Project"), menuLoadSample);
    addCommand(*project, QStringLiteral("Reset to Blank"), menuResetBlank);
    project->addSeparator();
    addCommand(*project, QStringLiteral("New Wall\u2026"), menuNewWall,
               QKeySequence(QStringLiteral("Ctrl+Shift+W")));

    QMenu* exports = menuBar.addMenu(QStringLiteral("Export"));
    addCommand(*exports, QStringLiteral("Export Current Project..."), menuExportCurrent,
               QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    addCommand(*exports, QStringLiteral("Export Sample Project..."), menuExportSample);
    exports->addSeparator();
    addCommand(*exports, QStringLiteral("Preview Project Report"), menuPreviewReport,
               QKeySequence(QStringLiteral("Ctrl+Shift+R")));
    addCommand(*exports, QStringLiteral("Export Project Report (JSON)..."), menuExportReport);

    QMenu* view = menuBar.addMenu(QStringLiteral("View"));
    addCommand(*view, QStringLiteral("Project Summary..."), menuShowSummary,
               QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    addCommand(*view, QStringLiteral("Validation Center..."), menuShowValidation,
               QKeySequence(QStringLiteral("Ctrl+Shift+V")));

    QMenu* help = menuBar.addMenu(QStringLiteral("Help"));
    QAction* check = help->addAction(QStringLiteral("Check for Updates..."));
    QWidget* window = menuBar.window();
    QObject::connect(check, &QAction::triggered, &updates,
                     [&updates, window] { updates.checkForUpdates(window); });
    help->addSeparator();
    // "&&" shows one ampersand; a single one would mark the next letter as the mnemonic.
    addCommand(*help, QStringLiteral("NDI\u00AE Licensing && Attribution..."), showNDILicensing);
}

}  // namespace tavorin::TavorinCommands
