#pragma once

// Atomic access to fields of a shared-memory segment, which other processes read and write
// at the same time.

#include <atomic>
#include <cstddef>

namespace tavorin::sharedframes {

template <typename T>
T loadRelaxed(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T>
T loadAcquire(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}

template <typename T>
void storeRelaxed(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

template <typename T>
void storeRelease(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

// Byte-wise copies of text fields that another process may be changing; the caller guards
// them with a seqlock.
inline void copyBytesIn(char* field, const char* source, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        storeRelaxed(field[i], source[i]);
    }
}

inline void copyBytesOut(char* destination, const char* field, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        destination[i] = loadRelaxed(field[i]);
    }
}

}  // namespace tavorin::sharedframes
