/*
 * Queues placeholder drawing requests by source id and draws them one at a time on a jthread.
 * request and withdraw change the queue under mutex_, and they can stop the drawing in progress
 * through drawingStop_. run takes the oldest id, draws outside the lock, then clears drawingId_
 * and wakes waiters. draw takes the lock again before putting the result into the slot, so a
 * drawing stopped while in progress puts nothing.
 */
#include "io/placeholder/pattern_drawing_thread.h"

#include <new>

namespace tavorin {

PatternDrawingThread::PatternDrawingThread()
    : thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

PatternDrawingThread::~PatternDrawingThread() {
    // Stopping the thread's token wakes run's wait and, through its stop_callback, stops the
    // current drawing, so join does not wait for a large pattern.
    thread_.request_stop();
    thread_.join();
}

void PatternDrawingThread::request(const Source& source, const QSize& size,
                                   std::shared_ptr<FrameSlot> slot,
                                   const QList<WallPanel>& panels) {
    const std::lock_guard lock(mutex_);
    // A newer request for the source being drawn stops that drawing, whose result is then dropped;
    // the new request waits its turn.
    if (drawingId_ == source.id) {
        drawingStop_.request_stop();
    }
    // A repeated request keeps its place in the order while its contents are replaced.
    if (!waiting_.contains(source.id)) {
        waitingOrder_.append(source.id);
    }
    waiting_.insert(source.id, {source, panels, size, std::move(slot)});
    // Wakes run to draw, and also wakes waitUntilIdle callers, which check again.
    changed_.notify_all();
}

void PatternDrawingThread::withdraw(const QUuid& sourceId) {
    const std::lock_guard lock(mutex_);
    waiting_.remove(sourceId);
    waitingOrder_.removeOne(sourceId);
    if (drawingId_ == sourceId) {
        drawingStop_.request_stop();
    }
}

void PatternDrawingThread::waitUntilIdle() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return isIdleLocked(); });
}

// The slot is written under the lock, after the request was last checked: a withdrawal that
// returned has been seen.
void PatternDrawingThread::run(std::stop_token threadStop) {
    std::unique_lock lock(mutex_);
    // The wait returns false once threadStop is requested, ending the loop even while requests
    // still wait.
    while (changed_.wait(lock, threadStop, [this] { return !waitingOrder_.isEmpty(); })) {
        const QUuid id = waitingOrder_.takeFirst();
        const Request request = waiting_.take(id);
        drawingId_ = id;
        // A fresh stop_source for each drawing, so a stop requested on an earlier drawing does not
        // carry over.
        drawingStop_ = std::stop_source();
        const std::stop_token stop = drawingStop_.get_token();
        // Links the end of the thread to this drawing's stop; the callback is removed when it goes
        // out of scope at the end of the iteration.
        const std::stop_callback stopWithThread(threadStop,
                                                [drawing = drawingStop_]() mutable {
                                                    drawing.request_stop();
                                                });
        lock.unlock();
        draw(request, stop);
        lock.lock();
        drawingId_ = QUuid();
        // Wakes waitUntilIdle callers, which can now see drawingId_ cleared.
        changed_.notify_all();
    }
}

void PatternDrawingThread::draw(const Request& request, const std::stop_token& stop) const {
    std::shared_ptr<const BgraBuffer> pixels;
    try {
        const std::optional<QImage> pattern =
            renderer_.renderPlaceholder(request.source, request.size, stop, request.panels);
        std::optional<BgraBuffer> wrapped = pattern ? BgraBuffer::wrap(*pattern) : std::nullopt;
        if (wrapped) {
            pixels = std::make_shared<const BgraBuffer>(std::move(*wrapped));
        }
    } catch (const std::bad_alloc&) {
        // A failed allocation puts null into the slot, as does a pattern the renderer does not
        // produce or BgraBuffer cannot wrap.
        pixels = nullptr;
    }
    const std::lock_guard lock(mutex_);
    // Checked under the lock that withdraw and request also take, so once either has stopped this
    // drawing, nothing reaches the slot.
    if (!stop.stop_requested()) {
        request.slot->put(std::move(pixels));
    }
}

}  // namespace tavorin
