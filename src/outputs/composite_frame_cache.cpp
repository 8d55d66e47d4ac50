#include "outputs/composite_frame_cache.h"

#include "render/bgra_pixels.h"
#include "render/raster_size.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>

namespace tavorin {
namespace {

bool differsOnlyInFrames(const OutputPicture& a, const OutputPicture& b) {
    return a.size == b.size && a.canvas == b.canvas && a.mappings == b.mappings &&
           a.segment == b.segment;
}

}  // namespace

// A frame in the making or made: drawn by one session at a time until one finishes it, then
// only read.
struct CompositeFrameCache::Entry {
    enum class State { waiting, drawing, drawn };

    Entry(OutputPicture shown, std::optional<qint64> askedIn)
        : picture(std::move(shown)), slot(askedIn) {}

    OutputPicture picture;
    std::optional<qint64> slot;  // the slot it was first asked for in
    std::mutex mutex;
    std::condition_variable_any changed;
    std::atomic<State> state = State::waiting;  // changed under `mutex`, read by the cache too
    BgraBuffer pixels;
    Frame composite;  // a segment's: the canvas it was cut from, kept for the wall's other outputs
    // A segment cut from a composite of other source frames than its picture names (one drawn
    // in the same slot for another output of the wall): it is that picture only in that slot.
    std::atomic<bool> showsOtherFrames = false;
};

CompositeFrameCache::CompositeFrameCache(QRgb nothingRoutedColour)
    : nothingRoutedColour_(nothingRoutedColour) {}

CompositeFrameCache::Frame CompositeFrameCache::frame(const OutputPicture& picture,
                                                      const OutputRenderContext* context,
                                                      ScaledFrameCache& scaledFrames,
                                                      const std::stop_token& stop,
                                                      std::optional<qint64> slot) {
    const std::shared_ptr<Entry> entry = drawnEntry(picture, context, scaledFrames, stop, slot);
    return entry ? Frame(entry, &entry->pixels) : nullptr;
}

std::shared_ptr<CompositeFrameCache::Entry> CompositeFrameCache::drawnEntry(
    const OutputPicture& picture, const OutputRenderContext* context,
    ScaledFrameCache& scaledFrames, const std::stop_token& stop, std::optional<qint64> slot) {
    const std::shared_ptr<Entry> entry = entryFor(picture, slot);
    std::unique_lock lock(entry->mutex);
    while (entry->state != Entry::State::drawn) {
        const bool carriedOn =
            entry->state == Entry::State::drawing
                ? entry->changed.wait(lock, stop,
                                      [&] { return entry->state != Entry::State::drawing; })
                : drawEntry(*entry, lock, context, scaledFrames, stop);
        if (!carriedOn) {
            return nullptr;
        }
    }
    if (entry->pixels.isNull()) {
        return nullptr;
    }
    return entry;
}

// Draws with the entry unlocked; false when stopped, leaving the entry to the next asker.
bool CompositeFrameCache::drawEntry(Entry& entry, std::unique_lock<std::mutex>& lock,
                                    const OutputRenderContext* context,
                                    ScaledFrameCache& scaledFrames, const std::stop_token& stop) {
    entry.state = Entry::State::drawing;
    lock.unlock();
    Frame composite;
    bool showsOtherFrames = false;
    BgraBuffer pixels = entry.picture.segment
                            ? drawSegment(entry.picture, context, scaledFrames, stop, entry.slot,
                                          composite, showsOtherFrames)
                            : draw(entry.picture, context, scaledFrames, stop);
    lock.lock();
    const bool stopped = stop.stop_requested();
    if (!stopped) {
        entry.pixels = std::move(pixels);
        entry.composite = std::move(composite);
        entry.showsOtherFrames = showsOtherFrames;
    }
    entry.state = stopped ? Entry::State::waiting : Entry::State::drawn;
    entry.changed.notify_all();
    return !stopped;
}

std::shared_ptr<CompositeFrameCache::Entry> CompositeFrameCache::entryFor(
    const OutputPicture& picture, std::optional<qint64> slot) {
    const std::lock_guard lock(mutex_);
    std::erase_if(entries_, [](const std::weak_ptr<Entry>& entry) { return entry.expired(); });
    std::shared_ptr<Entry> sameSlot;
    std::shared_ptr<Entry> beingDrawn;
    for (const std::weak_ptr<Entry>& held : entries_) {
        std::shared_ptr<Entry> entry = held.lock();
        if (!entry) {
            continue;
        }
        if (entry->picture == picture && !entry->showsOtherFrames) {
            return entry;
        }
        if (!slot || !differsOnlyInFrames(entry->picture, picture)) {
            continue;
        }
        if (entry->slot == slot) {
            sameSlot = sameSlot ? sameSlot : entry;
        } else if (entry->state != Entry::State::drawn) {
            beingDrawn = entry;
        }
    }
    if (sameSlot || beingDrawn) {
        return sameSlot ? sameSlot : beingDrawn;
    }
    // The last holder of a frame hands its bytes back to the pool with the entry.
    auto entry = std::make_shared<Entry>(picture, slot);
    entries_.push_back(entry);
    return entry;
}

// A picture that is one source's frame as it stands is sent as that frame, without a copy:
// a frame as large as the largest picture is then never held twice.
BgraBuffer CompositeFrameCache::draw(const OutputPicture& picture,
                                     const OutputRenderContext* context,
                                     ScaledFrameCache& scaledFrames, const std::stop_token& stop) {
    if (!isRasterSizeAllowed(picture.size.w, picture.size.h)) {
        return {};
    }
    const QSize size(int(picture.size.w), int(picture.size.h));
    std::optional<CanvasRenderer::RenderInput> input;
    if (picture.canvas && context) {
        input = context->renderInput(*picture.canvas, picture.size);
        if (BgraFrame whole = renderer_.wholePictureFrame(*input, size)) {
            scaledFrames.finishRender();
            auto* bits = const_cast<uchar*>(whole->constBits());
            return BgraBuffer::wrap(bits, whole->width(), whole->height(), whole->bytesPerLine(),
                                    [whole] {})
                .value_or(BgraBuffer());
        }
    }
    BgraBuffer buffer = frameMemory_.take(size.width(), size.height()).value_or(BgraBuffer());
    if (buffer.isNull()) {
        return buffer;
    }
    const bool composited =
        input && renderer_.renderInto(*input, buffer.view(), &scaledFrames, stop);
    if (!composited && !stop.stop_requested()) {
        bgra::fillRect(buffer.view(), QRect(QPoint(), size), nothingRoutedColour_);
    }
    return buffer;
}

// A segment is cut from the canvas composited at its own size, asked for in the same slot as
// any other: the outputs of a wall share that one composite. A segment shown as it is is a view
// into the composite (kept alive with it); any other makes one copy of its part, turned, scaled
// or blended on the way (a turn after a scale or a blend goes through a second, pooled frame).
BgraBuffer CompositeFrameCache::drawSegment(const OutputPicture& picture,
                                            const OutputRenderContext* context,
                                            ScaledFrameCache& scaledFrames,
                                            const std::stop_token& stop, std::optional<qint64> slot,
                                            Frame& composite, bool& showsOtherFrames) {
    if (!isRasterSizeAllowed(picture.size.w, picture.size.h)) {
        return {};
    }
    const OutputPicture whole = picture.wholeCanvas();
    const std::shared_ptr<Entry> drawn = drawnEntry(whole, context, scaledFrames, stop, slot);
    if (!drawn) {
        return {};
    }
    composite = Frame(drawn, &drawn->pixels);
    showsOtherFrames = drawn->picture.frameIds != whole.frameIds;
    const SegmentPicture& segment = *picture.segment;
    if (segment.isViewOf(*composite, picture.size)) {
        const PixelRect& r = segment.rect;
        auto* first = const_cast<uchar*>(composite->constBits()) + r.y * composite->bytesPerLine() +
                      r.x * 4;
        return BgraBuffer::wrap(first, int(r.w), int(r.h), composite->bytesPerLine(),
                                [held = composite] {})
            .value_or(BgraBuffer());
    }
    BgraBuffer buffer =
        frameMemory_.take(int(picture.size.w), int(picture.size.h)).value_or(BgraBuffer());
    if (buffer.isNull() || !picture.segment->renderInto(*composite, buffer.view(), frameMemory_)) {
        return {};
    }
    return buffer;
}

}  // namespace tavorin
