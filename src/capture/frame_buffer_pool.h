#pragma once

#include "render/bgra_buffer.h"

#include <memory>
#include <optional>

namespace tavorin {

// Recycles the pixel memory of a capture thread's frames, so that a source delivering a frame
// every period does not take fresh memory from the system (and fault in its pages) each time.
// A frame's memory comes back when the last holder of the frame lets it go, on any thread, even
// after the pool is gone (it is then freed). At most `kSpareCount` spare blocks are kept, all
// of the size asked for last: a change of size drops them. Safe to use from any thread.
class FrameBufferPool {
public:
    static constexpr std::size_t kSpareCount = 4;

    FrameBufferPool();

    // A buffer of that size with unspecified pixels; nothing when the size is not allowed or
    // memory is short.
    std::optional<BgraBuffer> take(int width, int height);
    // Blocks waiting to be taken again.
    std::size_t spareCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tavorin
