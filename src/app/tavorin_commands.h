#pragma once

#include <QString>

class QMenu;
class QMenuBar;

namespace tavorin {

class UpdateChecker;

// The menu commands: each menu item posts its command on the CommandBroadcaster, and every
// open document window acts on it.
namespace TavorinCommands {

inline const QString showNDILicensing = QStringLiteral("com.tavorin.showNDILicensing");
inline const QString menuImportProject = QStringLiteral("com.tavorin.menu.importProject");
inline const QString menuLoadSample = QStringLiteral("com.tavorin.menu.loadSample");
inline const QString menuResetBlank = QStringLiteral("com.tavorin.menu.resetBlank");
inline const QString menuNewWall = QStringLiteral("com.tavorin.menu.newWall");
inline const QString menuExportCurrent = QStringLiteral("com.tavorin.menu.exportCurrent");
inline const QString menuExportSample = QStringLiteral("com.tavorin.menu.exportSample");
inline const QString menuPreviewReport = QStringLiteral("com.tavorin.menu.previewReport");
inline const QString menuExportReport = QStringLiteral("com.tavorin.menu.exportReport");
inline const QString menuShowSummary = QStringLiteral("com.tavorin.menu.showSummary");
inline const QString menuShowValidation = QStringLiteral("com.tavorin.menu.showValidation");

// Adds the "Project", "Export", "View" and "Help" menus after the File menu. "Check for Updates..."
// asks `updates` directly; every other item posts its command.
void addMenus(QMenuBar& menuBar, UpdateChecker& updates);

}  // namespace TavorinCommands
}  // namespace tavorin
