#include "io/display/display_sender.h"

#include "diagnostics/tv_log.h"

#include <QOpenGLContext>
#include <QWindow>

namespace tavorin {

DisplaySender::DisplaySender(std::shared_ptr<DisplaySurface> surface)
    : surface_(std::move(surface)) {}

DisplaySender::~DisplaySender() {
    close();
}

// Without a display server nothing can be shown, now or later. A display that is not connected
// is told by the frames, which go out once it is.
Result<QString> DisplaySender::open(const Output& output) {
    Q_UNUSED(output);
    if (!surface_->serverProblem().isEmpty()) {
        tvLog(QStringLiteral("[Display] %1").arg(surface_->serverProblem()));
        return Error{surface_->serverProblem()};
    }
    failure_.reset();
    return QStringLiteral("Showing on %1").arg(surface_->displayName());
}

// The engine moves the window when the output's display changes; the sender follows it.
bool DisplaySender::needsReopen(const Output& before, const Output& after) const {
    Q_UNUSED(before);
    Q_UNUSED(after);
    return false;
}

void DisplaySender::close() {
    const auto guard = surface_->lock();
    dropContext();
}

void DisplaySender::send(const Frame& frame) {
    const auto guard = surface_->lock();
    const DisplaySurface::Target& target = surface_->target();
    if (target.window == nullptr) {
        failure_ = target.problem;
        return;
    }
    failure_ = present(frame, target);
    if (!failure_) {
        screenPixels_ = target.pixelSize;
    }
}

QMap<QString, QString> DisplaySender::connectionInfo() {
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
    if (const std::optional<QString> problem = prepareContext(target)) {
        return problem;
    }
    if (!context_->makeCurrent(target.window)) {
        dropContext();
        return QStringLiteral("%1 cannot be drawn into (OpenGL)").arg(surface_->displayName());
    }
    if (!painter_) {
        painter_.emplace();
        if (!painter_->initialize()) {
            context_->doneCurrent();
            dropContext();
            return QStringLiteral("OpenGL on %1 cannot draw frames").arg(surface_->displayName());
        }
    }
    const bool isNewPicture = frame != shownFrame_;
    painter_->paint(*frame, isNewPicture, target.pixelSize);
    shownFrame_ = frame;
    context_->swapBuffers(target.window);
    context_->doneCurrent();
    return std::nullopt;
}

// A context draws into the windows of one screen; a new window gets a new context.
std::optional<QString> DisplaySender::prepareContext(const DisplaySurface::Target& target) {
    if (context_ && contextGeneration_ == target.generation) {
        return std::nullopt;
    }
    dropContext();
    context_ = std::make_unique<QOpenGLContext>();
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
    painter_.reset();
    context_.reset();
    shownFrame_.reset();
}

}  // namespace tavorin
