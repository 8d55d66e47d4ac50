/*
 * Keeps one Shown entry per live native output: a DisplaySurface shared with that output's
 * DisplaySender and, when its screen is available, a DisplayWindow on that screen. syncWithContext
 * drops entries of outputs no longer live, restarts an output whose display number changed, adds
 * missing entries, places windows through screensChanged, and only then hands the outputs to the
 * base engine, whose senders come from makeSender. screensChanged places outputs in the order last
 * given, the first claim on a screen number winning. A window is destroyed only once its surface's
 * detach reports that the presenting thread let go; until then it is hidden in retired_, retried
 * every kRetryMs, and its output is not placed again.
 */
#include "io/display/display_output_engine.h"

#include "io/display/display_sender.h"
#include "model/external_id.h"

#include <QGuiApplication>
#include <QTimer>

namespace tavorin {
namespace {

using namespace std::chrono_literals;

// How long taking a window away waits for its presenting thread to finish a frame.
constexpr auto kLetGoWait = 200ms;
// Used by the destructor and by a window's close handler, after which nothing retries.
constexpr auto kLetGoWaitOnExit = 1000ms;
// Interval between attempts to destroy retired windows; each attempt detaches with no wait.
constexpr int kRetryMs = 100;

const QString kScheme = QStringLiteral("display");

// N of "display:N" in the output's device, else in its external id.
std::optional<int> displayNumberOf(const Output& output) {
    // The device is looked at first; the external id only when the device is unset or holds no
    // display value.
    for (const std::optional<QString>& text : {output.device, output.externalId}) {
        if (!text) {
            continue;
        }
        if (const std::optional<QString> value = ExternalId(*text).valueOf(kScheme)) {
            bool ok = false;
            const int number = value->toInt(&ok);
            // A display value that is present but unusable ends the search: "display:0" or
            // "display:x" yields nothing, and the external id is not tried.
            return ok && number >= 1 ? std::optional(number) : std::nullopt;
        }
    }
    return std::nullopt;
}

QString displayLabel(const std::optional<int>& number) {
    return number ? QStringLiteral("Display %1").arg(*number) : QStringLiteral("No display");
}

// Only these outputs get an entry in shown_; any other output is forgotten on the next sync.
bool isShownLive(const Output& output) {
    return output.type == OutputType::nativeOutput && output.isEnabled && output.isLive;
}

}  // namespace

// Only a process that is not a QGuiApplication, or one on the offscreen or minimal platform,
// counts as lacking a display server; any other platform returns empty. The message tells an unset
// DISPLAY and WAYLAND_DISPLAY apart from a windowless platform chosen on purpose.
QString DisplayOutputEngine::displayServerProblem() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return QStringLiteral("No display server: this program shows no windows");
    }
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        return {};
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return QStringLiteral("No display server: DISPLAY is not set");
    }
    return QStringLiteral("No display server: the %1 platform shows no windows").arg(platform);
}

QList<QScreen*> DisplayOutputEngine::systemScreens() {
    // Whenever a problem is reported the list is empty, so no screen gets a number.
    return displayServerProblem().isEmpty() ? QGuiApplication::screens() : QList<QScreen*>{};
}

// Screen signals are connected only under a QGuiApplication; otherwise screensChanged runs only
// when it is called.
DisplayOutputEngine::DisplayOutputEngine(ScreenList screens, QString serverProblem, QObject* parent)
    : SessionOutputEngine(OutputType::nativeOutput, QStringLiteral("com.tavorin.display."), parent),
      screens_(std::move(screens)),
      serverProblem_(std::move(serverProblem)) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &DisplayOutputEngine::screensChanged);
        connect(app, &QGuiApplication::screenRemoved, this, &DisplayOutputEngine::screensChanged);
    }
}

// A window whose presenting thread does not let go even now is left behind rather than pulled
// from under the thread.
DisplayOutputEngine::~DisplayOutputEngine() {
    for (auto& [id, shown] : shown_) {
        if (!shown.surface->detach(shown.window.get(), QString(), kLetGoWaitOnExit)) {
            (void)shown.window.release();
        }
    }
    for (Retired& retired : retired_) {
        if (!retired.surface->detach(retired.window.get(), QString(), kLetGoWaitOnExit)) {
            (void)retired.window.release();
        }
    }
}

