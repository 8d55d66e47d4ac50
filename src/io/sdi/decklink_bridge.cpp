/*
 * Loads an SDI card driver library with dlopen, checks it is a regular file, resolves its entry
 * point and asks it for a driver object of the expected interface version. Any failure leaves no
 * driver and keeps a reason in driverProblem_. isAvailable turns that reason, or a failed device
 * walk, into the load error kept under loadErrorMutex_. Each device lookup starts a fresh walk of
 * the driver's iterator, capped at kMaxDevices. Outputs and inputs are heap handles created here
 * and freed only by destroyOutput and destroyInput. Failures are sent to the platform log and also
 * kept per thread for lastFailure.
 */
#include "io/sdi/decklink_bridge.h"

#include "diagnostics/platform_log.h"
#include "io/sdi/dl_input_callback_impl.h"
#include "diagnostics/driver_call.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

using namespace tavorin::sdi;

// One device frame, allocated when the output opens, is refilled for every send. The mutex
// serializes sends against each other and against destroyOutput.
struct DLBridgeOutput {
    SdiRef<ISdiOutput> output;
    SdiRef<ISdiVideoFrame> frame;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowBytes = 0;
    std::mutex mutex;
};

struct DLBridgeInput {
    SdiRef<ISdiInput> input;
    // Holding the callback here keeps it referenced for as long as the driver may call it, until
    // destroyInput.
    SdiRef<tavorin::DLInputCallbackImpl> callback;
};

