#pragma once

// Test-side view of the stand-in NDI runtime: opens the same library file the code under test
// loads (so both share its state) and wraps its NDIStandin_ functions.

#include "support/ndi_standin/ndi_standin_api.h"

#include <dlfcn.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct StandinSender {
    std::string name;
    std::optional<std::string> groups;
    bool clockVideo = false;
    bool clockAudio = false;
    bool isAlive = false;
    std::int64_t frameCount = 0;
};

struct StandinFrame {
    NDIStandinFrameInfo info{};
    std::vector<std::uint8_t> pixels;
};

struct StandinSource {
    std::optional<std::string> name;
    std::string address;
};

// The stand-in's function of that name, looked up in the opened library.
#define NDI_STANDIN_FUNCTION(name) function<decltype(name)>(#name)

class NDIStandinProbe {
public:
    // Opens the library and clears its state; throws when the library cannot be opened.
    explicit NDIStandinProbe(const std::string& libraryPath)
        : handle_(dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) {
            throw std::runtime_error("cannot open " + libraryPath);
        }
        reset();
    }
    ~NDIStandinProbe() { dlclose(handle_); }
    NDIStandinProbe(const NDIStandinProbe&) = delete;
    NDIStandinProbe& operator=(const NDIStandinProbe&) = delete;

    void reset() { NDI_STANDIN_FUNCTION(NDIStandin_reset)(); }

    // Every sender created since the last reset, in creation order, destroyed ones included.
    std::vector<StandinSender> senders() const {
        std::vector<StandinSender> result;
        const std::int32_t count = NDI_STANDIN_FUNCTION(NDIStandin_senderCount)();
        for (std::int32_t index = 0; index < count; ++index) {
            result.push_back(sender(index));
        }
        return result;
    }

    // The last frame sent by the newest sender of that name.
    std::optional<StandinFrame> lastFrame(const std::string& senderName) const {
        const std::optional<std::int32_t> index = newestSenderIndex(senderName);
        StandinFrame frame;
        if (!index || !NDI_STANDIN_FUNCTION(NDIStandin_lastFrame)(*index, &frame.info)) {
            return std::nullopt;
        }
        frame.pixels.resize(frame.info.pixelBytes);
        frame.pixels.resize(NDI_STANDIN_FUNCTION(NDIStandin_lastFramePixels)(
            *index, frame.pixels.data(), frame.pixels.size()));
        return frame;
    }

    // The newest frame of the newest sender of that name in any process sharing its frames
    // (NDI_STANDIN_SHARED_DIR set in both); none before its first frame or without the sender.
    std::optional<StandinFrame> sharedLastFrame(const std::string& senderName) const {
        const auto read = NDI_STANDIN_FUNCTION(NDIStandin_sharedLastFrame);
        StandinFrame frame;
        std::int64_t frameCount = 0;
        read(senderName.c_str(), &frame.info, &frameCount, nullptr, 0);
        if (frameCount <= 0) {
            return std::nullopt;
        }
        // A newer frame of another size may come between the two reads: read again.
        for (int attempt = 0; attempt < 10; ++attempt) {
            frame.pixels.resize(frame.info.pixelBytes);
            frame.pixels.resize(read(senderName.c_str(), &frame.info, &frameCount,
                                     frame.pixels.data(), frame.pixels.size()));
            if (frame.pixels.size() == frame.info.pixelBytes) {
                return frame;
            }
        }
        return std::nullopt;
    }

    // Frames sent by the newest sender of that name; 0 when there is none.
    std::int64_t frameCount(const std::string& senderName) const {
        const std::optional<std::int32_t> index = newestSenderIndex(senderName);
        return index ? sender(*index).frameCount : 0;
    }

    void setConnections(std::int32_t connections) {
        NDI_STANDIN_FUNCTION(NDIStandin_setConnections)(connections);
    }

    void setKeepsPixels(bool keepsPixels) {
        NDI_STANDIN_FUNCTION(NDIStandin_setKeepsPixels)(keepsPixels);
    }

    void setSources(const std::vector<StandinSource>& sources) {
        std::vector<const char*> names;
        std::vector<const char*> addresses;
        for (const StandinSource& source : sources) {
            names.push_back(source.name ? source.name->c_str() : nullptr);
            addresses.push_back(source.address.c_str());
        }
        NDI_STANDIN_FUNCTION(NDIStandin_setSources)
        (names.data(), addresses.data(), std::uint32_t(sources.size()));
    }

    NDIStandinFinderCounts finderCounts() const {
        return NDI_STANDIN_FUNCTION(NDIStandin_finderCounts)();
    }

    NDIStandinRuntimeCounts runtimeCounts() const {
        return NDI_STANDIN_FUNCTION(NDIStandin_runtimeCounts)();
    }

    NDIStandinReceiveCounts receiveCounts() const {
        return NDI_STANDIN_FUNCTION(NDIStandin_receiveCounts)();
    }

private:
    template <typename Function>
    Function* function(const char* symbol) const {
        void* address = dlsym(handle_, symbol);
        if (address == nullptr) {
            throw std::runtime_error(std::string("stand-in lacks ") + symbol);
        }
        return reinterpret_cast<Function*>(address);
    }

    std::optional<std::string> takeText(char* text) const {
        std::optional<std::string> result;
        if (text != nullptr) {
            result = text;
        }
        NDI_STANDIN_FUNCTION(NDIStandin_freeText)(text);
        return result;
    }

    StandinSender sender(std::int32_t index) const {
        NDIStandinSenderState state{};
        NDI_STANDIN_FUNCTION(NDIStandin_senderState)(index, &state);
        return {
            .name = takeText(NDI_STANDIN_FUNCTION(NDIStandin_senderName)(index))
                        .value_or(std::string()),
            .groups = takeText(NDI_STANDIN_FUNCTION(NDIStandin_senderGroups)(index)),
            .clockVideo = state.clockVideo,
            .clockAudio = state.clockAudio,
            .isAlive = state.isAlive,
            .frameCount = state.frameCount,
        };
    }

    std::optional<std::int32_t> newestSenderIndex(const std::string& name) const {
        const std::vector<StandinSender> all = senders();
        for (std::size_t i = all.size(); i-- > 0;) {
            if (all[i].name == name) {
                return std::int32_t(i);
            }
        }
        return std::nullopt;
    }

    void* handle_;
};

#undef NDI_STANDIN_FUNCTION
