// Takes the README's screenshots: the windows and sheets of the application, drawn as a user
// sees them, saved as PNG files in the folder given as the only argument. Run it under a
// display (for example xvfb-run); outputs are sent through the test stand-in of the NDI runtime.
#include "app/content_view.h"
#include "app/command_broadcaster.h"
#include "app/document_container.h"
#include "app/document_container_view.h"
#include "app/document_window.h"
#include "app/tavorin_commands.h"
#include "app/update_checker.h"
#include "render/raster_size.h"
#include "store/ready_made_projects.h"
#include "store/wall_builder.h"
#include "views/canvas_editor_area.h"
#include "views/canvas_editor_view.h"
#include "views/canvas_workspace_diagnostics.h"
#include "views/canvas_workspace_view.h"
#include "views/dark_theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

using tavorin::DocumentWindow;

bool save(QWidget& widget, const QDir& folder, const QString& name) {
    QTest::qWait(300);
    const bool saved = widget.grab().save(folder.filePath(name));
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(folder.filePath(name)));
    return saved;
}

QDialog* visibleSheet(DocumentWindow& window, const QString& objectName) {
    for (QDialog* sheet : window.findChildren<QDialog*>(objectName)) {
        if (sheet->isVisible()) {
            return sheet;
        }
    }
    return nullptr;
}

void sendMouse(QWidget& widget, QEvent::Type type, const QPointF& at) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The sample project's workspace in the middle of a drag: the first mapping selected and
// pulled until its left edge snaps, with the guide showing.
bool saveWorkspaceWithSnapGuide(DocumentWindow& window, const QDir& folder) {
    tavorin::CanvasWorkspaceView& workspace = window.view().content().workspace();
    tavorin::CanvasEditorArea& area = workspace.editor().area();
    if (area.mappings().isEmpty()) {
        return false;
    }
    const tavorin::Mapping mapping = area.mappings().first();
    const tavorin::CanvasEditorMetrics& m = area.metrics();
    const QPointF from = m.viewRect(mapping.rect).center();
    // 27 canvas pixels to the right of a grid line: the left edge lands 4 pixels from it.
    const double pixels = 50.0 * std::ceil(double(mapping.rect.x + 1) / 50.0) + 46 - double(mapping.rect.x);
    sendMouse(area, QEvent::MouseButtonPress, from);
    sendMouse(area, QEvent::MouseMove, from + QPointF(m.scale * pixels / 2, 0));
    sendMouse(area, QEvent::MouseMove, from + QPointF(m.scale * pixels, m.scale * 3));
    const bool saved = save(window, folder, QStringLiteral("canvas-workspace.png"));
    sendMouse(area, QEvent::MouseButtonRelease, from + QPointF(m.scale * pixels, m.scale * 3));
    window.view().content().workspace().editor().area().setSelectedMappingId({});
    return saved;
}

// The sample project with a few typical mistakes: a mapping pushed off its canvas, a second
// canvas routed nowhere, a route to an output that was deleted and a source waiting for an image.
tavorin::Project projectWithMistakes() {
    using namespace tavorin;
    Project project = exampleProject();
    project.mappings[0].rect = {6000, -40, 3840, 2160};
    Canvas side = project.canvases[0];
    side.id = QUuid::fromString(QStringLiteral("5E1DE000-0000-4000-8000-000000000001"));
    side.name = QStringLiteral("Side Wall");
    side.pixelWidth = 1920;
    side.pixelHeight = 1080;
    project.canvases << side;
    Source logo = project.sources[0];
    logo.id = QUuid::fromString(QStringLiteral("10C00000-0000-4000-8000-000000000002"));
    logo.name = QStringLiteral("Sponsor Logo");
    logo.type = SourceType::placeholder;
    logo.placeholderStyle = PlaceholderStyle::image;
    logo.isPlaceholder = true;
    project.sources << logo;
    project.mappings << Mapping{QUuid::fromString(QStringLiteral("3A9F0000-0000-4000-8000-000000000003")),
                                side.id, logo.id, {0, 0, 1920, 1080}, false};
    project.routes << CanvasOutputRoute{
        QUuid::fromString(QStringLiteral("7D2E0000-0000-4000-8000-000000000004")),
        project.canvases[0].id, QUuid::fromString(QStringLiteral("DE1E7ED0-0000-4000-8000-000000000005"))};
    return project;
}

// The sample project in a window at its smallest size with two outputs live: one sending over
// NDI, the card's SDI output failing (no card driver here). The failure is counted apart,
// and its message fits the page, cut short where it is long.
bool saveWorkspaceWithAnOutputInError(tavorin::UpdateChecker& updates, const QDir& folder) {
    tavorin::Project project = tavorin::exampleProject();
    project.outputs[0].isLive = true;
    tavorin::Output ndi;
    ndi.id = QUuid::fromString(QStringLiteral("DE1E7ED0-0000-4000-8000-000000000009"));
    ndi.name = QStringLiteral("Main Wall NDI");
    ndi.type = tavorin::OutputType::ndiOutput;
    ndi.isEnabled = true;
    ndi.isLive = true;
    project.outputs << ndi;
    project.routes << tavorin::CanvasOutputRoute{
        QUuid::fromString(QStringLiteral("DE1E7ED0-0000-4000-8000-00000000000A")), project.canvases[0].id, ndi.id};
    DocumentWindow window(tavorin::ProjectDocument{project}, QStringLiteral("/home/show/Tour A.tvrn"), updates);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.resize(window.minimumSizeHint());
    QTest::qWait(2500);  // the engines report
    const bool saved = save(window, folder, QStringLiteral("workspace-output-error.png"));
    window.close();
    return saved;
}

