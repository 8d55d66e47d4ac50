#include "session/frame_memory.h"

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tavorin {
namespace {

constexpr int kOwnMappingBytes = 4 << 20;
constexpr std::chrono::seconds kTrimPeriod{5};

void trimEveryPeriod(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, stop, kTrimPeriod, [] { return false; })) {
        if (stop.stop_requested()) {
            return;
        }
        malloc_trim(0);
    }
}

}  // namespace

void giveFrameMemoryBackWhenFreed() {
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    static std::jthread trimmer(trimEveryPeriod);
}

}  // namespace tavorin
