/*
 * Runs one screen of the node. On the main thread, assigning a source connects an NDI receiver
 * that feeds a fresh NodeFrameQueue, and clearing drops it. A presenting thread wakes once per
 * screen refresh, copies the shared inputs under Shared's mutex, and lets Presentation take the
 * due frame, crop and turn it, and choose between showing, holding and black. Status and frame
 * size flow back through Shared, tagged with the generation they were computed for, so a stale
 * result never overwrites the reset made by assign() or clear(). The destructor stops the
 * receiver, then the presenting thread, then detaches the window.
 */
#include "node/node_screen_player.h"

#include "io/display/display_output_engine.h"
#include "io/display/display_sender.h"
#include "io/display/display_surface.h"
#include "io/display/display_window.h"
#include "io/ndi/ndi_loader.h"
#include "io/ndi/ndi_receiver.h"
#include "render/segment_picture.h"

#include <QImage>
#include <QScreen>

#include <cmath>

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// How long detaching the window from its surface may wait, both when the window is closed and on
// destruction.
constexpr auto kLetGoWait = 1000ms;
// A source silent for longer than this many of its frame periods is held rather than shown.
constexpr int kHoldAfterPeriods = 3;
// Floor for the hold threshold. At 60 fps three periods are only about 50 ms, so the threshold is
// raised to 100 ms.
constexpr auto kShortestHold = 100ms;
// The frames-a-second figure is recomputed at most once per this interval.
constexpr auto kFpsInterval = 1000ms;
// An unchanged picture is sent again after this long, in case something drew over it.
constexpr auto kRedrawUnchangedAfter = 500ms;

// Frame period in 100 ns ticks. Example: 30000/1001 gives 10'010'000'000 / 30000 = 333'666. A
// non-positive rate gives the default, and a huge rate still gives at least 1.
qint64 periodOf(std::int32_t rateN, std::int32_t rateD) {
    if (rateN <= 0 || rateD <= 0) {
        return TimedFrame::kDefaultPeriod;
    }
    return std::max<qint64>(1, qint64(rateD) * 10'000'000 / rateN);
}

// Made once per Presentation. present() recognises it by pointer, so this same object is passed
// every time black is shown.
BgraFrame blackFrame() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return frameOfImage(image);
}

QString quotedName(const QString& source) {
    return QLatin1Char('"') + source + QLatin1Char('"');
}

// Seconds with one decimal, e.g. 2.34 s as "2.3".
QString seconds(SteadyClock::duration duration) {
    return QString::number(std::chrono::duration<double>(duration).count(), 'f', 1);
}

// Why the NDI runtime cannot receive `source`; nothing when it can.
std::optional<QString> receiveProblem(const NDILoader& loader) {
    // A missing runtime and a runtime that loaded but cannot receive are told apart. Each message
    // names the load error or the loaded path.
    if (!loader.isAvailable()) {
        return QStringLiteral("NDI runtime not found (%1)")
            .arg(loader.loadError().value_or(QStringLiteral("nothing loaded")));
    }
    if (!loader.canReceive()) {
        return QStringLiteral("the NDI runtime at %1 cannot receive sources")
            .arg(loader.loadedPath().value_or(QString()));
    }
    return std::nullopt;
}

