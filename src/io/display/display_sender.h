#pragma once

#include "io/display/display_frame_painter.h"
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
// often it is shown.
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
    std::optional<QString> prepareContext(const DisplaySurface::Target& target);
    void dropContext();

    const std::shared_ptr<DisplaySurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::optional<DisplayFramePainter> painter_;
    quint64 contextGeneration_ = 0;
    Frame shownFrame_;  // the frame in the texture
    std::optional<QString> failure_;
    QSize screenPixels_;
};

}  // namespace tavorin
