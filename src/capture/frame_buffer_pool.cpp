#include "capture/frame_buffer_pool.h"

#include "render/raster_size.h"

#include <mutex>
#include <new>
#include <vector>

namespace tavorin {

struct FrameBufferPool::State {
    std::mutex mutex;
    qsizetype blockSize = 0;
    std::vector<std::unique_ptr<uchar[]>> spares;

    std::unique_ptr<uchar[]> takeBlock(qsizetype size) {
        {
            const std::lock_guard lock(mutex);
            if (size != blockSize) {
                spares.clear();
                blockSize = size;
            }
            if (!spares.empty()) {
                std::unique_ptr<uchar[]> block = std::move(spares.back());
                spares.pop_back();
                return block;
            }
        }
        return std::unique_ptr<uchar[]>(new (std::nothrow) uchar[std::size_t(size)]);
    }

    // A block of another size than the one asked for last is freed, outside the lock.
    void giveBack(std::unique_ptr<uchar[]> block, qsizetype size) {
        {
            const std::lock_guard lock(mutex);
            if (size == blockSize && spares.size() < kSpareCount) {
                spares.push_back(std::move(block));
                return;
            }
        }
        block.reset();
    }
};

FrameBufferPool::FrameBufferPool() : state_(std::make_shared<State>()) {}

std::optional<BgraBuffer> FrameBufferPool::take(int width, int height) {
    if (!isRasterSizeAllowed(width, height)) {
        return std::nullopt;
    }
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    const qsizetype size = bytesPerLine * height;
    uchar* block = state_->takeBlock(size).release();
    if (block == nullptr) {
        return std::nullopt;
    }
    return BgraBuffer::wrap(block, width, height, bytesPerLine, [state = state_, block, size] {
        state->giveBack(std::unique_ptr<uchar[]>(block), size);
    });
}

std::size_t FrameBufferPool::spareCount() const {
    const std::lock_guard lock(state_->mutex);
    return state_->spares.size();
}

}  // namespace tavorin
