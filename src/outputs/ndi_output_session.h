#pragma once

#include "outputs/composite_frame_cache.h"
#include "outputs/ndi_loader.h"
#include "outputs/output_picture.h"
#include "model/output.h"
#include "render/output_engine_status.h"
#include "render/output_render_context.h"
#include "render/scaled_frame_cache.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tavorin {

// One live NDI output: owns an NDI sender named after the output and sends the output's picture
// about 30 times a second. Made on the main thread and then moved to a thread of its own
// (SessionThread), where every method below runs; statuses go back to the main thread through
// the status handler. Destroying the session stops it.
class NDIOutputSession : public QObject {
    Q_OBJECT

public:
    // Called on the main thread with each status the session posts.
    using StatusHandler = std::function<void(const OutputEngineStatus&)>;

    static constexpr int kFrameIntervalMs = 33;

    NDIOutputSession(const Output& output, const NDILoader& library,
                     std::shared_ptr<CompositeFrameCache> composites,
                     std::optional<OutputRenderContext> context, StatusHandler statusHandler);
    ~NDIOutputSession() override;

    // Creates the sender, then starts the frame timer.
    void start();
    // Takes the output's new size, name and group; a new name or group replaces the sender.
    void update(const Output& output, const std::optional<OutputRenderContext>& context);
    void updateContext(const OutputRenderContext& context);
    // Stops the timer, destroys the sender and frees the frame. Posts nothing.
    void stop();

private:
    void createSender();
    void destroySender();
    void startTimer();
    void renderAndSendFrame();
    // The frame to send now: the last one while the picture is unchanged, else a new one.
    const BgraBuffer* renderCanvasToBuffer();
    void releaseFrame();
    void reportFramesIfDue();
    void postStatus(const QString& detail, OutputEngineState state,
                    const std::optional<QDateTime>& lastFrameAt,
                    const QMap<QString, QString>& info) const;

    const QUuid outputId_;
    const NDILoader& library_;
    const std::shared_ptr<CompositeFrameCache> composites_;
    const StatusHandler statusHandler_;

    QString outputName_;
    std::optional<QString> groupName_;
    PixelSize targetSize_;
    std::optional<OutputRenderContext> renderContext_;

    NDISendInstance* sendInstance_ = nullptr;
    // Kept alive while the sender exists.
    QByteArray nameUtf8_;
    std::optional<QByteArray> groupUtf8_;
    QTimer timer_;

    CompositeFrameCache::Frame frame_;
    OutputPicture framePicture_;
    ScaledFrameCache scaledFrames_;

    qint64 frameCount_ = 0;
    QElapsedTimer sinceStatusUpdate_;  // invalid until the first report
};

}  // namespace tavorin