// The part of `frame` the assignment shows, turned and mirrored; null when memory ran short.
// An upright part is a view into the frame; a turned one is drawn into a buffer of `pool`.
BgraFrame pictureOf(const BgraFrame& frame, const NodeAssignment& assignment, BgraBufferPool& pool,
                    BgraBufferPool& scratch) {
    // With no crop and no turn, the received buffer itself is shown, without copying.
    if (!assignment.crop && assignment.transform.isUpright()) {
        return frame;
    }
    // A turn without a crop works on the whole frame.
    const PixelRect rect = assignment.crop.value_or(PixelRect{0, 0, frame->width(), frame->height()});
    if (assignment.transform.isUpright()) {
        // The view starts at the crop's top-left byte (4 bytes per pixel) and keeps the frame's
        // row stride. Example: x=100, y=50 and 7680 bytes per line start 50×7680+400 = 384'400
        // bytes in. The callback holds a copy of `frame`, keeping the received buffer's owner
        // alive for as long as the view keeps it.
        auto* bits = const_cast<uchar*>(frame->constBits()) + rect.y * frame->bytesPerLine() +
                     rect.x * 4;
        std::optional<BgraBuffer> view = BgraBuffer::wrap(bits, int(rect.w), int(rect.h),
                                                          frame->bytesPerLine(), [frame] {});
        // A refused wrap gives null, which tick() shows as black.
        return view ? std::make_shared<const BgraBuffer>(std::move(*view)) : nullptr;
    }
    SegmentPicture picture;
    picture.rect = rect;
    picture.rotation = assignment.transform.rotation;
    picture.mirrorHorizontal = assignment.transform.mirrorHorizontal;
    picture.mirrorVertical = assignment.transform.mirrorVertical;
    // A quarter turn swaps the output's sides: a 1920×1080 crop at r90 needs a 1080×1920 buffer.
    const bool turnsSideways =
        picture.rotation == Rotation::r90 || picture.rotation == Rotation::r270;
    const int width = int(turnsSideways ? rect.h : rect.w);
    const int height = int(turnsSideways ? rect.w : rect.h);
    // A failed take or render gives null rather than a partial picture.
    std::optional<BgraBuffer> out = pool.take(width, height);
    if (!out || !picture.renderInto(*frame, out->view(), scratch)) {
        return nullptr;
    }
    return std::make_shared<const BgraBuffer>(std::move(*out));
}

}  // namespace

// What the main thread and the presenting thread share, under `mutex`.
struct NodeScreenPlayer::Shared {
    std::mutex mutex;
    // Notified only on stopping; otherwise the presenting thread sleeps until its next refresh.
    std::condition_variable wake;
    bool stopping = false;
    // Main thread to presenting thread.
    std::optional<NodeAssignment> assignment;
    quint64 generation = 0;  // grows with every change of the assignment
    std::shared_ptr<NodeFrameQueue> queue;  // of the assigned source
    // Set by connectSource(); the presenting thread shows it as an error over black.
    std::optional<QString> receiveProblem;
    // Presenting thread to main thread.
    NodeScreenStatus status;
    // Written back by the presenting thread from the frames it took, and reset when the source
    // changes or is cleared.
    std::optional<QSize> frameSize;
};

namespace {

// The presenting thread's own state: what it shows and what it counted.
class Presentation {
public:
    // Opens the sender on the presenting thread. If opening fails, the problem is kept and every
    // later present() reports it instead of sending.
    Presentation(std::shared_ptr<DisplaySurface> surface, QString displayName)
        : sender_(std::move(surface)), displayName_(std::move(displayName)), black_(blackFrame()) {
        const Result<QString> opened = sender_.open(Output{});
        if (!opened) {
            openProblem_ = opened.error().description;
        }
    }

    // A copy of Shared's main-thread fields, taken under the mutex so that tick() runs without
    // holding it.
    struct Inputs {
        std::optional<NodeAssignment> assignment;
        quint64 generation = 0;
        std::shared_ptr<NodeFrameQueue> queue;
        std::optional<QString> receiveProblem;
    };

