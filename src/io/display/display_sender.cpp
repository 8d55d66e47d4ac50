/*
 * Each DisplaySender presents one output, and every call locks the surface, so the engine cannot
 * swap the window during a present. The first send after open chooses OpenGL or shared memory, and
 * that choice holds; if shared memory fails and was not forced, OpenGL takes over for good.
 * shownFrame_ remembers the frame last presented, so a frame shown again is not uploaded again; it
 * is cleared whenever the context or segment holding that frame goes away. failure_ keeps the last
 * send's problem for lastSendSucceeded and lastSendFailure.
 */
#include "io/display/display_sender.h"

#include "diagnostics/tv_log.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

namespace tavorin {
namespace {

// Values "opengl" or "shm", with case and surrounding spaces ignored.
const char* const kPresenterVariable = "TAVORIN_DISPLAY_PRESENTER";

// Renderers that draw on the processor: a textured quad costs more there than a copy.
bool isSoftwareRenderer(const QString& renderer) {
    // Substring match on the GL_RENDERER string; "Software" is matched case-sensitively.
    return renderer.contains(QLatin1String("llvmpipe")) ||
           renderer.contains(QLatin1String("softpipe")) ||
           renderer.contains(QLatin1String("Software"));
}

}  // namespace

DisplaySender::DisplaySender(std::shared_ptr<DisplaySurface> surface)
    : surface_(std::move(surface)) {}

DisplaySender::~DisplaySender() {
    close();
}

// Without a display server nothing can be shown, now or later. A display that is not connected
// is told by the frames, which go out once it is.
Result<QString> DisplaySender::open(const Output& output) {
    Q_UNUSED(output);
    // This problem is final: it is logged and open fails, so no frames are sent.
    if (!surface_->serverProblem().isEmpty()) {
        tvLog(QStringLiteral("[Display] %1").arg(surface_->serverProblem()));
        return Error{surface_->serverProblem()};
    }
    // Clearing the presenter makes the next send choose again, so a reopened output picks up a
    // changed environment.
    failure_.reset();
    presenter_ = Presenter::undecided;
    return QStringLiteral("Showing on %1").arg(surface_->displayName());
}

// The engine moves the window when the output's display changes; the sender follows it.
bool DisplaySender::needsReopen(const Output& before, const Output& after) const {
    Q_UNUSED(before);
    Q_UNUSED(after);
    // Always false: the sender reads each frame's target from the surface.
    return false;
}

void DisplaySender::close() {
    // Held so the engine cannot change the window while the context and the X connection are torn
    // down.
    const auto guard = surface_->lock();
    dropContext();
    shm_.reset();
}

void DisplaySender::send(const Frame& frame) {
    const auto guard = surface_->lock();
    const DisplaySurface::Target& target = surface_->target();
    if (target.window == nullptr) {
        // No window: the surface's own problem becomes this send's failure and nothing is drawn.
        failure_ = target.problem;
        return;
    }
    failure_ = present(frame, target);
    if (!failure_) {
        // Updated only on success, so connectionInfo stays empty until a frame has actually been
        // shown.
        screenPixels_ = target.pixelSize;
    }
}

QMap<QString, QString> DisplaySender::connectionInfo() {
    // For example "Display 1 (1920×1080)" once a 1920×1080 screen has been presented to.
    if (screenPixels_.isEmpty()) {
        return {};
    }
    return {{QStringLiteral("screen"), QStringLiteral("%1 (%2×%3)")
                                           .arg(surface_->displayName())
                                           .arg(screenPixels_.width())
                                           .arg(screenPixels_.height())}};
}

std::optional<QString> DisplaySender::present(const Frame& frame,
                                              const DisplaySurface::Target& target) {
    if (presenter_ == Presenter::undecided) {
        // Decided once, on the first present after open, with the window at hand for probing
        // OpenGL.
        choosePresenter(target);
    }
    if (presenter_ == Presenter::openGl) {
        return presentWithOpenGl(frame, target);
    }
    std::optional<QString> problem = presentThroughSharedMemory(frame, target);
    // Unless forced, one shared-memory failure switches this output to OpenGL for good and shows
    // the same frame with OpenGL. When shm is forced, the failure is returned and the next frame
    // builds a new presenter.
    if (problem && !isPresenterForced_) {
        tvLog(QStringLiteral("[Display] %1 presents with OpenGL from now on: shared memory failed "
                             "(%2)")
                  .arg(surface_->displayName(), *problem));
        shm_.reset();
        presenter_ = Presenter::openGl;
        return presentWithOpenGl(frame, target);
    }
    return problem;
}

std::optional<QString> DisplaySender::presentThroughSharedMemory(
    const Frame& frame, const DisplaySurface::Target& target) {
    if (!shm_) {
        shm_ = std::make_unique<DisplayShmPresenter>();
    }
    // shownFrame_ is cleared before the present, so after a failure the next frame counts as a new
    // picture.
    const bool isNewPicture = frame != shownFrame_;
    shownFrame_.reset();
    const std::optional<QString> problem =
        shm_->present(*frame, isNewPicture, target.windowId, target.generation, target.pixelSize);
    if (problem) {
        // A failed presenter is dropped; the next call connects and builds everything anew.
        shm_.reset();
        return QStringLiteral("%1 cannot be shown: %2").arg(surface_->displayName(), *problem);
    }
    shownFrame_ = frame;
    return std::nullopt;
}

void DisplaySender::choosePresenter(const DisplaySurface::Target& target) {
    const QString forced = qEnvironmentVariable(kPresenterVariable).trimmed().toLower();
    const std::optional<QString> shmProblem = DisplayShmPresenter::unavailableReason();
    isPresenterForced_ = false;
    QString why;
    if (forced == QLatin1String("opengl")) {
        presenter_ = Presenter::openGl;
        isPresenterForced_ = true;
        why = QStringLiteral("%1=opengl").arg(QLatin1String(kPresenterVariable));
    } else if (forced == QLatin1String("shm") && !shmProblem) {
        presenter_ = Presenter::sharedMemory;
        isPresenterForced_ = true;
        why = QStringLiteral("%1=shm").arg(QLatin1String(kPresenterVariable));
    } else {
        if (!forced.isEmpty()) {
            tvLog(QStringLiteral("[Display] %1=%2 is not taken (%3); choosing by the renderer")
                      .arg(QLatin1String(kPresenterVariable), forced,
                           forced == QLatin1String("shm") ? *shmProblem
                                                          : QStringLiteral("opengl or shm")));
        }
        // Probing leaves an OpenGL context created, which OpenGL presenting reuses; choosing
        // shared memory drops it below.
        const std::optional<QString> renderer = openGlRenderer(target);
        if (shmProblem) {
            presenter_ = Presenter::openGl;
            why = QStringLiteral("shared memory cannot be used: %1").arg(*shmProblem);
        } else if (!renderer) {
            presenter_ = Presenter::sharedMemory;
            why = QStringLiteral("OpenGL is not available");
        } else if (isSoftwareRenderer(*renderer)) {
            presenter_ = Presenter::sharedMemory;
            why = QStringLiteral("OpenGL renders in software (%1)").arg(*renderer);
        } else {
            presenter_ = Presenter::openGl;
            why = QStringLiteral("OpenGL renders in hardware (%1)").arg(*renderer);
        }
    }
    if (presenter_ == Presenter::sharedMemory) {
        dropContext();
    }
    tvLog(QStringLiteral("[Display] %1 presents %2: %3")
              .arg(surface_->displayName(),
                   presenter_ == Presenter::openGl
                       ? QStringLiteral("with OpenGL, paced by its swap")
                       : QStringLiteral("through shared memory (MIT-SHM)"),
                   why));
}

std::optional<QString> DisplaySender::openGlRenderer(const DisplaySurface::Target& target) {
    // prepareContext returns a problem on failure, so either a failure there or a failed
    // makeCurrent means no OpenGL. A null renderer string gives an empty name, which counts as
    // hardware.
    if (prepareContext(target) || !context_->makeCurrent(target.window)) {
        return std::nullopt;
    }
    const auto* name =
        reinterpret_cast<const char*>(context_->functions()->glGetString(GL_RENDERER));
    QString renderer = name != nullptr ? QString::fromLatin1(name) : QString();
    context_->doneCurrent();
    return renderer;
}

std::optional<QString> DisplaySender::presentWithOpenGl(const Frame& frame,
                                                        const DisplaySurface::Target& target) {
    if (const std::optional<QString> problem = prepareContext(target)) {
        return problem;
    }
    // A context that cannot be made current is dropped, so the next frame makes a new one.
    if (!context_->makeCurrent(target.window)) {
        dropContext();
        return QStringLiteral("%1 cannot be drawn into (OpenGL)").arg(surface_->displayName());
    }
    // The painter is made once per context and only while it is current, since its initialize
    // needs the context's functions.
    if (!painter_) {
        painter_.emplace();
        if (!painter_->initialize()) {
            context_->doneCurrent();
            // Dropped with its context, so the next frame tries afresh.
            dropContext();
            return QStringLiteral("OpenGL on %1 cannot draw frames").arg(surface_->displayName());
        }
    }
    // The texture is uploaded only when the frame differs from the one it holds.
    const bool isNewPicture = frame != shownFrame_;
    painter_->paint(*frame, isNewPicture, target.pixelSize);
    shownFrame_ = frame;
    context_->swapBuffers(target.window);
    context_->doneCurrent();
    return std::nullopt;
}

// A context draws into the windows of one screen; a new window gets a new context.
std::optional<QString> DisplaySender::prepareContext(const DisplaySurface::Target& target) {
    // A context is reused only while the surface's generation is unchanged; a new generation means
    // a new window.
    if (context_ && contextGeneration_ == target.generation) {
        return std::nullopt;
    }
    dropContext();
    context_ = std::make_unique<QOpenGLContext>();
    // Takes the window's requested format and its screen, so the context matches the window it
    // draws into.
    context_->setFormat(target.window->requestedFormat());
    context_->setScreen(target.screen);
    if (!context_->create()) {
        context_.reset();
        return QStringLiteral("OpenGL is not available on %1").arg(surface_->displayName());
    }
    contextGeneration_ = target.generation;
    tvLog(QStringLiteral("[Display] Presenting on %1 (%2×%3)")
              .arg(surface_->displayName())
              .arg(target.pixelSize.width())
              .arg(target.pixelSize.height()));
    return std::nullopt;
}

// The context's objects (texture, shaders) go with it.
void DisplaySender::dropContext() {
    // The painter goes first, while its context still exists; shownFrame_ is cleared because the
    // texture holding it is gone.
    painter_.reset();
    context_.reset();
    shownFrame_.reset();
}

}  // namespace tavorin
