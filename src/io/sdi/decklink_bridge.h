#pragma once

#include "io/sdi/dl_bridge.h"

#include <tavorin/sdi_driver.h>

#include <QString>

#include <cstdint>
#include <mutex>
#include <string>

namespace tavorin {

// The bridge to one SDI card driver library: loads it, walks its cards, and opens outputs and
// inputs on them, hiding the driver's interfaces, reference counts and pixel-buffer access
// behind plain values. The program uses the process-wide instance; tests make their own over
// other libraries. Failures are logged to the platform log (category
// "DeckLink") and answered with null or 0. Every operation may be called from any thread.
class DeckLinkBridge {
public:
    // Loaded on first use from TAVORIN_DECKLINK_DRIVER.
    static DeckLinkBridge& shared();

    // An empty path leaves the bridge without a driver.
    explicit DeckLinkBridge(const QString& driverPath);
    ~DeckLinkBridge();
    DeckLinkBridge(const DeckLinkBridge&) = delete;
    DeckLinkBridge& operator=(const DeckLinkBridge&) = delete;

    // The driver answers with a device walk. A failed check keeps its reason as the load error.
    bool isAvailable();
    // The reason of the last failed check, or null. Stays valid while the reason is unchanged.
    const char* loadError() const;
    // Why a driver that loaded cannot serve cards, in its own words (a malformed
    // configuration); empty when it can, when it gave no reason or when no driver loaded.
    std::string driverError() const;

    std::int32_t deviceCount();
    bool deviceInfo(std::int32_t index, DLBridgeDeviceInfo* info);

    DLBridgeOutput* createOutput(std::int32_t index, std::uint32_t displayMode);
    bool outputSendFrame(DLBridgeOutput* output, const void* pixels, std::int32_t width,
                         std::int32_t height, std::int32_t bytesPerRow);
    void destroyOutput(DLBridgeOutput* output);

    // The last failure this thread's calls logged, e.g. "createOutput: EnableVideoOutput
    // failed (0x80070032)"; empty when none did.
    static QString lastFailure();

    // Mode 0 opens 1080p30 with format detection.
    DLBridgeInput* createInput(std::int32_t index, std::uint32_t displayMode,
                               DLBridgeFrameCallback frameCallback,
                               DLBridgeFormatChangedCallback formatChangedCallback, void* context);
    void destroyInput(DLBridgeInput* input);

private:
    void loadDriver(const QString& driverPath);
    void setLoadError(const std::string& text);
    sdi::SdiRef<sdi::ISdiDeviceIterator> createIterator() const;
    sdi::SdiRef<sdi::ISdiDevice> reachDevice(std::int32_t index) const;
    static sdi::SdiRef<sdi::ISdiDevice> nextDevice(sdi::ISdiDeviceIterator* iterator,
                                                   std::int32_t position);
    static sdi::SdiRef<sdi::ISdiVideoFrame> createDeviceFrame(sdi::ISdiOutput* output,
                                                              std::int32_t width,
                                                              std::int32_t height);

    sdi::SdiRef<sdi::ISdiDriver> driver_;
    std::string driverProblem_;
    mutable std::mutex loadErrorMutex_;
    std::string loadError_;
    std::string driverError_;
    bool hasLoadError_ = false;
};

}  // namespace tavorin