namespace tavorin {
namespace {

constexpr const char* kNotInstalled =
    "Blackmagic Desktop Video is not installed. Download it from "
    "https://www.blackmagicdesign.com/support";
// The mode used when createInput is asked for mode 0.
constexpr std::uint32_t kDefaultInputMode = sdiFourCC("Hp30");
// A device walk ends here even when the driver's does not: no machine holds more cards.
constexpr std::int32_t kMaxDevices = 64;

// Thread-local storage lets each thread's lastFailure report only its own calls. logError and a
// refused frame set it, and notices never do.
thread_local QString lastFailureOnThread;

void logError(const QString& message) {
    lastFailureOnThread = message;
    platformLog(QStringLiteral("DeckLink"), message, true);
}

void logNotice(const QString& message) {
    platformLog(QStringLiteral("DeckLink"), message, false);
}

// For example, 0x32 becomes "0x00000032".
QString hex32(std::uint32_t value) {
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

QString resultText(SdiResult result) {
    return hex32(std::uint32_t(result));
}

// Copies `text` into a field of `capacity` bytes, cut at a character boundary so that the
// field always holds NUL-terminated, valid UTF-8.
void copyName(const char* text, char* field, std::size_t capacity) {
    std::size_t length = std::min(std::strlen(text), capacity - 1);
    // Only a cut text can end inside a character. Continuation bytes (10xxxxxx) are stepped back
    // over until the cut lands before a lead byte. For example, with capacity 4 and "ab€" (three
    // bytes for €), length 3 falls on a continuation byte and drops to 2, so "ab" is copied.
    // capacity must be at least 1.
    if (length == capacity - 1) {
        while (length > 0 && (std::uint8_t(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// Each attribute is read on its own, and one that fails leaves its field as deviceInfo zeroed it.
void readAttributes(ISdiDevice* device, DLBridgeDeviceInfo* info) {
    const auto attributes = SdiRef<ISdiProfileAttributes>::query(device, kSdiIidProfileAttributes);
    if (!attributes) {
        return;
    }
    std::int64_t value = 0;
    if (sdiSucceeded(attributes->GetInt(kSdiAttributePersistentId, &value))) {
        info->persistentId = value;
    }
    if (sdiSucceeded(attributes->GetInt(kSdiAttributeVideoIOSupport, &value))) {
        info->hasInput = (value & kSdiVideoIOCapture) != 0;
        info->hasOutput = (value & kSdiVideoIOPlayback) != 0;
    }
    if (sdiSucceeded(attributes->GetInt(kSdiAttributeVideoInputConnections, &value))) {
        info->videoInputConnections = std::uint32_t(value);
    }
    if (sdiSucceeded(attributes->GetInt(kSdiAttributeVideoOutputConnections, &value))) {
        info->videoOutputConnections = std::uint32_t(value);
    }
}

void copyPixels(const DLBridgeOutput& output, std::uint8_t* destination, const void* pixels,
                std::int32_t width, std::int32_t height, std::int32_t bytesPerRow) {
    const auto* source = static_cast<const std::uint8_t*>(pixels);
    // When the geometry matches the device frame, one copy covers it. Otherwise only the overlap
    // is copied, row by row. For example, 1280 × 720 into a 1920 × 1080 frame copies 720 rows of
    // 5120 bytes, and the rest of the frame keeps what earlier sends left there.
    if (width == output.width && height == output.height && bytesPerRow == output.rowBytes) {
        std::memcpy(destination, source, std::size_t(bytesPerRow) * std::size_t(height));
        return;
    }
    const std::size_t rowLength = std::size_t(std::min(width, output.width)) * 4;
    const std::int32_t rows = std::min(height, output.height);
    for (std::int32_t row = 0; row < rows; ++row) {
        std::memcpy(destination + std::size_t(row) * std::size_t(output.rowBytes),
                    source + std::size_t(row) * std::size_t(bytesPerRow), rowLength);
    }
}

}  // namespace

QString DeckLinkBridge::lastFailure() {
    return lastFailureOnThread;
}

// A function-local static, so the environment variable is read once, on the first call, and
// construction is thread-safe.
DeckLinkBridge& DeckLinkBridge::shared() {
    static DeckLinkBridge bridge(qEnvironmentVariable("TAVORIN_DECKLINK_DRIVER"));
    return bridge;
}

DeckLinkBridge::DeckLinkBridge(const QString& driverPath) {
    loadDriver(driverPath);
}

// The library stays loaded: a driver may keep threads or handlers of its own after the last
// reference is gone.
DeckLinkBridge::~DeckLinkBridge() = default;

// Every early return leaves driver_ null, and isAvailable reports driverProblem_ behind the
// not-installed text.
void DeckLinkBridge::loadDriver(const QString& driverPath) {
    if (driverPath.isEmpty()) {
        driverProblem_ = "No SDI card driver: TAVORIN_DECKLINK_DRIVER is not set";
        return;
    }
    const std::string path = QFile::encodeName(driverPath).toStdString();
    // Loading reads the file: a FIFO or a device would hold the process up for as long as
    // nobody writes to it.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        driverProblem_ = "Cannot load the SDI card driver: " + path + ": " + std::strerror(errno);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        driverProblem_ = "Cannot load the SDI card driver: " + path + " is not a regular file";
        return;
    }
    ::dlerror();
    // The dlerror call just before clears any earlier error, so the text read after a failure
    // belongs to this dlopen. RTLD_NOW makes unresolved symbols fail here instead of at a later
    // call, and RTLD_LOCAL keeps the driver's symbols to itself. The handle is never closed.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = ::dlerror();
        driverProblem_ = "Cannot load the SDI card driver: " +
                         std::string(error != nullptr ? error : path + ": unknown error");
        return;
    }
    const auto create = reinterpret_cast<SdiDriverCreateFn>(::dlsym(library, kSdiDriverEntryPoint));
    if (create == nullptr) {
        driverProblem_ =
            path + " is not an SDI card driver: it does not export " + kSdiDriverEntryPoint;
        return;
    }
    // The driver may write an object even when it returns failure, so any such object is released
    // before the reason is kept.
    const SdiResult result = create(kSdiDriverAbiVersion, driver_.receive());
    if (!sdiSucceeded(result) || !driver_) {
        driver_.reset();
        driverProblem_ = path + " does not serve driver interface version " +
                         std::to_string(kSdiDriverAbiVersion) + " (" +
                         resultText(result).toStdString() + ")";
    }
}

// Availability is probed by creating a device iterator, which is released straight away. Success
// clears both the load error and the driver error.
bool DeckLinkBridge::isAvailable() {
    if (!driver_) {
        setLoadError(std::string(kNotInstalled) + ". " + driverProblem_);
        return false;
    }
    ISdiDeviceIterator* iterator = nullptr;
    const SdiResult result = [&] {
        const DriverCall call("CreateDeviceIterator");
        return driver_->CreateDeviceIterator(&iterator);
    }();
    if (sdiSucceeded(result) && iterator != nullptr) {
        iterator->Release();
        setLoadError({});
        return true;
    }
    const char* reason = nullptr;
    driver_->GetErrorText(&reason);
    // The driver's own text is kept as driverError; with no text, the result code stands in the
    // load error and driverError stays empty.
    const std::string why =
        reason != nullptr ? std::string(reason) : "error " + resultText(result).toStdString();
    setLoadError("The SDI card driver cannot serve cards: " + why);
    const std::lock_guard lock(loadErrorMutex_);
    driverError_ = reason != nullptr ? why : std::string();
    return false;
}

// The text is reassigned only when it changes, so a pointer from loadError stays valid across
// repeated identical checks.
void DeckLinkBridge::setLoadError(const std::string& text) {
    const std::lock_guard lock(loadErrorMutex_);
    hasLoadError_ = !text.empty();
    if (text.empty()) {
        driverError_.clear();
    }
    if (loadError_ != text) {
        loadError_ = text;
    }
}

std::string DeckLinkBridge::driverError() const {
    const std::lock_guard lock(loadErrorMutex_);
    return driverError_;
}

const char* DeckLinkBridge::loadError() const {
    const std::lock_guard lock(loadErrorMutex_);
    return hasLoadError_ ? loadError_.c_str() : nullptr;
}

SdiRef<ISdiDeviceIterator> DeckLinkBridge::createIterator() const {
    SdiRef<ISdiDeviceIterator> iterator;
    const DriverCall call("CreateDeviceIterator");
    // With no driver, or when the call fails, the result is a null iterator.
    if (driver_ && !sdiSucceeded(driver_->CreateDeviceIterator(iterator.receive()))) {
        iterator.reset();
    }
    return iterator;
}

// The next device of the walk, or null at its end or when the walk has gone on too long.
SdiRef<ISdiDevice> DeckLinkBridge::nextDevice(ISdiDeviceIterator* iterator, std::int32_t position) {
    // Positions count from 0, so this ends a walk after kMaxDevices devices.
    if (position >= kMaxDevices) {
        logError(QStringLiteral("device walk stopped after %1 devices").arg(kMaxDevices));
        return {};
    }
    SdiRef<ISdiDevice> device;
    const DriverCall call("ISdiDeviceIterator::Next");
    // Only an exact kSdiOk counts as a device; any other result, success codes included, ends the
    // walk.
    if (iterator->Next(device.receive()) != kSdiOk || !device) {
        return {};
    }
    return device;
}

// Every lookup walks from the start, so an index is a position in the driver's current order. For
// example, index 2 releases the devices at positions 0 and 1 and returns the one at 2. A negative
// index, or one past the end or the cap, gives null.
SdiRef<ISdiDevice> DeckLinkBridge::reachDevice(std::int32_t index) const {
    auto iterator = createIterator();
    if (!iterator || index < 0) {
        return {};
    }
    for (std::int32_t position = 0;; ++position) {
        SdiRef<ISdiDevice> device = nextDevice(iterator.get(), position);
        if (!device || position == index) {
            return device;
        }
    }
}

// The count never exceeds kMaxDevices and is 0 when no iterator can be created.
std::int32_t DeckLinkBridge::deviceCount() {
    auto iterator = createIterator();
    std::int32_t count = 0;
    while (iterator && nextDevice(iterator.get(), count)) {
        ++count;
    }
    return count;
}

bool DeckLinkBridge::deviceInfo(std::int32_t index, DLBridgeDeviceInfo* info) {
    if (info == nullptr) {
        return false;
    }
    // Zeroing first means unreadable names read as empty strings and unreadable attributes as 0.
    std::memset(info, 0, sizeof(*info));
    const auto device = reachDevice(index);
    if (!device) {
        return false;
    }
    info->index = index;
    const char* name = nullptr;
    if (sdiSucceeded(device->GetModelName(&name)) && name != nullptr) {
        copyName(name, info->modelName, sizeof(info->modelName));
    }
    // Reset so that a failed display-name call cannot leave the model name's pointer in place.
    name = nullptr;
    if (sdiSucceeded(device->GetDisplayName(&name)) && name != nullptr) {
        copyName(name, info->displayName, sizeof(info->displayName));
    }
    readAttributes(device.get(), info);
    return true;
}

SdiRef<ISdiVideoFrame> DeckLinkBridge::createDeviceFrame(ISdiOutput* output, std::int32_t width,
                                                         std::int32_t height) {
    SdiRef<ISdiVideoFrame> frame;
    // Rows are packed at four bytes a pixel; createOutput bounds the width so that width * 4 fits
    // an int32.
    const SdiResult result = output->CreateVideoFrame(width, height, width * 4, kSdiPixelFormatBGRA,
                                                      kSdiFrameFlagDefault, frame.receive());
    if (!sdiSucceeded(result) || !frame) {
        logError(
            QStringLiteral("createOutput: CreateVideoFrame failed (%1)").arg(resultText(result)));
        return {};
    }
    return frame;
}

// Enables output in the requested mode, reads the mode's size and allocates one BGRA frame of that
// size. A failure after enabling disables the output again before returning null. The returned
// handle belongs to the caller until destroyOutput.
DLBridgeOutput* DeckLinkBridge::createOutput(std::int32_t index, std::uint32_t displayMode) {
    const auto device = reachDevice(index);
    if (!device) {
        logError(QStringLiteral("createOutput: device %1 not found").arg(index));
        return nullptr;
    }
    const auto output = SdiRef<ISdiOutput>::query(device.get(), kSdiIidOutput);
    if (!output) {
        logError(QStringLiteral("createOutput: device %1 does not support output").arg(index));
        return nullptr;
    }
    const SdiResult enabled = [&] {
        const DriverCall call("EnableVideoOutput");
        return output->EnableVideoOutput(displayMode, kSdiOutputFlagDefault);
    }();
    if (!sdiSucceeded(enabled)) {
        logError(
            QStringLiteral("createOutput: EnableVideoOutput failed (%1)").arg(resultText(enabled)));
        return nullptr;
    }
    SdiRef<ISdiDisplayMode> mode;
    // Widths above INT32_MAX / 4 are refused, so width * 4 cannot overflow; 1920, for example,
    // gives 7680 row bytes.
    const std::int32_t maxWidth = std::numeric_limits<std::int32_t>::max() / 4;
    if (!sdiSucceeded(output->GetDisplayMode(displayMode, mode.receive())) || !mode ||
        mode->GetWidth() <= 0 || mode->GetWidth() > maxWidth || mode->GetHeight() <= 0) {
        logError(QStringLiteral("createOutput: GetDisplayMode failed"));
        output->DisableVideoOutput();
        return nullptr;
    }
    const std::int32_t width = mode->GetWidth();
    const std::int32_t height = mode->GetHeight();
    auto frame = createDeviceFrame(output.get(), width, height);
    if (!frame) {
        output->DisableVideoOutput();
        return nullptr;
    }
    auto* handle = new DLBridgeOutput;
    handle->output = output;
    handle->frame = frame;
    handle->width = width;
    handle->height = height;
    handle->rowBytes = width * 4;
    logNotice(QStringLiteral("createOutput: opened device %1, mode %2 (%3x%4)")
                  .arg(index)
                  .arg(hex32(displayMode))
                  .arg(width)
                  .arg(height));
    return handle;
}

bool DeckLinkBridge::outputSendFrame(DLBridgeOutput* output, const void* pixels, std::int32_t width,
                                     std::int32_t height, std::int32_t bytesPerRow) {
    // The stride must cover the bytes copied per row, and the product is taken in 64 bits. For
    // example, 1280 pixels sent to a 1920-wide output need bytesPerRow of at least 5120.
    if (output == nullptr || pixels == nullptr || width <= 0 || height <= 0 ||
        std::int64_t(bytesPerRow) < std::int64_t(std::min(width, output->width)) * 4) {
        return false;
    }
    const std::lock_guard lock(output->mutex);
    const auto buffer = SdiRef<ISdiVideoBuffer>::query(output->frame.get(), kSdiIidVideoBuffer);
    if (!buffer) {
        logError(QStringLiteral("outputSendFrame: failed to get video buffer (%1)")
                     .arg(resultText(kSdiNoInterface)));
        return false;
    }
    // If write access or the byte pointer cannot be had, nothing is copied but the frame is still
    // displayed with its previous contents.
    if (sdiSucceeded(buffer->StartAccess(kSdiBufferAccessWrite))) {
        void* destination = nullptr;
        if (sdiSucceeded(buffer->GetBytes(&destination)) && destination != nullptr) {
            copyPixels(*output, static_cast<std::uint8_t*>(destination), pixels, width, height,
                       bytesPerRow);
        }
        buffer->EndAccess(kSdiBufferAccessWrite);
    }
    const DriverCall call("DisplayVideoFrameSync");
    const SdiResult result = output->output->DisplayVideoFrameSync(output->frame.get());
    if (!sdiSucceeded(result)) {
        // Not logged: a card that stopped taking frames would log 30 lines a second.
        lastFailureOnThread = (result == kSdiDeviceGone ? QStringLiteral("the card is gone (%1)")
                                                        : QStringLiteral("the card refused the "
                                                                         "frame (%1)"))
                                  .arg(resultText(result));
        return false;
    }
    return true;
}

void DeckLinkBridge::destroyOutput(DLBridgeOutput* output) {
    if (output == nullptr) {
        return;
    }
    {
        const std::lock_guard lock(output->mutex);
        const DriverCall call("DisableVideoOutput");
        output->output->DisableVideoOutput();
        output->frame.reset();
        output->output.reset();
    }
    logNotice(QStringLiteral("destroyOutput: closed output session"));
    delete output;
}

DLBridgeInput* DeckLinkBridge::createInput(std::int32_t index, std::uint32_t displayMode,
                                           DLBridgeFrameCallback frameCallback,
                                           DLBridgeFormatChangedCallback formatChangedCallback,
                                           void* context) {
    // A frame callback is required, and the format-change callback and context may be null.
    if (frameCallback == nullptr) {
        logError(QStringLiteral("createInput: frameCallback is required"));
        return nullptr;
    }
    const auto device = reachDevice(index);
    if (!device) {
        logError(QStringLiteral("createInput: device %1 not found").arg(index));
        return nullptr;
    }
    const auto input = SdiRef<ISdiInput>::query(device.get(), kSdiIidInput);
    if (!input) {
        logError(QStringLiteral("createInput: device %1 does not support input").arg(index));
        return nullptr;
    }
    // Format detection is on for mode 0 and whenever a format-change callback is given. For
    // example, mode 0 without that callback still detects formats.
    const std::uint32_t mode = displayMode != 0 ? displayMode : kDefaultInputMode;
    const std::uint32_t flags = (displayMode == 0 || formatChangedCallback != nullptr)
                                    ? kSdiInputFlagEnableFormatDetection
                                    : kSdiInputFlagDefault;
    const DriverCall call("opening an input");
    SdiResult result = input->EnableVideoInput(mode, kSdiPixelFormatBGRA, flags);
    if (!sdiSucceeded(result)) {
        logError(
            QStringLiteral("createInput: EnableVideoInput failed (%1)").arg(resultText(result)));
        return nullptr;
    }
    // adopt takes the reference that new created, so the handle ends up holding the callback's
    // only reference from this side.
    auto callback = SdiRef<DLInputCallbackImpl>::adopt(
        new DLInputCallbackImpl(frameCallback, formatChangedCallback, context));
    result = input->SetCallback(callback.get());
    if (!sdiSucceeded(result)) {
        logError(QStringLiteral("createInput: SetCallback failed (%1)").arg(resultText(result)));
        input->DisableVideoInput();
        return nullptr;
    }
    // A failed start undoes the earlier steps in reverse: the callback is detached, then input is
    // disabled.
    result = input->StartStreams();
    if (!sdiSucceeded(result)) {
        logError(QStringLiteral("createInput: StartStreams failed (%1)").arg(resultText(result)));
        input->SetCallback(nullptr);
        input->DisableVideoInput();
        return nullptr;
    }
    auto* handle = new DLBridgeInput{input, callback};
    logNotice(
        QStringLiteral("createInput: opened input device %1, mode %2").arg(index).arg(hex32(mode)));
    return handle;
}

void DeckLinkBridge::destroyInput(DLBridgeInput* input) {
    if (input == nullptr) {
        return;
    }
    const DriverCall call("closing an input");
    // Streams stop before the callback is detached. Deleting the handle then drops its reference
    // to the callback.
    input->input->StopStreams();
    input->input->SetCallback(nullptr);
    input->input->DisableVideoInput();
    delete input;
    logNotice(QStringLiteral("destroyInput: closed input session"));
}

}  // namespace tavorin
