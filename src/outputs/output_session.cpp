#include "outputs/output_session.h"

#include "outputs/frame_schedule.h"
#include "outputs/output_rate_balancer.h"
#include "render/raster_size.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

namespace tavorin {
namespace {

// The size the output asks for, before any clamping: 0×-5 stays 0×-5.
PixelSize requestedSize(const Output& output) {
    return output.resolution.value_or(outputTargetSize(output));
}

bool isRenderable(const Output& output) {
    const PixelSize size = requestedSize(output);
    return isRasterSizeAllowed(size.w, size.h);
}

}  // namespace

OutputSession::OutputSession(const Output& output, std::unique_ptr<OutputSender> sender,
                             std::shared_ptr<CompositeFrameCache> composites,
                             std::optional<OutputRenderContext> context,
                             StatusHandler statusHandler, std::stop_token stop)
    : output_(output),
      sender_(std::move(sender)),
      composites_(std::move(composites)),
      statusHandler_(std::move(statusHandler)),
      stop_(std::move(stop)),
      renderContext_(std::move(context)),
      timer_(this),
      frameStats_(std::make_shared<OutputFrameStats>()) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &OutputSession::sendDueFrame);
}

OutputSession::~OutputSession() {
    stop();
}

void OutputSession::start() {
    openSender();
    startTimer();
}

void OutputSession::update(const Output& output,
                           const std::optional<OutputRenderContext>& context) {
    renderContext_ = context;
    const bool reopen = sender_->needsReopen(output_, output);
    if (requestedSize(output) != requestedSize(output_)) {
        releaseFrame();
        if (isUnrenderable_) {
            // The next frame tells anew: another reason, or frames flowing again.
            isUnrenderable_ = false;
            sinceStatusUpdate_.invalidate();
        }
    }
    output_ = output;
    if (reopen) {
        closeSender();
        openSender();
    }
}

void OutputSession::updateContext(const OutputRenderContext& context) {
    renderContext_ = context;
}

void OutputSession::stop() {
    timer_.stop();
    closeSender();
    releaseFrame();
}

// An output too large to draw keeps its sender open but reports why nothing is sent.
void OutputSession::openSender() {
    const Result<QString> opened = sender_->open(output_);
    if (!opened) {
        postStatus(OutputEngineState::error, opened.error().description, std::nullopt,
                   sender_->openFailureInfo());
        return;
    }
    isOpen_ = true;
    if (!isRenderable(output_)) {
        isUnrenderable_ = true;
        postStatus(OutputEngineState::error, unrenderableReason(requestedSize(output_)));
        return;
    }
    postStatus(OutputEngineState::running, opened.value());
}

void OutputSession::closeSender() {
    if (isOpen_) {
        sender_->close();
    }
    isOpen_ = false;
    frameStats_->breakRun();
    OutputRateBalancer::shared().leave(this);
}

// The first frame goes out at once; the schedule runs whether or not the sender is open.
void OutputSession::startTimer() {
    if (timer_.isActive()) {
        return;
    }
    sendDueFrame();
}

// A timer may fire a little early: the slot is then sent when it is really due.
void OutputSession::sendDueFrame() {
    const qint64 slot = FrameSchedule::slotAt(FrameSchedule::Clock::now());
    if (lastSlot_ && slot <= *lastSlot_) {
        scheduleSlot(*lastSlot_ + 1);
        return;
    }
    lastSlot_ = slot;
    frameStats_->recordSlot();
    sendFrame(slot);
    scheduleSlot(slot + 1);
}

void OutputSession::scheduleSlot(qint64 slot) {
    const auto wait = FrameSchedule::dueTime(slot) - FrameSchedule::Clock::now();
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait);
    timer_.start(std::max(waitMs, std::chrono::milliseconds(0)));
}

