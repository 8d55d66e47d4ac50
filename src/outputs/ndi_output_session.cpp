/*
 * Drives one NDI sender from its own thread: start creates the sender and starts a precise timer
 * that draws and sends a frame on each tick, update and updateContext swap in new settings and
 * render context, and stop tears it all down, also from the destructor. Each tick asks the shared
 * CompositeFrameCache for this output's picture, and keeps reusing the frame it holds while that
 * picture stays the same. Statuses travel back to the service through the handler, posted to the
 * main thread, with the frame count and connection count reported at most once a second.
 */
#include "outputs/ndi_output_session.h"

#include "diagnostics/tv_log.h"

#include <QCoreApplication>
#include <QDateTime>

namespace tavorin {

namespace {

constexpr qint64 kStatusIntervalMs = 1000;

// Describes the buffer as progressive BGRA at 30000/1001 frames a second, with a timecode left to
// the runtime; the record points at the buffer's own pixels rather than a copy.
NDIVideoFrameV2 videoFrameRecord(const BgraBuffer& frame) {
    NDIVideoFrameV2 record;
    record.xres = frame.width();
    record.yres = frame.height();
    record.fourCC = kNDIFourCCBGRA;
    record.frameRateN = 30000;
    record.frameRateD = 1001;
    record.pictureAspectRatio = 0.0f;
    record.frameFormatType = kNDIFrameFormatProgressive;
    record.timecode = kNDITimecodeSynthesize;
    // The runtime only reads the pixels.
    record.data = const_cast<uchar*>(frame.constBits());
    record.lineStrideInBytes = std::int32_t(frame.bytesPerLine());
    record.metadata = nullptr;
    record.timestamp = 0;
    return record;
}

}  // namespace

NDIOutputSession::NDIOutputSession(const Output& output, const NDILoader& library,
                                   std::shared_ptr<CompositeFrameCache> composites,
                                   std::optional<OutputRenderContext> context,
                                   StatusHandler statusHandler)
    : outputId_(output.id),
      library_(library),
      composites_(std::move(composites)),
      statusHandler_(std::move(statusHandler)),
      outputName_(output.name),
      groupName_(output.group),
      targetSize_(outputTargetSize(output)),
      renderContext_(std::move(context)),
      timer_(this) {
    // A precise timer keeps the ticks close to the frame interval rather than letting Qt coarsen
    // them.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &NDIOutputSession::renderAndSendFrame);
}

NDIOutputSession::~NDIOutputSession() {
    stop();
}

void NDIOutputSession::start() {
    createSender();
    startTimer();
}

void NDIOutputSession::update(const Output& output,
                              const std::optional<OutputRenderContext>& context) {
    renderContext_ = context;
    const PixelSize size = outputTargetSize(output);
    // A new size drops the held frame, so the next tick asks the cache for a picture at the new
    // size.
    if (size != targetSize_) {
        targetSize_ = size;
        releaseFrame();
    }
    // Name and group are fixed when the sender is created, so only a change to either recreates
    // it.
    if (output.name == outputName_ && output.group == groupName_) {
        return;
    }
    outputName_ = output.name;
    groupName_ = output.group;
    destroySender();
    createSender();
}

void NDIOutputSession::updateContext(const OutputRenderContext& context) {
    renderContext_ = context;
}

void NDIOutputSession::stop() {
    timer_.stop();
    destroySender();
    // The name and group bytes are cleared only after the sender that was created from them is
    // gone.
    nameUtf8_.clear();
    groupUtf8_.reset();
    releaseFrame();
}

void NDIOutputSession::createSender() {
    if (!library_.isAvailable()) {
        tvLog(QStringLiteral("[NDI] Library not available: ") +
              library_.loadError().value_or(QStringLiteral("unknown")));
        postStatus(library_.loadError().value_or(QStringLiteral("NDI library unavailable")),
                   OutputEngineState::error, std::nullopt, {});
        return;
    }
    // Kept in members, so the pointers placed in the record stay valid after this function
    // returns.
    nameUtf8_ = outputName_.toUtf8();
    groupUtf8_ = groupName_ ? std::optional(groupName_->toUtf8()) : std::nullopt;
    tvLog(QStringLiteral("[NDI] Creating sender '%1'").arg(outputName_));
    NDISendCreateRecord record;
    record.name = nameUtf8_.constData();
    record.groups = groupUtf8_ ? groupUtf8_->constData() : nullptr;
    record.clockVideo = true;
    record.clockAudio = true;
    sendInstance_ = library_.functions().sendCreate(&record);
    if (sendInstance_) {
        tvLog(QStringLiteral("[NDI] Sender created successfully"));
        postStatus(QStringLiteral("NDI sender active — '%1'").arg(outputName_),
                   OutputEngineState::running, std::nullopt, {});
    } else {
        tvLog(QStringLiteral("[NDI] Sender creation failed!"));
        postStatus(QStringLiteral("NDI sender failed to create"), OutputEngineState::error,
                   std::nullopt, {});
    }
}

void NDIOutputSession::destroySender() {
    // The destroy function is checked as well, since an entry loaded from the library may be
    // missing.
    if (sendInstance_ && library_.functions().sendDestroy) {
        library_.functions().sendDestroy(sendInstance_);
    }
    sendInstance_ = nullptr;
}

// The first frame goes out at once; the timer runs whether or not a sender exists.
void NDIOutputSession::startTimer() {
    // A second start would otherwise send an extra frame out of step with the timer.
    if (timer_.isActive()) {
        return;
    }
    timer_.start();
    renderAndSendFrame();
}

void NDIOutputSession::renderAndSendFrame() {
    const NDISendVideoV2Fn sendVideo = library_.functions().sendVideo;
    // With no sender, because the library is missing or creation failed, each tick does nothing.
    if (!sendInstance_ || !sendVideo) {
        return;
    }
    const BgraBuffer* frame = renderCanvasToBuffer();
    // Null when the cache could not allocate a frame of this size.
    if (!frame) {
        return;
    }
    const NDIVideoFrameV2 record = videoFrameRecord(*frame);
    sendVideo(sendInstance_, &record);
    // frameCount_ counts frames actually sent; only the first one is logged.
    if (++frameCount_ == 1) {
        tvLog(QStringLiteral("[NDI] First frame sent: %1x%2, BGRA, buffer size=%3")
                  .arg(frame->width())
                  .arg(frame->height())
                  .arg(frame->sizeInBytes()));
    }
    reportFramesIfDue();
}

const BgraBuffer* NDIOutputSession::renderCanvasToBuffer() {
    const OutputRenderContext* context = renderContext_ ? &*renderContext_ : nullptr;
    OutputPicture picture = OutputPicture::of(context, outputId_, targetSize_);
    // No slot and no stop token are passed, so the cache matches this exact picture only, and this
    // thread waits if another session is drawing it.
    if (!frame_ || picture != framePicture_) {
        frame_ = composites_->frame(picture, context, scaledFrames_);
        framePicture_ = std::move(picture);
    }
    return frame_.get();
}

void NDIOutputSession::releaseFrame() {
    frame_.reset();
    framePicture_ = {};
}

void NDIOutputSession::reportFramesIfDue() {
    // Before the first report the elapsed timer is invalid, so the first sent frame reports at
    // once.
    if (sinceStatusUpdate_.isValid() && !sinceStatusUpdate_.hasExpired(kStatusIntervalMs)) {
        return;
    }
    QMap<QString, QString> info;
    if (const NDISendGetNoConnectionsFn connections = library_.functions().sendConnections) {
        // The connection count is asked for with a zero timeout, and included only when the
        // library provides the function.
        info.insert(QStringLiteral("connections"), QString::number(connections(sendInstance_, 0)));
    }
    postStatus(QStringLiteral("Frames: %1").arg(frameCount_), OutputEngineState::running,
               QDateTime::currentDateTimeUtc(), info);
    sinceStatusUpdate_.start();
}

// Statuses reach the main thread through the application object, which lives there.
void NDIOutputSession::postStatus(const QString& detail, OutputEngineState state,
                                  const std::optional<QDateTime>& lastFrameAt,
                                  const QMap<QString, QString>& info) const {
    // The handler is copied into the queued call, so the call does not reach into the session once
    // it is on the main thread.
    const OutputEngineStatus status{outputId_, state, detail, lastFrameAt, info};
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handler = statusHandler_, status] { handler(status); },
        Qt::QueuedConnection);
}

}  // namespace tavorin
