#pragma once

#include "render/bgra_buffer.h"
#include "render/bgra_buffer_pool.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>

#include <memory>
#include <optional>

namespace tavorin {

// Frames are immutable and, at 30 renders a second, mostly the same from one render to the
// next (placeholders, paused or slow sources), so the scaled pictures of the last render are
// kept and copied instead of scaled again. A picture is kept only when the previous render
// asked for the same one too, so live sources whose frames change every render never pay for
// a copy into the cache. Everything the latest render did not use is dropped when it finishes,
// and the kept bytes never exceed the budget. The pictures' memory comes from the cache's own
// pool, so that keeping a picture now and then allocates nothing once the cache is warm.
//
// Not thread-safe: each caller that renders (an output session, a preview) owns its own cache.
class ScaledFrameCache {
public:
    // Identifies a scaled picture: the frame (its id), the full scaled size and the visible part
    // relative to the scaled rectangle.
    struct Key {
        quint64 frameId = 0;
        qint64 width = 0;
        qint64 height = 0;
        qint64 clipX = 0;
        qint64 clipY = 0;
        QSize clipSize;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        std::shared_ptr<const BgraBuffer> pixels;
        bool isOpaque = false;
    };

    static constexpr qsizetype kDefaultBudgetBytes = qsizetype(128) << 20;

    explicit ScaledFrameCache(qsizetype budgetBytes = kDefaultBudgetBytes);

    // The kept picture for `key`, or nothing; a miss is remembered for the next render.
    const Entry* find(const Key& key);
    // Whether a freshly scaled picture for `key` of `bytes` bytes should be kept.
    bool shouldKeep(const Key& key, qsizetype bytes) const;
    // A picture of that size to fill for keeping; nothing when memory is short.
    std::optional<BgraBuffer> newPicture(int width, int height) {
        return pictures_.take(width, height);
    }
    const Entry& keep(const Key& key, Entry entry);
    // Ends a render: drops what it did not use.
    void finishRender();

    qsizetype size() const { return entries_.size(); }
    qsizetype bytes() const { return bytes_; }

private:
    BgraBufferPool pictures_;
    QHash<Key, Entry> entries_;
    QSet<Key> usedThisRender_;
    QSet<Key> missedThisRender_;
    QSet<Key> missedLastRender_;
    qsizetype bytes_ = 0;
    qsizetype budgetBytes_;
};

size_t qHash(const ScaledFrameCache::Key& key, size_t seed = 0);

}  // namespace tavorin
