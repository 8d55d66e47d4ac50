#pragma once

#include "capture/frame_slot.h"
#include "model/pixel_geometry.h"
#include "model/source.h"
#include "model/wall_panels.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>

namespace tavorin {

// Captures the frames of the sources of one or more source types (cameras, shared frames, a
// card's input, NDI receive, placeholder patterns) and delivers them, as BGRA frames, into one
// FrameSlot per source, from threads of its own or, for still pictures, at once. Every call
// below is made on the main thread. Destroying a backend closes every source it has open.
class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;

    // The source types this backend serves.
    virtual QList<SourceType> sourceTypes() const = 0;

    // Starts delivering the frames of `source` into `slot` until the source is closed.
    virtual void open(const Source& source, std::shared_ptr<FrameSlot> slot) = 0;
    // Follows a change of an open source's fields.
    virtual void update(const Source& source) = 0;
    // Stops delivering the source's frames: none reaches its slot once this returns.
    virtual void close(const QUuid& sourceId) = 0;
    // Closes these sources together, as close() does each. Backends whose sources each take a
    // while to stop (a thread waiting on a runtime) stop them all at once.
    virtual void closeAll(const QList<QUuid>& sourceIds) {
        for (const QUuid& id : sourceIds) {
            close(id);
        }
    }
    // The largest size, per side, at which each source's frames are shown (sources shown
    // nowhere are not listed), for backends that make their frames at a size of their choice.
    // Until this is first called, every source counts as shown at its own size.
    virtual void setShownSizes(const QHash<QUuid, PixelSize>& sizes) { Q_UNUSED(sizes); }
    // The panels each wall test card draws (see wallPanelsBySource), for backends that draw
    // them; sources not listed draw none.
    virtual void setWallPanels(const WallPanelTable& panels) { Q_UNUSED(panels); }
};

}  // namespace tavorin
