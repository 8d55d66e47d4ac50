#pragma once

#include "render/bgra_buffer.h"

#include <memory>
#include <optional>

namespace tavorin {

// Recycles the pixel memory of frames, so that frames made every period (a source's captured
// frames, drawn composites, scaled pictures kept for the next render) do not take fresh memory
// from the system (and fault in its pages) each time. A buffer's memory comes back when the
// last holder of the buffer lets it go, on any thread, even after the pool is gone (it is then
// freed).
//
// For each size the pool holds as many blocks as were in use at once while that size is asked
// for: a steady flow of frames, however many are held at a time, then allocates nothing. The
// blocks of a size not asked for over `kIdleTakes` takes of other sizes are given back (those
// in use when they come back); a pool of one stream of frames (a capture source) gives them
// back as soon as another size is asked for. Safe to use from any thread.
class BgraBufferPool {
public:
    static constexpr std::size_t kIdleTakes = 1200;

    // Which sizes the pool keeps blocks of: every size asked for lately (several outputs or
    // tiles of different sizes), or only the size asked for last (one stream of frames, whose
    // earlier sizes do not come back soon).
    enum class Sizes { lately, lastOnly };

    explicit BgraBufferPool(Sizes sizes = Sizes::lately);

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
