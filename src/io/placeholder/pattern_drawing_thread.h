#pragma once

#include "capture/frame_slot.h"
#include "io/placeholder/placeholder_renderer.h"
#include "model/source.h"

#include <QHash>
#include <QList>
#include <QSize>
#include <QUuid>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tavorin {

// Draws placeholder patterns on a thread of its own, one at a time in the order asked, and
// puts each into its source's slot (nothing when it cannot be allocated). A newer request for
// a source replaces the waiting one and stops the one being drawn. Drawing stops between
// bands of rows when its request is withdrawn or the thread ends, so neither waits for a large
// pattern. Every call may be made from any thread.
class PatternDrawingThread {
public:
    PatternDrawingThread();
    // Stops the pattern being drawn and joins the thread; nothing more reaches any slot.
    ~PatternDrawingThread();
    PatternDrawingThread(const PatternDrawingThread&) = delete;
    PatternDrawingThread& operator=(const PatternDrawingThread&) = delete;

    // A wall test card draws `panels`.
    void request(const Source& source, const QSize& size, std::shared_ptr<FrameSlot> slot,
                 const QList<WallPanel>& panels = {});
    // Drops the source's request: once this returns, nothing more reaches its slot.
    void withdraw(const QUuid& sourceId);

    // Returns once nothing waits to be drawn or is being drawn.
    void waitUntilIdle() const;

private:
    struct Request {
        Source source;
        QList<WallPanel> panels;
        QSize size;
        std::shared_ptr<FrameSlot> slot;
    };

    void run(std::stop_token threadStop);
    void draw(const Request& request, const std::stop_token& stop) const;
    bool isIdleLocked() const { return waitingOrder_.isEmpty() && drawingId_.isNull(); }

    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    QList<QUuid> waitingOrder_;
    QHash<QUuid, Request> waiting_;
    QUuid drawingId_;
    std::stop_source drawingStop_;
    const PlaceholderRenderer renderer_{};
    std::jthread thread_;  // last: started once everything it reads exists
};

}  // namespace tavorin
