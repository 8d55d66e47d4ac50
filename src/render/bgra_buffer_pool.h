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
// For each size the pool holds as many blocks as were in use at once while that size is asked
// for: a steady flow of frames, however many are held at a time, then allocates nothing. The
// blocks of a size not asked for over `kIdleTakes` takes of other sizes are given back (those
// in use when they come back). Safe to use from any thread.
class BgraBufferPool {
public:
    static constexpr std::size_t kIdleTakes = 1200;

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
