#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavorin::sharedframes {

// Keeps a mapping of shared memory from killing the process when another process cuts the
// segment short. Touching a page past a shared file's end raises SIGBUS; while a range is
// watched, a SIGBUS inside it instead replaces the whole range with private zero pages (same
// protection) and marks the range cut, and the access goes on there. Nothing written there
// reaches anyone, and the owner learns of it through wasCut() and gives the segment up.
// A SIGBUS anywhere else goes on to the handler installed before (or kills the process as
// it would have without us).
//
// The handler is installed with the first watched range and stays for the life of the
// process (the library is never unloaded). Watching and releasing are safe from any thread.
class SegmentGuard {
public:
    SegmentGuard() = default;
    ~SegmentGuard() { release(); }
    SegmentGuard(SegmentGuard&& other) noexcept;
    SegmentGuard& operator=(SegmentGuard&& other) noexcept;
    SegmentGuard(const SegmentGuard&) = delete;
    SegmentGuard& operator=(const SegmentGuard&) = delete;

    // Watches `size` bytes mapped at `base` with `protection` (PROT_* flags). Fails, with
    // `error`, when this process already watches as many ranges as it can.
    static SegmentGuard watch(void* base, std::uint64_t size, int protection, std::string& error);

    bool isWatching() const { return slot_ >= 0; }
    // Whether a SIGBUS replaced the range since it was watched.
    bool wasCut() const;
    // Stops watching; do it before the range is unmapped.
    void release();

    // The most ranges one process watches at once.
    static constexpr std::size_t kCapacity = 16384;

private:
    explicit SegmentGuard(int slot) : slot_(slot) {}

    int slot_ = -1;
};

}  // namespace tavorin::sharedframes