    // One refresh: the status it leaves.
    NodeScreenStatus tick(const Inputs& inputs, std::optional<QSize>& frameSize) {
        NodeScreenStatus status;
        // No assignment, or no queue, shows black and resets everything counted.
        if (!inputs.assignment || !inputs.queue) {
            forget();
            status.message = QStringLiteral("Nothing assigned; showing black");
            present(black_, status);
            return status;
        }
        const NodeAssignment& assignment = *inputs.assignment;
        status.source = assignment.source;
        // A different queue means a new source, so all counts for the old one are dropped and the
        // fps window restarts.
        if (inputs.queue != queue_) {
            forget();
            queue_ = inputs.queue;
            fpsSince_ = SteadyClock::now();
        }
        if (inputs.receiveProblem) {
            return failed(*inputs.receiveProblem, status);
        }
        // The frame is taken before counting, so this refresh's new frame is included in the
        // figures.
        takeDueFrame(assignment, inputs.generation, frameSize);
        count(status);
        const SteadyClock::time_point now = SteadyClock::now();
        const std::optional<SteadyClock::time_point> lastArrival = queue_->lastArrival();
        // Three frame periods of silence, but at least 100 ms. Example: 333'666 ticks × 100 ns × 3
        // ≈ 100.1 ms.
        const auto holdAfter = std::max<SteadyClock::duration>(
            kShortestHold, std::chrono::nanoseconds(queue_->period() * 100 * kHoldAfterPeriods));
        // Checked only after taking a frame, because the crop problem is worked out from the
        // received frame's size.
        if (cropProblem_) {
            return failed(*cropProblem_, status);
        }
        // Either nothing has arrived yet, or frames arrived but none has come due.
        if (!lastArrival || !raw_) {
            status.state = NodeScreenStatus::State::connecting;
            status.message = QStringLiteral("Waiting for the first frame from %1")
                                 .arg(quotedName(assignment.source));
            present(black_, status);
            return status;
        }
        const SteadyClock::duration silence = now - *lastArrival;
        // After a second of silence black is shown, but raw_ is kept, so the next frame to arrive
        // is shown again at once.
        if (silence >= kHoldTime) {
            status.state = NodeScreenStatus::State::lost;
            status.message = QStringLiteral("No frame from %1 for %2 s; showing black")
                                 .arg(quotedName(assignment.source), seconds(silence));
            present(black_, status);
            return status;
        }
        // Holding changes only the status; the last picture is still presented below.
        if (silence > holdAfter) {
            status.state = NodeScreenStatus::State::holding;
            status.message = QStringLiteral("No frame from %1 for %2 s; holding the last frame")
                                 .arg(quotedName(assignment.source), seconds(silence));
        } else {
            status.state = NodeScreenStatus::State::showing;
            status.message = QStringLiteral("Showing %1 (%2×%3)")
                                 .arg(quotedName(assignment.source))
                                 .arg(raw_->pixels->width())
                                 .arg(raw_->pixels->height());
        }
        // dueAt(0) is positive only for a frame with a usable timestamp. The age is the tick
        // difference / 10'000, so 250'000 ticks is 25 ms.
        if (raw_->dueAt(0) > 0) {
            status.timestampOnScreen = raw_->timestamp;
            status.frameAgeMs = double(wallClockTicks() - raw_->timestamp) / 10'000.0;
        }
        // picture_ is null when memory ran short; black is shown instead.
        present(picture_ ? picture_ : black_, status);
        return status;
    }

private:
    static constexpr std::chrono::milliseconds kHoldTime = NodeScreenPlayer::kHoldTime;

    void takeDueFrame(const NodeAssignment& assignment, quint64 generation,
                      std::optional<QSize>& frameSize) {
        // The node's wall clock is compared with the senders' timestamps, both in 100 ns ticks.
        NodeFrameQueue::Due due = queue_->takeDue(wallClockTicks(), assignment.latencyFrames);
        dropped_ += due.skipped;
        // Read before raw_ changes: whether the last refresh showed the source rather than black.
        const bool isShowingSource = raw_ && !isBlack_;
        const SteadyClock::time_point now = SteadyClock::now();
        const auto period = std::chrono::nanoseconds(queue_->period() * 100);
        if (due.frame) {
            raw_ = std::move(due.frame);
            frameSize = QSize(raw_->pixels->width(), raw_->pixels->height());
            ++shown_;
            // The next frame is missed once half a period more than its own has gone by, so
            // that a screen refreshing faster than the stream shows each frame twice unrepeated.
            nextFrameLateAt_ = now + period + period / 2;
        } else if (isShowingSource && now > nextFrameLateAt_) {
            // Once the deadline has passed with no new frame, one repeat is counted and the
            // deadline moves one period on, so each further missed period counts once. Example at
            // 30 fps: a frame taken at 0 ms sets the deadline at 50 ms, and repeats are then
            // counted after about 50, 83 and 117 ms.
            ++repeated_;
            nextFrameLateAt_ += period;
        }
        // Redone for a new frame, or for the frame on screen when the assignment changed, so a new
        // crop or turn shows without waiting for the source.
        if (raw_ && (due.frame || generation != generation_)) {
            cropProblem_ = assignment.cropProblem(raw_->pixels->width(), raw_->pixels->height());
            picture_ = cropProblem_ ? nullptr : pictureOf(raw_->pixels, assignment, pool_, scratch_);
        }
        generation_ = generation;
    }

