#pragma once

#include "model/output.h"
#include "model/result.h"
#include "render/bgra_buffer.h"

#include <QMap>
#include <QString>

#include <chrono>
#include <memory>

namespace tavorin {

// The part of an output engine that talks to one destination: an NDI sender, a shared-memory
// server, a card's output. Made on the main thread, then used only on its output's session
// thread (OutputSession), which does the timing, the drawing and the statuses. A sender must not
// refer to the engine that made it: it may outlive it until the session thread has ended.
class OutputSender {
public:
    using Frame = std::shared_ptr<const BgraBuffer>;

    virtual ~OutputSender() = default;

    // Opens the destination for `output`: the detail of the running status
    // ("NDI sender active — 'Wall'"), or why it could not be opened.
    virtual Result<QString> open(const Output& output) = 0;
    // What the error status of a failed `open` lists besides its detail (where a runtime was
    // looked for, say).
    virtual QMap<QString, QString> openFailureInfo() const { return {}; }
    // Whether following the change from `before` to `after` needs the destination opened again
    // (a new name, say). A new size never does: the next frame simply has it.
    virtual bool needsReopen(const Output& before, const Output& after) const = 0;
    // Closes the destination; nothing is sent until it is opened again.
    virtual void close() = 0;
    // Sends one frame of the output's size. The frame is never written; a sender may hold it.
    virtual void send(const Frame& frame) = 0;
    // Sends the frame composited for the tick at `tickTime` on the wall clock (its slot of the
    // frame schedule). Senders whose destination carries a frame's time override it; the rest
    // send as `send` does.
    virtual void sendForTick(const Frame& frame, std::chrono::system_clock::time_point tickTime) {
        Q_UNUSED(tickTime);
        send(frame);
    }
    // Whether the last frame reached the destination. A frame that did not is not counted as
    // sent, and the output reports `error` with lastSendFailure() until frames go out again.
    virtual bool lastSendSucceeded() const { return true; }
    // Why the last frame did not reach the destination ("the card is gone (0x8007048f)").
    virtual QString lastSendFailure() const {
        return QStringLiteral("the destination did not take the frame");
    }
    // Extras for the once-a-second status, e.g. {"connections": "2"}.
    virtual QMap<QString, QString> connectionInfo() = 0;
    // Whether the once-a-second status also names the canvas the output shows ("canvas").
    virtual bool reportsCanvas() const { return false; }
    // Whether a frame sent has appeared on a screen when `send` returns, so that its
    // presentation is measured against the frame schedule (framesRepeated, framesDropped).
    virtual bool presentsOnScreen() const { return false; }
};

}  // namespace tavorin
