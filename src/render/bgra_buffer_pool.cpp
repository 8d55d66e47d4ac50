#include "render/bgra_buffer_pool.h"

#include "render/raster_size.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace tavorin {

namespace {

using Block = std::unique_ptr<uchar[]>;

// The blocks of one size.
struct Shelf {
    int width = 0;
    int height = 0;
    std::vector<Block> spares;
    std::size_t inUse = 0;
    std::size_t peak = 0;         // the most in use at once: how many blocks to hold
    std::size_t lastTakenAt = 0;  // the pool's count of takes at the last take of this size

    // Spares beyond the peak, moved to `freed` to be freed outside the lock.
    void trim(std::vector<Block>& freed) {
        while (!spares.empty() && spares.size() + inUse > peak) {
            freed.push_back(std::move(spares.back()));
            spares.pop_back();
        }
    }
};

}  // namespace

struct BgraBufferPool::State {
    explicit State(Sizes kept) : sizes(kept) {}

    const Sizes sizes;
    mutable std::mutex mutex;
    std::vector<Shelf> shelves;
    std::size_t takes = 0;

    Shelf& shelfFor(int width, int height) {
        const auto found = std::find_if(shelves.begin(), shelves.end(), [&](const Shelf& s) {
            return s.width == width && s.height == height;
        });
        if (found != shelves.end()) {
            return *found;
        }
        shelves.push_back({width, height, {}, 0, 0, 0});
        return shelves.back();
    }

    // Frees what sizes not asked for lately hold, and forgets sizes with nothing in use.
    void dropIdle(std::vector<Block>& freed) {
        for (Shelf& shelf : shelves) {
            const bool isIdle = sizes == Sizes::lastOnly ? shelf.lastTakenAt != takes
                                                         : takes - shelf.lastTakenAt > kIdleTakes;
            if (isIdle) {
                shelf.peak = 0;
                shelf.trim(freed);
            }
        }
        std::erase_if(shelves, [](const Shelf& s) { return s.inUse == 0 && s.spares.empty(); });
    }

    Block takeBlock(int width, int height, std::vector<Block>& freed) {
        const std::lock_guard lock(mutex);
        ++takes;
        Shelf& shelf = shelfFor(width, height);
        shelf.lastTakenAt = takes;
        shelf.peak = std::max(shelf.peak, ++shelf.inUse);
        Block block;
        if (!shelf.spares.empty()) {
            block = std::move(shelf.spares.back());
            shelf.spares.pop_back();
        }
        dropIdle(freed);
        return block;
    }

    // A block that is not wanted any more is freed, outside the lock.
    void giveBack(Block block, int width, int height) {
        {
            const std::lock_guard lock(mutex);
            Shelf& shelf = shelfFor(width, height);
            shelf.inUse -= std::min<std::size_t>(shelf.inUse, 1);
            if (shelf.spares.size() + shelf.inUse < shelf.peak) {
                shelf.spares.push_back(std::move(block));
                return;
            }
        }
        block.reset();
    }

    // A block taken is counted in use until given back, whether or not it could be had.
    void forgetTake(int width, int height) {
        const std::lock_guard lock(mutex);
        Shelf& shelf = shelfFor(width, height);
        shelf.inUse -= std::min<std::size_t>(shelf.inUse, 1);
    }
};

BgraBufferPool::BgraBufferPool(Sizes sizes) : state_(std::make_shared<State>(sizes)) {}

std::optional<BgraBuffer> BgraBufferPool::take(int width, int height) {
    if (!isRasterSizeAllowed(width, height)) {
        return std::nullopt;
    }
    std::vector<Block> freed;
    Block block = state_->takeBlock(width, height, freed);
    freed.clear();
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    if (!block) {
        block.reset(new (std::nothrow) uchar[std::size_t(bytesPerLine) * std::size_t(height)]);
    }
    if (!block) {
        state_->forgetTake(width, height);
        return std::nullopt;
    }
    uchar* bits = block.release();
    return BgraBuffer::wrap(
        bits, width, height, bytesPerLine,
        [state = state_, bits, width, height] { state->giveBack(Block(bits), width, height); },
        BgraBuffer::Writable::yes);
}

std::size_t BgraBufferPool::spareCount() const {
    const std::lock_guard lock(state_->mutex);
    std::size_t count = 0;
    for (const Shelf& shelf : state_->shelves) {
        count += shelf.spares.size();
    }
    return count;
}

}  // namespace tavorin