    void count(NodeScreenStatus& status) {
        const quint64 received = queue_->receivedCount();
        const SteadyClock::time_point now = SteadyClock::now();
        if (now - fpsSince_ >= kFpsInterval) {
            // New frames shown over the elapsed time: 29 frames in 1.0 s gives 29.
            fps_ = double(shown_ - fpsShown_) /
                   std::chrono::duration<double>(now - fpsSince_).count();
            fpsShown_ = shown_;
            fpsSince_ = now;
        }
        // Rounded to two decimals, e.g. 29.976 as 29.98.
        status.fps = std::round(fps_ * 100.0) / 100.0;
        status.framesReceived = qint64(received);
        status.framesRepeated = repeated_;
        // Counts both older due frames skipped at a refresh and frames evicted from a full queue.
        status.framesDropped = dropped_ + qint64(queue_->overflowCount());
    }

    NodeScreenStatus failed(const QString& problem, NodeScreenStatus& status) {
        status.state = NodeScreenStatus::State::error;
        status.message = problem + QStringLiteral("; showing black");
        present(black_, status);
        return status;
    }

    void present(const BgraFrame& frame, NodeScreenStatus& status) {
        // Recorded before any early return, so takeDueFrame() knows whether black or the source is
        // on screen.
        isBlack_ = frame == black_;
        if (openProblem_) {
            status.state = NodeScreenStatus::State::error;
            status.message = *openProblem_;
            return;
        }
        // A picture already on screen is not drawn again at every refresh, only now and then
        // in case something covered it: a screen refreshing faster than its stream costs no more.
        const SteadyClock::time_point now = SteadyClock::now();
        // Frames compare by buffer pointer. After a failed send the same frame is sent again at
        // the next refresh.
        if (frame == lastPresented_ && now - lastPresentedAt_ < kRedrawUnchangedAfter &&
            sender_.lastSendSucceeded()) {
            return;
        }
        sender_.send(frame);
        lastPresented_ = frame;
        lastPresentedAt_ = now;
        if (!sender_.lastSendSucceeded()) {
            status.state = NodeScreenStatus::State::error;
            status.message = QStringLiteral("%1 cannot show frames: %2")
                                 .arg(displayName_, sender_.lastSendFailure());
        }
    }

    // Resets what belongs to one source. tick() restarts fpsSince_ itself when a new queue
    // arrives.
    void forget() {
        queue_.reset();
        raw_.reset();
        picture_.reset();
        cropProblem_.reset();
        repeated_ = 0;
        dropped_ = 0;
        fps_ = 0;
        shown_ = 0;
        fpsShown_ = 0;
    }

