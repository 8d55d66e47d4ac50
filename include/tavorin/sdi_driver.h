#pragma once

// Tavorin's SDI card-driver interface.
//
// Tavorin drives SDI capture and playout cards through a driver: a shared library, loaded at
// run time from the path in TAVORIN_DECKLINK_DRIVER, that exports one C function,
// `TavorinSdiDriverCreate`, and serves the small reference-counted interfaces below. A driver
// for real cards is written against the card maker's own SDK and maps these roles onto it;
// Tavorin ships a simulated driver with virtual cards (libtavorin_decklink_sim.so).
//
// Conventions (the same as any COM-style interface):
// - Every object starts with one reference owned by whoever received it; AddRef and Release
//   count atomically and the object frees itself at zero. An out-parameter that receives an
//   object receives a reference the caller must Release.
// - Methods return an SdiResult: negative is a failure, 0 (kSdiOk) or 1 (kSdiFalse) success.
// - Texts are NUL-terminated UTF-8, owned by the object that returned them and valid while the
//   caller holds a reference to it.
// - Every method may be called from any thread. Callbacks arrive on the driver's own threads.
// - Display modes and pixel formats are four-character codes, first character in the most
//   significant byte ("Hp30" is 0x48703330).
//
// This header is C++ (the interfaces are abstract classes laid out as the platform's C++ ABI
// lays out single-inheritance virtual tables). Driver and application must agree on
// kSdiDriverAbiVersion.

#include <cstdint>

