#include "sharedframes/segment_guard.h"

#include <signal.h>
#include <sys/mman.h>

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

namespace tavorin::sharedframes {
namespace {

// One watched range. The signal handler only reads it, without locks: `begin` is written
// last when a range is watched and cleared first when it is released.
struct WatchedRange {
    std::atomic<bool> claimed{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<int> protection{0};
    std::atomic<bool> cut{false};
};

std::array<WatchedRange, SegmentGuard::kCapacity> ranges;
std::atomic<std::size_t> rangesInUse{0};  // no slot at or past this one was ever claimed
struct sigaction previousAction {};
std::once_flag handlerInstalled;

static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

bool replaceWithZeroPages(WatchedRange& range, std::uintptr_t address) {
    const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = range.end.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= end) {
        return false;
    }
    void* replaced = ::mmap(reinterpret_cast<void*>(begin), end - begin,
                            range.protection.load(std::memory_order_relaxed),
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (replaced == MAP_FAILED) {
        return false;
    }
    range.cut.store(true, std::memory_order_release);
    return true;
}

// A SIGBUS that is not ours gets the treatment it would have had without us: the handler
// installed before, or the default action when the faulting access runs again.
void forwardSignal(int signal, siginfo_t* info, void* context) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    if ((previousAction.sa_flags & SA_RESETHAND) != 0) {
        ::sigaction(signal, &fallback, nullptr);  // as the kernel would have done for it
    }
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    ::sigaction(signal, &fallback, nullptr);
    if (info->si_code <= 0) {
        ::raise(signal);  // sent by a process, not raised by an access: no access repeats it
    }
}

void onSigbus(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::size_t count = rangesInUse.load(std::memory_order_acquire);
    if (info->si_code > 0) {
        for (std::size_t i = 0; i < count; ++i) {
            if (replaceWithZeroPages(ranges[i], address)) {
                return;
            }
        }
    }
    forwardSignal(signal, info, context);
}

void installHandler() {
    struct sigaction action {};
    action.sa_sigaction = onSigbus;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

SegmentGuard::SegmentGuard(SegmentGuard&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

SegmentGuard& SegmentGuard::operator=(SegmentGuard&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

SegmentGuard SegmentGuard::watch(void* base, std::uint64_t size, int protection,
                                 std::string& error) {
    std::call_once(handlerInstalled, installHandler);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        WatchedRange& range = ranges[i];
        bool expected = false;
        if (range.claimed.load(std::memory_order_relaxed) ||
            !range.claimed.compare_exchange_strong(expected, true)) {
            continue;
        }
        std::size_t inUse = rangesInUse.load();
        while (inUse < i + 1 && !rangesInUse.compare_exchange_weak(inUse, i + 1)) {
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(base);
        range.protection.store(protection, std::memory_order_relaxed);
        range.cut.store(false, std::memory_order_relaxed);
        range.end.store(begin + size, std::memory_order_relaxed);
        range.begin.store(begin, std::memory_order_release);
        return SegmentGuard(int(i));
    }
    error = "this process maps " + std::to_string(kCapacity) + " shared-memory segments already";
    return {};
}

bool SegmentGuard::wasCut() const {
    return slot_ >= 0 && ranges[std::size_t(slot_)].cut.load(std::memory_order_acquire);
}

void SegmentGuard::release() {
    if (slot_ < 0) {
        return;
    }
    WatchedRange& range = ranges[std::size_t(slot_)];
    range.begin.store(0, std::memory_order_release);
    range.claimed.store(false, std::memory_order_release);
    slot_ = -1;
}

}  // namespace tavorin::sharedframes
