/*
 * Gives SDI tests three helpers that share no state. ScopedEnvironment changes one environment
 * variable for a scope and puts the earlier state back when destroyed. numberedPicture computes
 * every BGRA pixel from its position and a seed. FrameReceiver is passed as the context of the
 * static frame and format callbacks and keeps what they deliver behind one mutex. A received
 * TestPicture is compared with a generated one through the defaulted equality, which compares the
 * size and every byte.
 */
#pragma once

// Helpers for tests that drive SDI cards through the bridge: environment settings that last a
// scope, a receiver for input callbacks, and test pictures.

#include "io/sdi/dl_bridge.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace tavorin::testing {

// Sets (or, with a null value, unsets) an environment variable until the end of the scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), previous_(qgetenv(name)), hadPrevious_(qEnvironmentVariableIsSet(name)) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~ScopedEnvironment() {
        // Puts back the state seen at construction: a variable that was unset is unset again, not
        // left holding an empty value.
        if (hadPrevious_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }
    // Copying is forbidden so that the restore runs exactly once.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name's storage must outlive this object. A string literal
    // does.
    const char* name_;
    QByteArray previous_;
    bool hadPrevious_;
};

// A BGRA picture, rows packed.
struct TestPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;

    std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
        std::uint32_t value = 0;
        // x and y must lie inside the picture. The read starts at (y * width + x) * 4; for width
        // 4, pixel (2, 1) starts at byte 24.
        std::memcpy(&value,
                    bytes.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4, 4);
        return value;
    }
    bool operator==(const TestPicture&) const = default;
};

// Every pixel different from its neighbours, opaque; `seed` changes all of them.
inline TestPicture numberedPicture(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    TestPicture picture{width, height,
                        std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4)};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Only the low 24 bits vary, and the top byte is 0xFF, which on a little-endian host
            // is stored as the fourth (alpha) byte. Example: x = 1, y = 0, seed 0 gives 7919 =
            // 0x1EEF, so the pixel is 0xFF001EEF.
            const std::uint32_t value =
                0xFF000000u |
                ((std::uint32_t(x) * 7919u + std::uint32_t(y) * 104729u + seed) & 0xFFFFFFu);
            std::memcpy(
                picture.bytes.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4,
                &value, 4);
        }
    }
    return picture;
}

struct FormatChange {
    std::uint32_t mode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double framesPerSecond = 0.0;
};

// Collects what an input delivers, from the driver's threads.
class FrameReceiver {
public:
    static void onFrame(void* context, const void* pixels, std::int32_t width, std::int32_t height,
                        std::int32_t bytesPerRow) {
        // context must point to a FrameReceiver; it is cast without a check.
        auto* receiver = static_cast<FrameReceiver*>(context);
        TestPicture picture{
            width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4)};
        // Rows are copied one at a time because source rows are bytesPerRow apart, which may
        // exceed width * 4, while the copy is packed. The copy is made before locking, so the lock
        // covers only the move and the count.
        for (std::int32_t row = 0; row < height; ++row) {
            std::memcpy(picture.bytes.data() + std::size_t(row) * std::size_t(width) * 4,
                        static_cast<const std::uint8_t*>(pixels) +
                            std::size_t(row) * std::size_t(bytesPerRow),
                        std::size_t(width) * 4);
        }
        const std::lock_guard lock(receiver->mutex_);
        receiver->last_ = std::move(picture);
        ++receiver->frames_;
    }
    static void onFormatChanged(void* context, std::uint32_t mode, std::int32_t width,
                                std::int32_t height, double framesPerSecond) {
        auto* receiver = static_cast<FrameReceiver*>(context);
        const std::lock_guard lock(receiver->mutex_);
        receiver->changes_.push_back({mode, width, height, framesPerSecond});
    }

    // Each getter returns a copy taken under the lock, so a test reads a consistent snapshot while
    // driver threads keep writing.
    int frames() const {
        const std::lock_guard lock(mutex_);
        return frames_;
    }
    TestPicture last() const {
        const std::lock_guard lock(mutex_);
        return last_;
    }
    std::vector<FormatChange> changes() const {
        const std::lock_guard lock(mutex_);
        return changes_;
    }

private:
    mutable std::mutex mutex_;
    TestPicture last_;
    int frames_ = 0;
    std::vector<FormatChange> changes_;
};

}  // namespace tavorin::testing
