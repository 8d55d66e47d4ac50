#pragma once

#include "io/display/display_frame_painter.h"
#include "io/display/display_shm_presenter.h"
#include "io/display/display_surface.h"
#include "outputs/output_sender.h"

#include <memory>
#include <optional>

class QOpenGLContext;

namespace tavorin {

// Presents the frames of one native output in its window (DisplaySurface), from the output's
// own thread, with an OpenGL context of its own: a slow screen holds up only its own output.
// Each frame is presented by a swap that waits for the screen's next refresh where the platform
// has one; the screen shows it until the next frame. A new picture is uploaded once, however
// often it is shown. Where OpenGL is drawn in software (or missing) on X11, frames go to the
// window through shared memory instead (DisplayShmPresenter), which costs a fraction of the
// drawing; TAVORIN_DISPLAY_PRESENTER=opengl|shm forces either way.
class DisplaySender : public OutputSender {
public:
    explicit DisplaySender(std::shared_ptr<DisplaySurface> surface);
    ~DisplaySender() override;

    Result<QString> open(const Output& output) override;
    bool needsReopen(const Output& before, const Output& after) const override;
    void close() override;
    void send(const Frame& frame) override;
    bool lastSendSucceeded() const override { return !failure_; }
    QString lastSendFailure() const override { return failure_.value_or(QString()); }
    QMap<QString, QString> connectionInfo() override;
    bool presentsOnScreen() const override { return true; }

private:
    // Draws `frame` into the target's window; why not, when it could not.
    std::optional<QString> present(const Frame& frame, const DisplaySurface::Target& target);
    std::optional<QString> presentWithOpenGl(const Frame& frame,
                                             const DisplaySurface::Target& target);
    std::optional<QString> presentThroughSharedMemory(const Frame& frame,
                                                      const DisplaySurface::Target& target);
    // Chooses how this output presents, and says so in the log.
    void choosePresenter(const DisplaySurface::Target& target);
    // The name of the OpenGL renderer of the window's screen; nothing without OpenGL.
    std::optional<QString> openGlRenderer(const DisplaySurface::Target& target);
    std::optional<QString> prepareContext(const DisplaySurface::Target& target);
    void dropContext();

    const std::shared_ptr<DisplaySurface> surface_;
    enum class Presenter { undecided, openGl, sharedMemory };
    Presenter presenter_ = Presenter::undecided;
    bool isPresenterForced_ = false;
    std::unique_ptr<DisplayShmPresenter> shm_;
    std::unique_ptr<QOpenGLContext> context_;
    std::optional<DisplayFramePainter> painter_;
    quint64 contextGeneration_ = 0;
    Frame shownFrame_;  // the frame in the texture
    std::optional<QString> failure_;
    QSize screenPixels_;
};

}  // namespace tavorin