void DisplayOutputEngine::syncWithContext(const QList<Output>& outputs,
                                          const std::optional<OutputRenderContext>& context) {
    // lastOutputs_ keeps the project order that screensChanged uses to decide which output wins a
    // screen.
    lastOutputs_ = outputs;
    QList<QUuid> activeIds;
    for (const Output& output : outputs) {
        if (isShownLive(output)) {
            activeIds << output.id;
        }
    }
    // next is taken before forget, which erases the current element and invalidates its iterator.
    for (auto shown = shown_.begin(); shown != shown_.end();) {
        const auto next = std::next(shown);
        if (!activeIds.contains(shown->first)) {
            forget(shown->first);
        }
        shown = next;
    }
    for (const Output& output : outputs) {
        if (!isShownLive(output)) {
            continue;
        }
        const auto known = shown_.find(output.id);
        if (known != shown_.end() &&
            displayNumberOf(known->second.output) != displayNumberOf(output)) {
            // Another display: the output starts anew there.
            forget(output.id);
            // Only the base stop is called here, since forget has already taken the window down
            // and erased the entry; the entry is then made again below with a fresh surface.
            SessionOutputEngine::stop(output.id);
        }
        // A new entry gets a surface named after its display number and carrying the server
        // problem, and no window yet; place supplies the window.
        if (!shown_.contains(output.id)) {
            shown_.emplace(output.id,
                           Shown{output,
                                 std::make_shared<DisplaySurface>(
                                     displayLabel(displayNumberOf(output)), serverProblem_),
                                 nullptr});
        }
        // The stored output is refreshed on every sync, so the labels and display numbers that
        // place reads are current.
        shown_.at(output.id).output = output;
    }
    screensChanged();
    // Every live output has an entry by now, which makeSender's at() requires.
    SessionOutputEngine::syncWithContext(outputs, context);
}

void DisplayOutputEngine::stop(const QUuid& outputId) {
    forget(outputId);
    SessionOutputEngine::stop(outputId);
}

void DisplayOutputEngine::stopAll() {
    // forget erases the front entry each time, so the loop ends once the map is empty.
    while (!shown_.empty()) {
        forget(shown_.begin()->first);
    }
    SessionOutputEngine::stopAll();
}

// Outputs are placed in project order: of two outputs for one screen, the first shows.
void DisplayOutputEngine::screensChanged() {
    // Maps a screen number to the label of the first output that claimed it in this pass. Example:
    // A then B, both on "display:1": A is placed and recorded; B gets A's label and reports
    // "Display 1 already shows A". A claim is recorded even when placing it fails, such as a
    // screen that is not connected.
    QHash<int, QString> shownBy;
    for (const Output& output : lastOutputs_) {
        const auto shown = shown_.find(output.id);
        if (shown == shown_.end()) {
            continue;
        }
        const std::optional<int> number = displayNumberOf(shown->second.output);
        // An output without a display number claims no screen and blocks no other output.
        const QString takenBy = number ? shownBy.value(*number) : QString();
        place(shown->second, takenBy);
        if (number && takenBy.isEmpty()) {
            shownBy.insert(*number, shown->second.output.label());
        }
    }
}

QWindow* DisplayOutputEngine::windowFor(const QUuid& outputId) const {
    const auto shown = shown_.find(outputId);
    return shown == shown_.end() ? nullptr : shown->second.window.get();
}

std::unique_ptr<OutputSender> DisplayOutputEngine::makeSender(const Output& output) const {
    // at() throws without an entry; syncWithContext creates entries before the base engine asks
    // for senders.
    return std::make_unique<DisplaySender>(shown_.at(output.id).surface);
}

OutputEngineStatus DisplayOutputEngine::startingStatus(const QUuid& outputId) const {
    // With no display server the starting status already names the reason.
    const QString detail =
        serverProblem_.isEmpty() ? QStringLiteral("Opening the display…") : serverProblem_;
    return {outputId, OutputEngineState::starting, detail, std::nullopt, {}};
}

