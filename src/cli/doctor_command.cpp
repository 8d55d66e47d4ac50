/*
 * Runs the doctor command. It parses an optional project path and a --json flag, reads the project
 * before any discovery, then does a full discovery refresh. It gathers the machine findings (the
 * technologies' runtime findings, displays, OpenGL, the recovery folder) and, when a project was
 * read, its output and memory findings. print renders both lists either as one compact JSON object
 * or as aligned text. The exit code depends only on whether a project finding is missing, so
 * machine findings alone never make it fail.
 */
#include "cli/doctor_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "cli/doctor_findings.h"
#include "discovery/discovery_store.h"
#include "outputs/output_engine_registry.h"
#include "io/builtin/builtin_technologies.h"
#include "session/recovery_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcessEnvironment>
#include <QScreen>

namespace tavorin::cli {
namespace {

using Status = DoctorFinding::Status;

// Shared by the display and OpenGL findings, which both report missing when hasRealScreens is
// false.
const QString kGraphicalSession = QStringLiteral(
    "Display outputs and the desktop application need a graphical session (X11 or Wayland).");

// False for a plain QCoreApplication and for the offscreen and minimal platform plugins, so the
// display and OpenGL checks stop before touching screens or GL.
bool hasRealScreens() {
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

DoctorFinding displaysFinding() {
    DoctorFinding finding{.check = QStringLiteral("displays"), .title = QStringLiteral("Displays")};
    if (!hasRealScreens()) {
        finding.status = Status::missing;
        finding.detail = QStringLiteral(
            "no graphical session (DISPLAY and WAYLAND_DISPLAY are "
            "unset or cannot be reached)");
        finding.action = kGraphicalSession;
        // An empty array still goes out, so JSON readers always find the "displays" key.
        finding.data = {{"displays", QJsonArray()}};
        return finding;
    }
    QStringList texts;
    QJsonArray displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // size() is in device-independent pixels; the ratio turns it into physical pixels, e.g.
        // 1280x720 at ratio 1.5 gives 1920x1080.
        const QSize size = screen->size() * screen->devicePixelRatio();
        // Gives e.g. "HDMI-1 1920x1080 at 60.00 Hz", with the rate to two decimals.
        texts << QStringLiteral("%1 %2x%3 at %4 Hz")
                     .arg(screen->name())
                     .arg(size.width())
                     .arg(size.height())
                     .arg(screen->refreshRate(), 0, 'f', 2);
        displays.append(QJsonObject{{"name", screen->name()},
                                    {"width", size.width()},
                                    {"height", size.height()},
                                    {"refreshRate", screen->refreshRate()}});
    }
    finding.detail = texts.join(QStringLiteral(", "));
    finding.data = {{"displays", displays}};
    return finding;
}

DoctorFinding openGLFinding() {
    DoctorFinding finding{.check = QStringLiteral("opengl"), .title = QStringLiteral("OpenGL")};
    if (!hasRealScreens()) {
        finding.status = Status::missing;
        finding.detail = QStringLiteral("no renderer without a graphical session");
        finding.action = kGraphicalSession;
        return finding;
    }
    // The context is made current on an offscreen surface, so no window is shown; the surface must
    // be created before makeCurrent.
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    // Failing either to create the context or to make it current counts as missing.
    if (!context.create() || !context.makeCurrent(&surface)) {
        finding.status = Status::missing;
        finding.detail = QStringLiteral("no OpenGL context can be made");
        finding.action = QStringLiteral(
            "Install the OpenGL driver of the graphics card (Mesa's "
            "libgl1-mesa-dri, or the card maker's).");
        return finding;
    }
    QOpenGLFunctions* gl = context.functions();
    // glGetString returns a GLubyte pointer, cast to char for fromUtf8; it is read only while the
    // context is current.
    const auto text = [gl](GLenum name) {
        return QString::fromUtf8(reinterpret_cast<const char*>(gl->glGetString(name)));
    };
    const QString renderer = text(GL_RENDERER);
    finding.detail = QStringLiteral("%1, OpenGL %2").arg(renderer, text(GL_VERSION));
    finding.data = {{"renderer", renderer}, {"version", text(GL_VERSION)}};
    // Released only after every string has been read, since those reads need the current context.
    context.doneCurrent();
    // These renderer names mean software rendering: a warning rather than missing, because a
    // context does exist.
    if (renderer.contains(QLatin1String("llvmpipe")) ||
        renderer.contains(QLatin1String("softpipe"))) {
        finding.status = Status::warning;
        finding.detail += QStringLiteral(": drawn in software, too slow for display outputs");
        finding.action = QStringLiteral("Install the graphics card's OpenGL driver.");
    }
    return finding;
}

// Order of printing: the technologies' runtime findings, then displays, OpenGL and the recovery
// folder at its default path from the environment.
QList<DoctorFinding> machineFindings(const DiscoveryStore& store) {
    return builtinTechnologies().runtimeFindings(store.detectedSources()) +
           QList<DoctorFinding>{
               displaysFinding(), openGLFinding(),
               recoveryFinding(RecoveryFolder::defaultPath(QProcessEnvironment::systemEnvironment()))};
}

// "ok       NDI runtime: ...", then what to do, indented under it.
QString findingText(const DoctorFinding& finding) {
    // The status is padded to 8 columns ("ok" plus six spaces, "missing" plus one), so titles line
    // up.
    QString text = QStringLiteral("%1 %2: %3")
                       .arg(statusText(finding.status).leftJustified(8), finding.title,
                            escapedControls(finding.detail));
    if (!finding.action.isEmpty()) {
        // Eight spaces plus the separating space indent the action under the title.
        text += QStringLiteral("\n%1 %2").arg(QString(8, QLatin1Char(' ')), finding.action);
    }
    return text;
}

QJsonObject findingJson(const DoctorFinding& finding) {
    // Starts from the finding's data, so the fixed keys inserted after it replace any data key of
    // the same name.
    QJsonObject object = finding.data;
    object.insert(QStringLiteral("check"), finding.check);
    object.insert(QStringLiteral("title"), finding.title);
    object.insert(QStringLiteral("status"), statusText(finding.status));
    object.insert(QStringLiteral("detail"), finding.detail);
    if (!finding.action.isEmpty()) {
        object.insert(QStringLiteral("action"), finding.action);
    }
    return object;
}

bool anyMissing(const QList<DoctorFinding>& findings) {
    return std::any_of(findings.cbegin(), findings.cend(), [](const DoctorFinding& finding) {
        return finding.status == Status::missing;
    });
}

// With no path the project list is empty, so canPlay is true but never printed.
void print(const QList<DoctorFinding>& machine, const std::optional<QString>& path,
           const QList<DoctorFinding>& project, bool asJson) {
    const bool canPlay = !anyMissing(project);
    if (asJson) {
        QJsonArray machineJson;
        for (const DoctorFinding& finding : machine) {
            machineJson.append(findingJson(finding));
        }
        QJsonObject document{{"version", QStringLiteral(TAVORIN_VERSION)},
                             {"machine", machineJson}};
        // The "project" object appears only when a file was given.
        if (path) {
            QJsonArray projectJson;
            for (const DoctorFinding& finding : project) {
                projectJson.append(findingJson(finding));
            }
            document.insert(
                QStringLiteral("project"),
                QJsonObject{{"path", *path}, {"canPlay", canPlay}, {"findings", projectJson}});
        }
        // Compact JSON keeps the whole report on one line.
        printLine(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)));
        return;
    }
    printLine(QStringLiteral("This machine (Tavorin %1):").arg(QStringLiteral(TAVORIN_VERSION)));
    for (const DoctorFinding& finding : machine) {
        printLine(findingText(finding));
    }
    if (!path) {
        return;
    }
    printLine(QStringLiteral("\n%1:").arg(*path));
    for (const DoctorFinding& finding : project) {
        printLine(findingText(finding));
    }
    printLine(canPlay ? QStringLiteral("\nThe project can play here as it is.")
                      : QStringLiteral("\nThe project cannot play here as it is: see what is "
                                       "missing above."));
}

}  // namespace