    DisplaySender sender_;
    // Kept to skip re-sending an unchanged picture; as a reference, it also keeps that buffer
    // alive.
    BgraFrame lastPresented_;
    SteadyClock::time_point lastPresentedAt_;
    const QString displayName_;
    const BgraFrame black_;
    std::optional<QString> openProblem_;
    // pool_ supplies the output buffers for turned pictures, and scratch_ is lent to the renderer.
    BgraBufferPool pool_{BgraBufferPool::Sizes::lastOnly};
    BgraBufferPool scratch_{BgraBufferPool::Sizes::lastOnly};
    std::shared_ptr<NodeFrameQueue> queue_;
    std::optional<TimedFrame> raw_;  // the source's frame on screen, as received
    BgraFrame picture_;              // that frame as shown
    std::optional<QString> cropProblem_;
    // The assignment generation that picture_ and cropProblem_ were last worked out for.
    quint64 generation_ = 0;
    // Starts true because nothing from a source is on screen yet.
    bool isBlack_ = true;
    qint64 repeated_ = 0;
    qint64 dropped_ = 0;
    // New frames shown, for the frames a second the screen shows.
    quint64 shown_ = 0;
    quint64 fpsShown_ = 0;
    double fps_ = 0;
    SteadyClock::time_point fpsSince_ = SteadyClock::now();
    // When the next source frame counts as missed; set and advanced in takeDueFrame().
    SteadyClock::time_point nextFrameLateAt_;
};

}  // namespace

// Delegates to the display engine, so the node uses its set of screens and its order.
QList<QScreen*> NodeScreenPlayer::systemScreens() {
    return DisplayOutputEngine::systemScreens();
}

// Refresh rates below 1 Hz are treated as unknown and given as 60. Other rates are rounded to two
// decimals, e.g. 59.9400599 as 59.94.
NodeScreen NodeScreenPlayer::describe(QScreen* screen, int index) {
    const double refresh = screen->refreshRate();
    return {index, QStringLiteral("Display %1").arg(index), DisplayWindow::pixelSizeOf(screen),
            refresh >= 1.0 ? std::round(refresh * 100.0) / 100.0 : 60.0};
}

// Members are built in declaration order, so shared_ exists before the surface.
NodeScreenPlayer::NodeScreenPlayer(QScreen* screen, NodeScreen description)
    : description_(std::move(description)), shared_(std::make_shared<Shared>()),
      surface_(std::make_shared<DisplaySurface>(description_.name,
                                                DisplayOutputEngine::displayServerProblem())) {
    shared_->status.message = QStringLiteral("Nothing assigned; showing black");
    window_ = std::make_unique<DisplayWindow>(
        screen, QStringLiteral("Tavorin node — %1").arg(description_.name));
    // The handler keeps only a weak reference: once the surface is gone, closing is allowed at
    // once.
    window_->setCloseHandler([surface = std::weak_ptr(surface_), window = window_.get()] {
        const std::shared_ptr<DisplaySurface> held = surface.lock();
        return !held || held->detach(window, QStringLiteral("Stopped"), kLetGoWait);
    });
    surface_->attach(window_.get(), screen, description_.pixels);
    // Started last, so run() finds the window attached and the shared state complete.
    thread_ = std::thread([this] { run(); });
}