namespace tavorin::sdi {

using SdiResult = std::int32_t;

inline constexpr SdiResult kSdiOk = 0;
inline constexpr SdiResult kSdiFalse = 1;  // success with nothing more to give (end of a walk)
inline constexpr SdiResult kSdiNotImplemented = std::int32_t(0x80004001);
inline constexpr SdiResult kSdiNoInterface = std::int32_t(0x80004002);
inline constexpr SdiResult kSdiPointer = std::int32_t(0x80004003);
inline constexpr SdiResult kSdiFail = std::int32_t(0x80004005);
inline constexpr SdiResult kSdiOutOfMemory = std::int32_t(0x8007000E);
inline constexpr SdiResult kSdiInvalidArgument = std::int32_t(0x80070057);
inline constexpr SdiResult kSdiBusy = std::int32_t(0x800700AA);          // used by another client
inline constexpr SdiResult kSdiNotSupported = std::int32_t(0x80070032);  // mode or format refused
inline constexpr SdiResult kSdiDeviceGone = std::int32_t(0x8007048F);    // card was removed

constexpr bool sdiSucceeded(SdiResult result) {
    return result >= 0;
}

constexpr std::uint32_t sdiFourCC(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
           std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

using SdiInterfaceId = std::uint32_t;

inline constexpr SdiInterfaceId kSdiIidUnknown = sdiFourCC("Iunk");
inline constexpr SdiInterfaceId kSdiIidDriver = sdiFourCC("Idrv");
inline constexpr SdiInterfaceId kSdiIidDeviceIterator = sdiFourCC("Iitr");
inline constexpr SdiInterfaceId kSdiIidDevice = sdiFourCC("Idev");
inline constexpr SdiInterfaceId kSdiIidProfileAttributes = sdiFourCC("Iatt");
inline constexpr SdiInterfaceId kSdiIidDisplayMode = sdiFourCC("Imod");
inline constexpr SdiInterfaceId kSdiIidVideoFrame = sdiFourCC("Ifrm");
inline constexpr SdiInterfaceId kSdiIidVideoBuffer = sdiFourCC("Ibuf");
inline constexpr SdiInterfaceId kSdiIidOutput = sdiFourCC("Iout");
inline constexpr SdiInterfaceId kSdiIidOutputCallback = sdiFourCC("Iocb");
inline constexpr SdiInterfaceId kSdiIidInput = sdiFourCC("Iinp");
inline constexpr SdiInterfaceId kSdiIidInputCallback = sdiFourCC("Iicb");

// The only pixel format Tavorin uses: 8-bit B, G, R, A in memory, premultiplied, top row first.
inline constexpr std::uint32_t kSdiPixelFormatBGRA = sdiFourCC("BGRA");

// Integer profile attributes (ISdiProfileAttributes::GetInt).
inline constexpr std::uint32_t kSdiAttributePersistentId = sdiFourCC("peid");
inline constexpr std::uint32_t kSdiAttributeVideoIOSupport = sdiFourCC("vios");
inline constexpr std::uint32_t kSdiAttributeVideoInputConnections = sdiFourCC("vicn");
inline constexpr std::uint32_t kSdiAttributeVideoOutputConnections = sdiFourCC("vocn");

// Bits of kSdiAttributeVideoIOSupport.
inline constexpr std::int64_t kSdiVideoIOCapture = 1 << 0;
inline constexpr std::int64_t kSdiVideoIOPlayback = 1 << 1;

// Bits of the connection attributes.
inline constexpr std::int64_t kSdiConnectionSdi = 1 << 0;
inline constexpr std::int64_t kSdiConnectionHdmi = 1 << 1;
inline constexpr std::int64_t kSdiConnectionOpticalSdi = 1 << 2;

// ISdiVideoFrame::GetFlags.
inline constexpr std::uint32_t kSdiFrameHasNoInputSource = 1u << 31;

// ISdiVideoBuffer access.
inline constexpr std::uint32_t kSdiBufferAccessRead = 1 << 0;
inline constexpr std::uint32_t kSdiBufferAccessWrite = 1 << 1;

// ISdiInput::EnableVideoInput flags.
inline constexpr std::uint32_t kSdiInputFlagDefault = 0;
inline constexpr std::uint32_t kSdiInputFlagEnableFormatDetection = 1 << 0;

// ISdiOutput::EnableVideoOutput and CreateVideoFrame flags.
inline constexpr std::uint32_t kSdiOutputFlagDefault = 0;
inline constexpr std::uint32_t kSdiFrameFlagDefault = 0;

// ISdiInputCallback::VideoInputFormatChanged events and detected-signal flags.
inline constexpr std::uint32_t kSdiFormatChangedDisplayMode = 1 << 0;
inline constexpr std::uint32_t kSdiDetectedSignalRGB = 1 << 0;

// ISdiOutputCallback::ScheduledFrameCompleted results.
enum class SdiFrameCompletion : std::uint32_t { completed, displayedLate, dropped, flushed };

class ISdiUnknown {
public:
    // Fills `object` with the interface `id` (one more reference) or null with kSdiNoInterface.
    virtual SdiResult QueryInterface(SdiInterfaceId id, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~ISdiUnknown() = default;
};

class ISdiDisplayMode : public ISdiUnknown {
public:
    virtual std::uint32_t GetCode() = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual std::int32_t GetHeight() = 0;
    // Frames per second = timeScale / frameDuration (30000 / 1001 for 29.97).
    virtual SdiResult GetFrameRate(std::int64_t* frameDuration, std::int64_t* timeScale) = 0;
    virtual SdiResult GetName(const char** name) = 0;

protected:
    ~ISdiDisplayMode() = default;
};

// A picture's shape. Its pixels are reached through ISdiVideoBuffer (QueryInterface).
class ISdiVideoFrame : public ISdiUnknown {
public:
    virtual std::int32_t GetWidth() = 0;
    virtual std::int32_t GetHeight() = 0;
    virtual std::int32_t GetRowBytes() = 0;
    virtual std::uint32_t GetPixelFormat() = 0;
    virtual std::uint32_t GetFlags() = 0;

protected:
    ~ISdiVideoFrame() = default;
};

// The pixels of a frame. GetBytes is valid between StartAccess and the matching EndAccess;
// a frame delivered to an input callback is readable only until the callback returns.
class ISdiVideoBuffer : public ISdiUnknown {
public:
    virtual SdiResult StartAccess(std::uint32_t accessFlags) = 0;
    virtual SdiResult GetBytes(void** bytes) = 0;
    virtual SdiResult EndAccess(std::uint32_t accessFlags) = 0;

protected:
    ~ISdiVideoBuffer() = default;
};

class ISdiOutputCallback : public ISdiUnknown {
public:
    virtual SdiResult ScheduledFrameCompleted(ISdiVideoFrame* frame, SdiFrameCompletion result) = 0;
    virtual SdiResult ScheduledPlaybackHasStopped() = 0;

protected:
    ~ISdiOutputCallback() = default;
};

// Playout. The card's output clock runs at the enabled mode's rate while video output is
// enabled. DisplayVideoFrameSync copies a frame to the card and returns once the card has it.
// Scheduled playback shows each scheduled frame at its display time on the output clock and
// reports it to the completion callback (completed, displayed late, dropped when its time had
// passed, flushed when playback stopped first).
class ISdiOutput : public ISdiUnknown {
public:
    virtual SdiResult EnableVideoOutput(std::uint32_t displayMode, std::uint32_t flags) = 0;
    virtual SdiResult DisableVideoOutput() = 0;
    virtual SdiResult GetDisplayMode(std::uint32_t displayMode, ISdiDisplayMode** mode) = 0;
    virtual SdiResult CreateVideoFrame(std::int32_t width, std::int32_t height,
                                       std::int32_t rowBytes, std::uint32_t pixelFormat,
                                       std::uint32_t flags, ISdiVideoFrame** frame) = 0;
    virtual SdiResult DisplayVideoFrameSync(ISdiVideoFrame* frame) = 0;
    virtual SdiResult SetScheduledFrameCompletionCallback(ISdiOutputCallback* callback) = 0;
    virtual SdiResult ScheduleVideoFrame(ISdiVideoFrame* frame, std::int64_t displayTime,
                                         std::int64_t displayDuration, std::int64_t timeScale) = 0;
    virtual SdiResult StartScheduledPlayback(std::int64_t startTime, std::int64_t timeScale,
                                             double speed) = 0;
    virtual SdiResult StopScheduledPlayback() = 0;
    virtual SdiResult GetBufferedVideoFrameCount(std::uint32_t* count) = 0;

protected:
    ~ISdiOutput() = default;
};

class ISdiInputCallback : public ISdiUnknown {
public:
    // The signal changed (only with kSdiInputFlagEnableFormatDetection). The input keeps
    // delivering in the mode it was enabled with until it is enabled again.
    virtual SdiResult VideoInputFormatChanged(std::uint32_t events, ISdiDisplayMode* newMode,
                                              std::uint32_t detectedSignalFlags) = 0;
    // One frame per period of the enabled mode; `audioPacket` is unused and null.
    virtual SdiResult VideoInputFrameArrived(ISdiVideoFrame* frame, void* audioPacket) = 0;

protected:
    ~ISdiInputCallback() = default;
};

// Capture. StopStreams returns after the last callback has returned; from then on no
// callback runs. StopStreams, DisableVideoInput and SetCallback must not be called from inside
// a callback (they fail with kSdiBusy there).
class ISdiInput : public ISdiUnknown {
public:
    virtual SdiResult EnableVideoInput(std::uint32_t displayMode, std::uint32_t pixelFormat,
                                       std::uint32_t flags) = 0;
    virtual SdiResult DisableVideoInput() = 0;
    virtual SdiResult SetCallback(ISdiInputCallback* callback) = 0;
    virtual SdiResult StartStreams() = 0;
    virtual SdiResult StopStreams() = 0;

protected:
    ~ISdiInput() = default;
};

// Integer facts about a card, queried from its ISdiDevice.
class ISdiProfileAttributes : public ISdiUnknown {
public:
    virtual SdiResult GetInt(std::uint32_t attribute, std::int64_t* value) = 0;

protected:
    ~ISdiProfileAttributes() = default;
};

// One card. Its output, input and profile attributes are reached through QueryInterface;
// a card without playout answers kSdiNoInterface for kSdiIidOutput, and likewise for input.
class ISdiDevice : public ISdiUnknown {
public:
    virtual SdiResult GetModelName(const char** name) = 0;
    virtual SdiResult GetDisplayName(const char** name) = 0;

protected:
    ~ISdiDevice() = default;
};

// Walks the cards present now, always in the same order.
class ISdiDeviceIterator : public ISdiUnknown {
public:
    // kSdiOk with the next card, kSdiFalse (and null) after the last one.
    virtual SdiResult Next(ISdiDevice** device) = 0;

protected:
    ~ISdiDeviceIterator() = default;
};

// The driver as a whole. CreateDeviceIterator fails when the driver cannot serve cards (its
// software is missing or misconfigured); GetErrorText then tells why.
class ISdiDriver : public ISdiUnknown {
public:
    virtual SdiResult CreateDeviceIterator(ISdiDeviceIterator** iterator) = 0;
    // The reason the driver cannot serve, or null when it can.
    virtual SdiResult GetErrorText(const char** text) = 0;

protected:
    ~ISdiDriver() = default;
};

inline constexpr std::uint32_t kSdiDriverAbiVersion = 1;
inline constexpr char kSdiDriverEntryPoint[] = "TavorinSdiDriverCreate";

// The driver library's one export: fills `driver` (a new reference) when `abiVersion` is one it
// serves, else returns kSdiNotSupported. A driver that loads but cannot serve still returns a
// driver object, whose GetErrorText explains.
using SdiDriverCreateFn = SdiResult (*)(std::uint32_t abiVersion, ISdiDriver** driver);

// Holds one reference to an interface and releases it when it goes.
template <typename Interface>
class SdiRef {
public:
    SdiRef() = default;
    // Takes over a reference the caller already owns.
    static SdiRef adopt(Interface* object) {
        SdiRef ref;
        ref.object_ = object;
        return ref;
    }
    // Adds a reference of its own.
    static SdiRef share(Interface* object) {
        if (object != nullptr) {
            object->AddRef();
        }
        return adopt(object);
    }
    // Asks `from` for `id`; empty when it has no such interface.
    template <typename From>
    static SdiRef query(From* from, SdiInterfaceId id) {
        void* object = nullptr;
        if (from == nullptr || !sdiSucceeded(from->QueryInterface(id, &object))) {
            return {};
        }
        return adopt(static_cast<Interface*>(object));
    }

    SdiRef(const SdiRef& other) : object_(other.object_) {
        if (object_ != nullptr) {
            object_->AddRef();
        }
    }
    SdiRef(SdiRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    SdiRef& operator=(SdiRef other) noexcept {
        Interface* previous = object_;
        object_ = other.object_;
        other.object_ = previous;
        return *this;
    }
    ~SdiRef() { reset(); }

    void reset() {
        if (object_ != nullptr) {
            object_->Release();
            object_ = nullptr;
        }
    }
    // For out-parameters: releases what it holds and hands out the slot.
    Interface** receive() {
        reset();
        return &object_;
    }
    Interface* get() const { return object_; }
    Interface* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    Interface* object_ = nullptr;
};

}  // namespace tavorin::sdi

extern "C" {
// Exported by every driver library under kSdiDriverEntryPoint.
tavorin::sdi::SdiResult TavorinSdiDriverCreate(std::uint32_t abiVersion,
                                               tavorin::sdi::ISdiDriver** driver);
}
