#pragma once

#include "render/bgra_buffer.h"

#include <memory>
#include <optional>

namespace tavorin {

// Recycles the pixel memory of frames of any size, so that frames made every period (drawn
// composites, scaled pictures kept for the next render) do not take fresh memory from the
// system (and fault in its pages) each time. A buffer's memory comes back when the buffer goes
// away, on any thread, even after the pool is gone (it is then freed).
//
// For each size the pool keeps as many blocks as were in use at once lately: the most in use
// at once over the last `kWindowTakes` takes of that size, or one fewer than the figure before
// (so that memory no longer needed is given back a block per window, and a block in use now
// and then is not freed and allocated again). Blocks of a size not asked for over
// `kIdleTakes` takes of other sizes are freed. Safe to use from any thread.
class BgraBufferPool {
public:
    static constexpr std::size_t kWindowTakes = 300;
    static constexpr std::size_t kIdleTakes = 4 * kWindowTakes;

    BgraBufferPool();

    // A buffer of that size with unspecified pixels, which may be drawn into; nothing when the
    // size is not allowed or memory is short.
    std::optional<BgraBuffer> take(int width, int height);
    // Blocks of every size waiting to be taken again.
    std::size_t spareCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tavorin