NodeScreenPlayer::~NodeScreenPlayer() {
    // The receiver is told to stop before the presenting thread is stopped and joined.
    if (receiver_) {
        receiver_->requestStop();
    }
    {
        const std::lock_guard guard(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    thread_.join();
    // Destroyed only after the presenting thread has exited.
    receiver_.reset();
    // The window is freed only if the surface let go of it within kLetGoWait.
    if (surface_->detach(window_.get(), QStringLiteral("Stopped"), kLetGoWait)) {
        window_.reset();
    } else {
        (void)window_.release();  // its thread never let go: left rather than pulled from under it
    }
}

void NodeScreenPlayer::assign(const NodeAssignment& assignment) {
    // Compared against the previous assignment before it is replaced.
    const bool isNewSource = !assignment_ || assignment_->source != assignment.source;
    assignment_ = assignment;
    if (isNewSource) {
        // Connected outside the lock, because connectSource() takes the lock itself to publish the
        // queue.
        connectSource(assignment.source);
    }
    const std::lock_guard guard(shared_->mutex);
    shared_->assignment = assignment;
    // A new generation makes the presenting thread redo the picture and discard any status it
    // computed from older inputs.
    ++shared_->generation;
    // For the same source, status and frame size are kept, so NodeService can check a new crop
    // against the known size.
    if (isNewSource) {
        shared_->frameSize.reset();
        shared_->status = {};
        shared_->status.state = NodeScreenStatus::State::connecting;
        shared_->status.source = assignment.source;
        shared_->status.message =
            QStringLiteral("Waiting for the first frame from %1").arg(quotedName(assignment.source));
    }
}

void NodeScreenPlayer::clear() {
    assignment_.reset();
    receiver_.reset();
    const std::lock_guard guard(shared_->mutex);
    shared_->assignment.reset();
    shared_->queue.reset();
    shared_->receiveProblem.reset();
    shared_->frameSize.reset();
    // Bumped as in assign(), so a tick already under way cannot restore the old status.
    ++shared_->generation;
    shared_->status = {};
    shared_->status.message = QStringLiteral("Nothing assigned; showing black");
}

NodeScreenStatus NodeScreenPlayer::status() const {
    const std::lock_guard guard(shared_->mutex);
    return shared_->status;
}

std::optional<QSize> NodeScreenPlayer::frameSize() const {
    const std::lock_guard guard(shared_->mutex);
    return shared_->frameSize;
}

void NodeScreenPlayer::connectSource(const QString& source) {
    // The old receiver goes before the new one is made, so at most one receives for this screen.
    receiver_.reset();
    // A fresh queue per source: Presentation sees a different pointer and forgets the old source's
    // frames and counts.
    auto queue = std::make_shared<NodeFrameQueue>();
    const NDILoader& loader = NDILoader::shared();
    std::optional<QString> problem = receiveProblem(loader);
    if (!problem) {
        // The callback holds its own reference to the queue and turns each frame's rate into a
        // period.
        receiver_ = NDIReceiver::connect(loader, source, [queue](NDIReceivedFrame frame) {
            queue->put({std::move(frame.pixels), frame.timestamp,
                        periodOf(frame.frameRateN, frame.frameRateD), frame.arrivedAt});
        });
        if (!receiver_) {
            problem = QStringLiteral("the NDI runtime refused to receive %1").arg(quotedName(source));
        }
    }
    // The queue is published even when receiving failed, so tick() gets past its no-queue case and
    // reports the problem.
    const std::lock_guard guard(shared_->mutex);
    shared_->queue = std::move(queue);
    shared_->receiveProblem = std::move(problem);
}

void NodeScreenPlayer::run() {
    // Built on this thread, so the sender is opened here.
    Presentation presentation(surface_, description_.name);
    // Refresh period from the screen's rate, clamped to 10–240 Hz: 60 Hz gives about 16.67 ms.
    const auto period = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(1.0 / std::clamp(description_.refreshHz, 10.0, 240.0)));
    SteadyClock::time_point next = SteadyClock::now();
    for (;;) {
        Presentation::Inputs inputs;
        std::optional<QSize> frameSize;
        {
            std::unique_lock lock(shared_->mutex);
            // Sleeps until the next refresh; returns true only once stopping is set.
            if (shared_->wake.wait_until(lock, next, [&] { return shared_->stopping; })) {
                break;
            }
            inputs = {shared_->assignment, shared_->generation, shared_->queue,
                      shared_->receiveProblem};
            frameSize = shared_->frameSize;
        }
        // Advancing from the previous target rather than from now keeps a steady cadence.
        next += period;
        if (next < SteadyClock::now()) {
            next = SteadyClock::now() + period;  // fell behind: on from now, not late for ever
        }
        // Runs without the lock, so the main thread's calls are not held up by presenting.
        NodeScreenStatus status = presentation.tick(inputs, frameSize);
        status.frameSize = frameSize;
        const std::lock_guard guard(shared_->mutex);
        // A tick whose inputs predate an assign() or clear() leaves the reset status in place.
        if (shared_->generation == inputs.generation) {
            shared_->status = status;
            shared_->frameSize = frameSize;
        }
    }
}

}  // namespace tavorin
