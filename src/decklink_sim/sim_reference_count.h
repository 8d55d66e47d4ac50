#pragma once

#include <atomic>
#include <cstdint>

namespace tavorin::sim {

// The reference count of a simulated driver object; starts at one.
class SimReferenceCount {
public:
    std::uint32_t increment() { return count_.fetch_add(1) + 1; }
    // Drops one reference and calls `destroy` (the owner deleting itself) when none is left;
    // returns the count left.
    template <typename Destroy>
    std::uint32_t release(Destroy destroy) {
        const std::uint32_t remaining = count_.fetch_sub(1) - 1;
        if (remaining == 0) {
            destroy();
        }
        return remaining;
    }

private:
    std::atomic<std::uint32_t> count_{1};
};

}  // namespace tavorin::sim