void DisplayOutputEngine::place(Shown& shown, const QString& takenBy) {
    // Without a display server no window is ever made; the sender's open reports the problem
    // instead.
    if (!serverProblem_.isEmpty()) {
        return;
    }
    const std::optional<int> number = displayNumberOf(shown.output);
    if (!number) {
        takeDown(shown, QStringLiteral("No display chosen: the device %1 is not a display "
                                       "(display:1, display:2, …)")
                            .arg(shown.output.device.value_or(QString())));
        return;
    }
    if (!takenBy.isEmpty()) {
        takeDown(shown, QStringLiteral("%1 already shows %2").arg(displayLabel(number), takenBy));
        return;
    }
    const QList<QScreen*> screens = screens_();
    // Display N maps to screens[N - 1]; for example, display 3 with two screens reports "Display 3
    // is not connected".
    if (*number > screens.size()) {
        takeDown(shown, QStringLiteral("%1 is not connected").arg(displayLabel(number)));
        return;
    }
    QScreen* screen = screens[*number - 1];
    // Already on the right screen: nothing changes, so repeated syncs leave the window and its
    // presenting thread alone.
    if (shown.window && shown.window->screen() == screen) {
        return;
    }
    const bool waitsForOldWindow =
        std::any_of(retired_.cbegin(), retired_.cend(),
                    [&](const Retired& retired) { return retired.surface == shown.surface; });
    // An earlier window of this same surface is still retired; destroyRetiredWindows calls
    // screensChanged once it is gone, and this output is placed then.
    if (waitsForOldWindow) {
        return;  // placed once the old window is gone
    }
    // Takes down any window still held on another screen; if its thread does not let go in time,
    // that window is retired and a new one is still made below.
    takeDown(shown, QStringLiteral("%1 is not connected").arg(displayLabel(number)));
    auto window = std::make_unique<DisplayWindow>(
        screen, QStringLiteral("Tavorin — %1").arg(shown.output.label()));
    window->setProperty("tavorinOutputId", shown.output.id);
    // The surface is held weakly so the handler does not keep it alive after its entry is gone; it
    // returns true when the surface is gone or detach succeeds within the exit wait.
    window->setCloseHandler([surface = std::weak_ptr(shown.surface), window = window.get()] {
        const std::shared_ptr<DisplaySurface> held = surface.lock();
        return !held || held->detach(window, QStringLiteral("Stopped"), kLetGoWaitOnExit);
    });
    // The surface is attached before the window is stored, with the screen's pixel size as the
    // size the sender draws at.
    shown.surface->attach(window.get(), screen, DisplayWindow::pixelSizeOf(screen));
    shown.window = std::move(window);
}

void DisplayOutputEngine::takeDown(Shown& shown, const QString& problem) {
    // When detach succeeds the window is destroyed at once; with no window, the reset does
    // nothing.
    if (shown.surface->detach(shown.window.get(), problem, kLetGoWait)) {
        shown.window.reset();
        return;
    }
    if (shown.window) {
        shown.window->hide();
        // The window is hidden but kept alive while its thread may still draw into it, and a retry
        // is scheduled.
        retired_.push_back({shown.surface, std::move(shown.window), problem});
        QTimer::singleShot(kRetryMs, this, &DisplayOutputEngine::destroyRetiredWindows);
    }
}

void DisplayOutputEngine::forget(const QUuid& outputId) {
    const auto shown = shown_.find(outputId);
    if (shown == shown_.end()) {
        return;
    }
    // The surface may live on after the erase, in retired_ and in the output's sender.
    takeDown(shown->second, QStringLiteral("Stopped"));
    shown_.erase(shown);
}

void DisplayOutputEngine::destroyRetiredWindows() {
    // Each retired window is detached again with no wait; erase_if destroys those whose thread has
    // let go.
    const auto letGo = std::erase_if(retired_, [](const Retired& retired) {
        return retired.surface->detach(retired.window.get(), retired.problem, 0ms);
    });
    if (letGo > 0) {
        // Outputs that waited for an old window to go are placed now.
        screensChanged();
    }
    if (!retired_.empty()) {
        QTimer::singleShot(kRetryMs, this, &DisplayOutputEngine::destroyRetiredWindows);
    }
}

}  // namespace tavorin