int runDoctor(const QStringList& args) {
    CommandParser parser(QStringLiteral("doctor"));
    parser.addFlag({QStringLiteral("json")}, QStringLiteral("Print one line of JSON."));
    if (auto error = parser.parse(args, 0, 1)) {
        return fail(*error);
    }
    std::optional<QString> path;
    std::optional<Project> project;
    if (parser.positionalCount() == 1) {
        path = parser.positional(0);
        auto read = readProject(*path);
        // An unreadable project ends the command before discovery runs.
        if (!read) {
            return fail(QStringLiteral("doctor: %1").arg(read.error().description));
        }
        project = std::move(read).value();
    }
    DiscoveryStore store(builtinTechnologies().discoveryProviders());
    // A full refresh comes first, because the runtime and output findings read the detected
    // sources and outputs.
    store.refresh(RefreshMode::full);
    const QList<DoctorFinding> machine = machineFindings(store);
    QList<DoctorFinding> projectFindings;
    if (project) {
        const auto engines = builtinTechnologies().outputEngines();
        projectFindings = outputFindings(*project, *engines, store.detectedOutputs());
        projectFindings.append(memoryFinding(*project, availableMemory()));
    }
    print(machine, path, projectFindings, parser.isSet(QStringLiteral("json")));
    // Only the project findings decide the exit code; a missing machine finding still exits ok.
    return anyMissing(projectFindings) ? kExitIssues : kExitOk;
}

}  // namespace tavorin::cli