// A 3 × 3 wall of 55-inch panels built as "New Wall…" builds it, its wall test card on the
// canvas and the segments outlined with their outputs' names; then the dialog itself.
bool saveWall(tavorin::UpdateChecker& updates, const QDir& folder) {
    tavorin::WallSpec spec;
    spec.name = QStringLiteral("Lobby");
    spec.rows = 3;
    spec.columns = 3;
    spec.panelMillimetres = tavorin::WallSpec::PanelMillimetres{1210, 680.6};
    spec.gap = tavorin::WallSpec::GapMillimetres{3.5, 3.5};
    tavorin::Project project = tavorin::blankProject();
    project.name = QStringLiteral("Lobby Wall");
    tavorin::WallBuilder::build(spec, {tavorin::kMaxRasterSide, tavorin::kMaxRasterPixels})
        .value()
        .appendTo(project);
    DocumentWindow window(tavorin::ProjectDocument{project}, QStringLiteral("/home/show/Lobby.tvrn"), updates);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.findChild<QAction*>(QStringLiteral("showSegmentsAction"))->trigger();
    QTest::qWait(2500);  // the test card is drawn on the pattern thread
    bool saved = save(window, folder, QStringLiteral("wall-segments.png"));
    tavorin::CommandBroadcaster::instance().post(tavorin::TavorinCommands::menuNewWall);
    QDialog* dialog = visibleSheet(window, QStringLiteral("NewWallDialog"));
    saved = saved && dialog != nullptr && save(*dialog, folder, QStringLiteral("new-wall.png"));
    // The command reaches every open window: each one's dialog is closed again.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String("NewWallDialog")) {
            widget->close();
        }
    }
    window.close();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("TAVORIN_NDI_LIB_PATH", NDI_STANDIN_PATH);
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tavorin"));
    tavorin::DarkTheme::apply(application);
    if (argc != 2 || !QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: tavorin-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    tavorin::UpdateChecker updates;
    bool saved = true;

    DocumentWindow sample(tavorin::ProjectDocument{tavorin::exampleProject()},
                          QStringLiteral("/home/show/Tour A.tvrn"), updates);
    sample.setAttribute(Qt::WA_DeleteOnClose, false);
    sample.show();
    saved &= save(sample, folder, QStringLiteral("sample-project.png"));

    saved &= saveWorkspaceWithSnapGuide(sample, folder);

    saved &= saveWorkspaceWithAnOutputInError(updates, folder);

    saved &= saveWall(updates, folder);

    tavorin::Project troubled = tavorin::exampleProject();
    troubled.routes.clear();
    troubled.mappings[0].rect = {-200, 40, 2400, 1300};
    DocumentWindow issues(tavorin::ProjectDocument{troubled}, QStringLiteral("/home/show/Rehearsal.tvrn"),
                          updates);
    issues.setAttribute(Qt::WA_DeleteOnClose, false);
    issues.show();
    QTest::qWait(600);  // the issues follow the project after the validation delay
    saved &= save(issues.view().content().workspace().diagnostics(), folder,
                  QStringLiteral("workspace-diagnostics.png"));
    issues.close();

    sample.container().requestPreviewReport();
    saved &= save(*visibleSheet(sample, QStringLiteral("reportPreviewSheet")), folder,
                  QStringLiteral("report-preview.png"));
    visibleSheet(sample, QStringLiteral("reportPreviewSheet"))->close();

    DocumentWindow mistakes(tavorin::ProjectDocument{projectWithMistakes()},
                            QStringLiteral("/home/show/Tour A.tvrn"), updates);
    mistakes.setAttribute(Qt::WA_DeleteOnClose, false);
    mistakes.show();
    tavorin::CommandBroadcaster::instance().post(tavorin::TavorinCommands::menuShowSummary);
    saved &= save(*visibleSheet(mistakes, QStringLiteral("projectSummarySheet")), folder,
                  QStringLiteral("overview.png"));
    for (DocumentWindow* window : {&sample, &mistakes}) {
        visibleSheet(*window, QStringLiteral("projectSummarySheet"))->close();
    }
    tavorin::CommandBroadcaster::instance().post(tavorin::TavorinCommands::menuShowValidation);
    saved &= save(*visibleSheet(mistakes, QStringLiteral("validationCenterSheet")), folder,
                  QStringLiteral("validation-center.png"));
    for (DocumentWindow* window : {&sample, &mistakes}) {
        visibleSheet(*window, QStringLiteral("validationCenterSheet"))->close();
    }
    mistakes.hide();

    DocumentWindow stress(tavorin::ProjectDocument{tavorin::stressTestProject(4, 12, 8)},
                          QStringLiteral("/home/show/Stress Test.tvrn"), updates);
    stress.setAttribute(Qt::WA_DeleteOnClose, false);
    stress.show();
    stress.findChild<QPushButton*>(QStringLiteral("allLiveButton"))->click();
    QTest::qWait(4000);  // the engines report their frame counts
    saved &= save(stress, folder, QStringLiteral("stress-test-live.png"));

    stress.findChild<QPushButton*>(QStringLiteral("stopAllButton"))->click();
    stress.findChild<QAbstractButton*>(QStringLiteral("attributionButton"))->click();
    saved &= save(*visibleSheet(stress, QStringLiteral("ndiLicensingSheet")), folder,
                  QStringLiteral("ndi-attribution.png"));
    return saved ? 0 : 1;
}