// An output ahead of the others of its canvas while the machine cannot keep up leaves the slot
// out. An output to which nothing is routed is balanced against nobody.
void OutputSession::sendFrame(qint64 slot) {
    if (!isOpen_ || stop_.stop_requested()) {
        return;
    }
    const OutputRenderContext* context = renderContext_ ? &*renderContext_ : nullptr;
    const std::optional<Canvas> shown =
        context ? context->canvasForOutput(output_.id) : std::nullopt;
    if (!OutputRateBalancer::shared().maySend(this, shown ? shown->id : output_.id, slot)) {
        return;
    }
    if (!isRenderable(output_)) {
        frameStats_->breakRun();
        reportUnrenderable();
        return;
    }
    const OutputPicture picture = OutputPicture::of(context, output_, outputTargetSize(output_));
    if (picture.awaitsFrames && !frame_) {
        return;  // nothing to show yet: the first frame waits for the sources' first frames
    }
    const OutputSender::Frame& frame = picture.awaitsFrames ? frame_ : currentFrame(picture, slot);
    if (stop_.stop_requested()) {
        return;
    }
    if (!frame) {
        frameStats_->breakRun();
        reportUnrenderable();
        return;
    }
    if (isUnrenderable_) {
        isUnrenderable_ = false;
        sinceStatusUpdate_.invalidate();  // tell at once that frames flow again
    }
    sender_->sendForTick(frame, FrameSchedule::wallClockTime(slot));
    if (!sender_->lastSendSucceeded()) {
        frameStats_->breakRun();
        reportSendFailure();
        return;
    }
    if (sendFailure_) {
        sendFailure_.reset();
        sinceStatusUpdate_.invalidate();  // tell at once that frames flow again
    }
    const OutputFrameStats::Clock::time_point sentAt = OutputFrameStats::Clock::now();
    frameStats_->recordFrame(slot, sentAt);
    if (sender_->presentsOnScreen()) {
        frameStats_->recordPresentation(slot, sentAt);
    }
    OutputRateBalancer::shared().recordSent(this, slot);
    ++frameCount_;
    reportFramesIfDue();
}

// Outputs showing the same canvas at the same size send the frame drawn first in the slot. A
// frame of another picture is let go before the new one is drawn, so that its bytes can be
// drawn into.
const OutputSender::Frame& OutputSession::currentFrame(const OutputPicture& picture, qint64 slot) {
    if (picture != framePicture_) {
        releaseFrame();
    }
    const OutputRenderContext* context = renderContext_ ? &*renderContext_ : nullptr;
    frame_ = composites_->frame(picture, context, scaledFrames_, stop_, slot);
    framePicture_ = picture;
    return frame_;
}

void OutputSession::releaseFrame() {
    frame_.reset();
    framePicture_ = {};
}

void OutputSession::reportUnrenderable() {
    if (isUnrenderable_) {
        return;
    }
    isUnrenderable_ = true;
    postStatus(OutputEngineState::error, unrenderableReason(requestedSize(output_)));
}

// A frame the destination did not take is not counted as sent. A new reason is told at once,
// the same one again once a second.
void OutputSession::reportSendFailure() {
    const QString reason = sender_->lastSendFailure();
    if (sendFailure_ == reason && sinceStatusUpdate_.isValid() &&
        !sinceStatusUpdate_.hasExpired(kStatusIntervalMs)) {
        return;
    }
    sendFailure_ = reason;
    postStatus(OutputEngineState::error, reason, std::nullopt, statusInfo());
    sinceStatusUpdate_.start();
}

void OutputSession::reportFramesIfDue() {
    if (sinceStatusUpdate_.isValid() && !sinceStatusUpdate_.hasExpired(kStatusIntervalMs)) {
        return;
    }
    postStatus(OutputEngineState::running, QStringLiteral("Frames: %1").arg(frameCount_),
               QDateTime::currentDateTimeUtc(), statusInfo());
    sinceStatusUpdate_.start();
}

QMap<QString, QString> OutputSession::statusInfo() const {
    QMap<QString, QString> info = sender_->connectionInfo();
    if (sender_->reportsCanvas() && framePicture_.canvas) {
        info.insert(QStringLiteral("canvas"), framePicture_.canvas->name);
    }
    return info;
}

// Statuses reach the main thread through the application object, which lives there.
void OutputSession::postStatus(OutputEngineState state, const QString& detail,
                               const std::optional<QDateTime>& lastFrameAt,
                               const QMap<QString, QString>& info) const {
    const OutputEngineStatus status{output_.id, state, detail, lastFrameAt, info};
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handler = statusHandler_, status] { handler(status); },
        Qt::QueuedConnection);
}

QString unrenderableReason(PixelSize size) {
    const QString dimensions = QStringLiteral("%1×%2").arg(size.w).arg(size.h);
    if (size.w < 1 || size.h < 1) {
        return QStringLiteral("resolution %1 has no pixels to render").arg(dimensions);
    }
    return isRasterSizeAllowed(size.w, size.h)
               ? QStringLiteral("not enough memory to render %1").arg(dimensions)
               : QStringLiteral("resolution %1 is too large to render").arg(dimensions);
}

}  // namespace tavorin
