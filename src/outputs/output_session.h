#pragma once

#include "model/output.h"
#include "outputs/composite_frame_cache.h"
#include "outputs/output_engine_status.h"
#include "outputs/output_frame_stats.h"
#include "outputs/output_picture.h"
#include "outputs/output_sender.h"
#include "render/output_render_context.h"
#include "render/scaled_frame_cache.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tavorin {

// One live output of any engine: draws the output's picture (through the composite cache shared
// by the engine's outputs) in every slot of the 29.97 Hz frame schedule, hands each frame to the
// engine's sender, counts what it sent and reports the frame count once a second. While a source
// it shows awaits its first frame (a large pattern being drawn), it sends the frame it sent
// before, or nothing before its first, rather than the empty box in that source's place. Made on
// the main thread and then moved to a thread of its own (SessionThread), where every method below
// runs; statuses go back to the main thread through the status handler. Destroying the session
// stops it.
// Once `stop` (the engine's, on the main thread) is asked to stop, a frame being drawn is given up
// and no more are drawn, so that the thread ends soon however costly its frames.
class OutputSession : public QObject {
    Q_OBJECT

public:
    // Called on the main thread with each status the session posts.
    using StatusHandler = std::function<void(const OutputEngineStatus&)>;

    static constexpr qint64 kStatusIntervalMs = 1000;

    OutputSession(const Output& output, std::unique_ptr<OutputSender> sender,
                  std::shared_ptr<CompositeFrameCache> composites,
                  std::optional<OutputRenderContext> context, StatusHandler statusHandler,
                  std::stop_token stop = {});
    ~OutputSession() override;

    // The frames sent so far; readable from any thread.
    std::shared_ptr<const OutputFrameStats> frameStats() const { return frameStats_; }

    // Opens the sender, then starts the frame timer.
    void start();
    // Takes the output's new settings; the sender is opened again when it asks for that.
    void update(const Output& output, const std::optional<OutputRenderContext>& context);
    void updateContext(const OutputRenderContext& context);
    // Stops the timer, closes the sender and frees the frame. Posts nothing.
    void stop();

private:
    void openSender();
    void closeSender();
    void startTimer();
    // Sends the frame of the slot under way, unless it went out already, and waits for the next.
    void sendDueFrame();
    void sendFrame(qint64 slot);
    void scheduleSlot(qint64 slot);
    // The frame of `picture` to send in `slot`, from the composite cache.
    const OutputSender::Frame& currentFrame(const OutputPicture& picture, qint64 slot);
    void releaseFrame();
    void reportUnrenderable();
    void reportFramesIfDue();
    void reportSendFailure();
    void postStatus(OutputEngineState state, const QString& detail,
                    const std::optional<QDateTime>& lastFrameAt = std::nullopt,
                    const QMap<QString, QString>& info = {}) const;

    Output output_;
    const std::unique_ptr<OutputSender> sender_;
    const std::shared_ptr<CompositeFrameCache> composites_;
    const StatusHandler statusHandler_;
    const std::stop_token stop_;
    std::optional<OutputRenderContext> renderContext_;
    QTimer timer_;
    bool isOpen_ = false;
    bool isUnrenderable_ = false;  // the last frame could not be drawn, and that was reported
    bool isFailingToSend_ = false;  // the destination did not take the last frame

    OutputSender::Frame frame_;
    OutputPicture framePicture_;  // the picture `frame_` shows
    ScaledFrameCache scaledFrames_;
    std::optional<qint64> lastSlot_;  // the last slot handled
    const std::shared_ptr<OutputFrameStats> frameStats_;

    qint64 frameCount_ = 0;
    QElapsedTimer sinceStatusUpdate_;  // invalid until the first report
};

// Why no frame of `size` can be drawn: "resolution 40000×10 is too large to render".
QString unrenderableReason(PixelSize size);

}  // namespace tavorin
