#pragma once

#include <atomic>
#include <cstdint>

namespace tavorin::sim {

// The reference count of a simulated driver object; starts at one.
class SimReferenceCount {
public:
    std::uint32_t increment() { return count_.fetch_add(1) + 1; }
    // Returns the count left; the owner deletes itself at zero.
    std::uint32_t decrement() { return count_.fetch_sub(1) - 1; }

private:
    std::atomic<std::uint32_t> count_{1};
};

}  // namespace tavorin::sim
