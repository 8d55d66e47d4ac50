// A stand-in for the NDI runtime: it exports the runtime's functions with the same records,
// keeps what it was sent for the NDIStandin_ functions to report, and lists the sources a test
// configured. Clocked senders are paced to the frame rate, as the real runtime paces them.
//
// Across processes: when NDI_STANDIN_SHARED_DIR names a folder, every sender also publishes its
// newest frame there (a file per sender, replaced whole by a rename, removed when the sender is
// destroyed), finders list the senders of every process as "STANDIN (name)", and receivers get
// frames from a sender of another process when none of their own has that name. Several
// programs on one machine (a planner, display nodes, a test) then see each other's streams.

#include "io/ndi/ndi_types.h"
#include "support/ndi_standin/ndi_standin_api.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using tavorin::NDIFindCreateRecord;
using tavorin::NDIFindInstance;
using tavorin::NDIRecvCreateV3Record;
using tavorin::NDIRecvInstance;
using tavorin::NDISendCreateRecord;
using tavorin::NDISendInstance;
using tavorin::NDISourceRecord;
using tavorin::NDIVideoFrameV2;

namespace {

using Clock = std::chrono::steady_clock;

struct ReceivedFrame {
    NDIStandinFrameInfo info{};
    std::vector<std::uint8_t> pixels;
};

struct SenderRecord {
    std::string name;
    std::optional<std::string> groups;
    bool clockVideo = false;
    bool clockAudio = false;
    bool isAlive = true;
    std::int64_t frameCount = 0;
    std::optional<ReceivedFrame> lastFrame;
};

// What a sender handle points to; the record outlives it so that tests can still read it.
struct Sender {
    std::shared_ptr<SenderRecord> record;
    Clock::time_point nextSlot = Clock::time_point::min();
    // The bytes of the frame before the last, reused for the next copy: a copy of a large frame
    // into fresh memory would cost the sending thread page faults a real runtime does not have.
    std::vector<std::uint8_t> spareBytes;
    // The file this sender publishes its frames to in the shared folder; empty when not shared.
    std::string sharedPath;
    std::int32_t sharedSerial = 0;
    std::int64_t createdNs = 0;
    // What NDIlib_send_get_source_name hands out: "STANDIN (name)", the name finders list.
    std::string fullName;
    NDISourceRecord source{nullptr, nullptr};
};

struct Source {
    std::optional<std::string> name;
    std::string address;
};

// The array a finder hands out stays valid until its next query or its destruction.
struct Finder {
    std::vector<Source> sources;
    std::vector<NDISourceRecord> records;
};

// A receiver gets the frames of the newest live sender whose name is the one in parentheses
// at the end of the NDI name it connects to ("HOST (Wall A)" gets sender "Wall A"), or the
// whole NDI name when it has none.
struct Receiver {
    std::string senderName;
    std::int64_t deliveredCount = 0;
    std::string sharedPath;  // the shared sender it last took frames from
};

// A program run by a test keeps no copy of the pixels it sends when NDI_STANDIN_KEEP_PIXELS is
// 0, so that measurements count only the sender's own work.
bool keepsPixelsByDefault() {
    const char* setting = std::getenv("NDI_STANDIN_KEEP_PIXELS");
    return setting == nullptr || std::string(setting) != "0";
}

// A program run by a test stands still in a sender's call once the sender has sent
// NDI_STANDIN_HANG_AFTER_FRAMES frames, as a runtime stuck in its network code would; after ten
// minutes it goes on, so that nothing is left hanging for ever.
std::optional<std::int64_t> framesBeforeHang() {
    const char* setting = std::getenv("NDI_STANDIN_HANG_AFTER_FRAMES");
    if (setting == nullptr) {
        return std::nullopt;
    }
    return std::strtoll(setting, nullptr, 10);
}

struct Runtime {
    std::mutex mutex;
    std::condition_variable frameSent;
    std::vector<std::shared_ptr<SenderRecord>> senders;
    std::vector<Source> sources;
    std::int32_t connections = 0;
    bool keepsPixels = keepsPixelsByDefault();
    NDIStandinFinderCounts finders{};
    NDIStandinRuntimeCounts counts{};
    // The pixels of every frame handed out and not yet freed, with the receiver that handed it
    // out (null once that receiver is destroyed). Kept across resets: the frames are still out.
    std::map<const std::uint8_t*, const Receiver*> framesOut;
    // The bytes of frames freed, each kept for the next frame of its size as a real runtime
    // keeps its buffers: fresh memory for every large frame would cost page faults it has not.
    std::vector<std::uint8_t*> spareFrames;
    std::int32_t receiversAlive = 0;
    std::int32_t misuses = 0;

    ~Runtime() {
        for (std::uint8_t* bytes : spareFrames) {
            std::free(bytes);
        }
    }
};

Runtime& runtime() {
    static Runtime instance;
    return instance;
}

std::unique_lock<std::mutex> lockRuntime() {
    return std::unique_lock(runtime().mutex);
}

std::optional<std::string> optionalText(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

char* copyText(const std::optional<std::string>& text) {
    if (!text) {
        return nullptr;
    }
    char* copy = static_cast<char*>(std::malloc(text->size() + 1));
    std::memcpy(copy, text->c_str(), text->size() + 1);
    return copy;
}

// Call with the runtime locked.
SenderRecord* senderAt(std::int32_t index) {
    auto& senders = runtime().senders;
    return index >= 0 && std::size_t(index) < senders.size() ? senders[std::size_t(index)].get()
                                                             : nullptr;
}

// Reserves the time at which the frame goes out: at once for unclocked senders, otherwise one
// frame interval after the previous frame, or now when the caller has fallen behind.
// Call with the runtime locked.
Clock::time_point claimSlot(Sender& sender, const NDIVideoFrameV2& frame) {
    const Clock::time_point now = Clock::now();
    if (!sender.record->clockVideo || frame.frameRateN <= 0 || frame.frameRateD <= 0) {
        return now;
    }
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(frame.frameRateD) / frame.frameRateN));
    const Clock::time_point slot = std::max(sender.nextSlot, now);
    sender.nextSlot = slot + interval;
    return slot;
}

void hangWhenDue(const Sender& sender) {
    static const std::optional<std::int64_t> limit = framesBeforeHang();
    bool hangs = false;
    {
        const auto lock = lockRuntime();
        hangs = limit && sender.record->frameCount >= *limit;
    }
    if (hangs) {
        std::this_thread::sleep_for(std::chrono::minutes(10));
    }
}

ReceivedFrame snapshot(const NDIVideoFrameV2& frame, bool keepsPixels,
                       std::vector<std::uint8_t> bytes) {
    ReceivedFrame received;
    received.pixels = std::move(bytes);
    received.pixels.clear();
    const bool hasPixels = frame.data != nullptr && frame.lineStrideInBytes > 0 && frame.yres > 0;
    received.info = {
        .width = frame.xres,
        .height = frame.yres,
        .fourCC = frame.fourCC,
        .frameRateN = frame.frameRateN,
        .frameRateD = frame.frameRateD,
        .pictureAspectRatio = frame.pictureAspectRatio,
        .frameFormatType = frame.frameFormatType,
        .lineStrideInBytes = frame.lineStrideInBytes,
        .timecode = frame.timecode,
        .timestamp = frame.timestamp,
        .hasMetadata = frame.metadata != nullptr,
        .pixelBytes =
            hasPixels ? std::size_t(frame.lineStrideInBytes) * std::size_t(frame.yres) : 0,
    };
    if (hasPixels && keepsPixels) {
        received.pixels.assign(frame.data, frame.data + received.info.pixelBytes);
    }
    return received;
}

// A program run by a test lists the sources named in the file NDI_STANDIN_SOURCES_FILE, one
// name a line, read at each query; otherwise those a test set through NDIStandin_setSources.
std::vector<Source> configuredSources() {
    const char* path = std::getenv("NDI_STANDIN_SOURCES_FILE");
    if (path == nullptr || *path == '\0') {
        return runtime().sources;
    }
    std::vector<Source> sources;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty()) {
            sources.push_back({line, "127.0.0.1:5961"});
        }
    }
    return sources;
}

// --- Frames shared between processes -------------------------------------------------------

constexpr char kSharedMagic[8] = {'N', 'D', 'I', 'S', 'T', 'F', '1', '\0'};
constexpr std::string_view kSharedSuffix = ".ndiframe";

// The head of a shared frame file; the pixels follow it.
struct SharedFrameHeader {
    char magic[8];
    std::int32_t pid;
    std::int32_t serial;
    std::int64_t createdNs;
    std::int64_t frameCount;
    NDIStandinFrameInfo info;
    char name[256];
};

std::string sharedDir() {
    const char* dir = std::getenv("NDI_STANDIN_SHARED_DIR");
    return dir != nullptr ? std::string(dir) : std::string();
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= std::size_t(got);
    }
    return true;
}

// Replaces the sender's shared file with one holding this frame (or no pixels): readers that
// opened the old file keep reading the old frame whole.
void publishShared(const std::string& path, const SharedFrameHeader& header,
                   const std::uint8_t* pixels) {
    const std::string temporary = path + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const bool written = writeAll(fd, &header, sizeof header) &&
                         (pixels == nullptr || writeAll(fd, pixels, header.info.pixelBytes));
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

SharedFrameHeader sharedHeader(const Sender& sender) {
    SharedFrameHeader header{};
    std::memcpy(header.magic, kSharedMagic, sizeof kSharedMagic);
    header.pid = std::int32_t(::getpid());
    header.serial = sender.sharedSerial;
    header.createdNs = sender.createdNs;
    const std::string& name = sender.record->name;
    std::memcpy(header.name, name.data(), std::min(name.size(), sizeof header.name - 1));
    return header;
}

struct SharedSender {
    std::string path;
    SharedFrameHeader header{};
    std::vector<std::uint8_t> pixels;  // read only when asked for
};

// Reads one shared file: its head, and its pixels when `withPixels`. Files of processes that
// are gone are left out (and removed: their process could not).
std::optional<SharedSender> readShared(const std::filesystem::path& path, bool withPixels) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    SharedSender shared{path.string(), {}, {}};
    bool ok = readAll(fd, &shared.header, sizeof shared.header) &&
              std::memcmp(shared.header.magic, kSharedMagic, sizeof kSharedMagic) == 0;
    if (ok && withPixels) {
        shared.pixels.resize(shared.header.info.pixelBytes);
        ok = readAll(fd, shared.pixels.data(), shared.pixels.size());
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    shared.header.name[sizeof shared.header.name - 1] = '\0';
    if (::kill(shared.header.pid, 0) != 0 && errno == ESRCH) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return shared;
}

// The senders of every process that publish to the shared folder, oldest first.
std::vector<SharedSender> sharedSenders() {
    std::vector<SharedSender> senders;
    const std::string dir = sharedDir();
    std::error_code error;
    if (dir.empty()) {
        return senders;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path().extension() == kSharedSuffix) {
            if (std::optional<SharedSender> shared = readShared(entry.path(), false)) {
                senders.push_back(std::move(*shared));
            }
        }
    }
    std::ranges::sort(senders, {}, [](const SharedSender& s) { return s.header.createdNs; });
    return senders;
}

// The newest sender of that name in the shared folder, with its newest frame.
// The newest sender of that name, its head only.
std::optional<SharedSender> newestSharedNamed(const std::string& name) {
    std::vector<SharedSender> senders = sharedSenders();
    for (auto sender = senders.rbegin(); sender != senders.rend(); ++sender) {
        if (name == sender->header.name) {
            return std::move(*sender);
        }
    }
    return std::nullopt;
}

// Publishes a frame the sender has just sent; its count is the one it is about to have.
// Call without the runtime locked.
void publishSharedFrame(const Sender& sender, const NDIVideoFrameV2& frame,
                        const NDIStandinFrameInfo& info) {
    SharedFrameHeader header = sharedHeader(sender);
    {
        const auto lock = lockRuntime();
        header.frameCount = sender.record->frameCount + 1;
    }
    header.info = info;
    publishShared(sender.sharedPath, header, info.pixelBytes > 0 ? frame.data : nullptr);
}

std::string senderNameIn(const std::string& ndiName) {
    const std::size_t open = ndiName.rfind('(');
    if (open == std::string::npos || ndiName.empty() || ndiName.back() != ')') {
        return ndiName;
    }
    return ndiName.substr(open + 1, ndiName.size() - open - 2);
}

// Call with the runtime locked.
SenderRecord* liveSenderNamed(const std::string& name) {
    auto& senders = runtime().senders;
    for (auto sender = senders.rbegin(); sender != senders.rend(); ++sender) {
        if ((*sender)->isAlive && (*sender)->name == name) {
            return sender->get();
        }
    }
    return nullptr;
}

// A program run by a test writes the last frame of each sender, when the sender is destroyed,
// to NDI_STANDIN_LAST_FRAMES_DIR/<sender name>.frame: a line "width height stride", then the
// pixels as sent. Call with the runtime locked.
void writeLastFrame(const SenderRecord& record) {
    const char* folder = std::getenv("NDI_STANDIN_LAST_FRAMES_DIR");
    if (folder == nullptr || *folder == '\0' || !record.lastFrame ||
        record.lastFrame->pixels.empty()) {
        return;
    }
    const ReceivedFrame& frame = *record.lastFrame;
    std::ofstream file(std::string(folder) + "/" + record.name + ".frame", std::ios::binary);
    file << frame.info.width << ' ' << frame.info.height << ' ' << frame.info.lineStrideInBytes
         << '\n';
    file.write(reinterpret_cast<const char*>(frame.pixels.data()),
               std::streamsize(frame.pixels.size()));
}

void refreshSources(Finder& finder) {
    finder.sources = configuredSources();
    for (const SharedSender& shared : sharedSenders()) {
        finder.sources.push_back({"STANDIN (" + std::string(shared.header.name) + ")",
                                  "127.0.0.1:" + std::to_string(shared.header.pid)});
    }
    finder.records.clear();
    for (const Source& source : finder.sources) {
        finder.records.push_back(
            {source.name ? source.name->c_str() : nullptr, source.address.c_str()});
    }
}

}  // namespace

extern "C" {

bool NDIlib_initialize() {
    const auto lock = lockRuntime();
    ++runtime().counts.initializeCalls;
    return !NDI_STANDIN_INITIALIZE_FAILS;
}

void NDIlib_destroy() {
    const auto lock = lockRuntime();
    ++runtime().counts.destroyCalls;
}

NDISendInstance* NDIlib_send_create(const NDISendCreateRecord* settings) {
    if (settings == nullptr) {
        return nullptr;
    }
    auto record = std::make_shared<SenderRecord>();
    record->name = settings->name != nullptr ? settings->name : "";
    record->groups = optionalText(settings->groups);
    record->clockVideo = settings->clockVideo;
    record->clockAudio = settings->clockAudio;
    auto* sender = new Sender{record};
    sender->fullName = "STANDIN (" + record->name + ")";
    sender->source = {sender->fullName.c_str(), "127.0.0.1:5961"};
    const std::string dir = sharedDir();
    if (!dir.empty()) {
        static std::atomic<std::int32_t> serials{0};
        sender->sharedSerial = ++serials;
        sender->createdNs = nowNs();
        sender->sharedPath = dir + "/" + std::to_string(::getpid()) + "." +
                             std::to_string(sender->sharedSerial) + std::string(kSharedSuffix);
        publishShared(sender->sharedPath, sharedHeader(*sender), nullptr);
    }
    const auto lock = lockRuntime();
    runtime().senders.push_back(record);
    return reinterpret_cast<NDISendInstance*>(sender);
}

void NDIlib_send_destroy(NDISendInstance* instance) {
    const std::unique_ptr<Sender> sender(reinterpret_cast<Sender*>(instance));
    if (!sender->sharedPath.empty()) {
        ::unlink(sender->sharedPath.c_str());
    }
    const auto lock = lockRuntime();
    sender->record->isAlive = false;
    writeLastFrame(*sender->record);
}

// The variant without video sending builds the function but does not export it.
#if NDI_STANDIN_WITHOUT_SEND_VIDEO
__attribute__((visibility("hidden")))
#endif
void NDIlib_send_send_video_v2(NDISendInstance* instance, const NDIVideoFrameV2* frame) {
    Sender& sender = *reinterpret_cast<Sender*>(instance);
    hangWhenDue(sender);
    Clock::time_point slot;
    bool keepsPixels = true;
    {
        const auto lock = lockRuntime();
        slot = claimSlot(sender, *frame);
        keepsPixels = runtime().keepsPixels;
    }
    std::this_thread::sleep_until(slot);
    std::optional<ReceivedFrame> received =
        snapshot(*frame, keepsPixels, std::move(sender.spareBytes));
    if (!sender.sharedPath.empty()) {
        publishSharedFrame(sender, *frame, received->info);
    }
    const auto lock = lockRuntime();
    ++sender.record->frameCount;
    sender.record->lastFrame.swap(received);
    if (received) {
        sender.spareBytes = std::move(received->pixels);
    }
    runtime().frameSent.notify_all();
}

const char* NDIlib_version() {
    return "NDI SDK LINUX stand-in 6.0.0";
}

const NDISourceRecord* NDIlib_send_get_source_name(NDISendInstance* instance) {
    return instance != nullptr ? &reinterpret_cast<Sender*>(instance)->source : nullptr;
}

std::int32_t NDIlib_send_get_no_connections(NDISendInstance*, std::uint32_t) {
    const auto lock = lockRuntime();
    return runtime().connections;
}

NDIFindInstance* NDIlib_find_create_v2(const NDIFindCreateRecord* settings) {
    const auto lock = lockRuntime();
    NDIStandinFinderCounts& finders = runtime().finders;
    ++finders.created;
    ++finders.alive;
    finders.lastShowLocalSources = settings == nullptr || settings->showLocalSources;
    finders.lastHadGroups = settings != nullptr && settings->groups != nullptr;
    finders.lastHadExtraIps = settings != nullptr && settings->extraIps != nullptr;
    return reinterpret_cast<NDIFindInstance*>(new Finder);
}

void NDIlib_find_destroy(NDIFindInstance* instance) {
    delete reinterpret_cast<Finder*>(instance);
    const auto lock = lockRuntime();
    --runtime().finders.alive;
}

const NDISourceRecord* NDIlib_find_get_current_sources(NDIFindInstance* instance,
                                                       std::uint32_t* count) {
    Finder& finder = *reinterpret_cast<Finder*>(instance);
    const auto lock = lockRuntime();
    refreshSources(finder);
    if (count != nullptr) {
        *count = std::uint32_t(finder.records.size());
    }
    return finder.records.empty() ? nullptr : finder.records.data();
}

// The variant without receiving builds the function but does not export it.
#if NDI_STANDIN_WITHOUT_RECEIVE
__attribute__((visibility("hidden")))
#endif
NDIRecvInstance* NDIlib_recv_create_v3(const NDIRecvCreateV3Record* settings) {
    if (settings == nullptr || settings->source.name == nullptr) {
        return nullptr;
    }
    auto* receiver = new Receiver{senderNameIn(settings->source.name)};
    const auto lock = lockRuntime();
    ++runtime().receiversAlive;
    return reinterpret_cast<NDIRecvInstance*>(receiver);
}

// Destroying a receiver whose frames are still out is a misuse; so is freeing them afterwards.
void NDIlib_recv_destroy(NDIRecvInstance* instance) {
    const Receiver* receiver = reinterpret_cast<Receiver*>(instance);
    {
        const auto lock = lockRuntime();
        Runtime& state = runtime();
        --state.receiversAlive;
        for (auto& [pixels, owner] : state.framesOut) {
            if (owner == receiver) {
                owner = nullptr;
                ++state.misuses;
            }
        }
    }
    delete receiver;
}

// The largest frame read from a shared file: 8K BGRA, with room to spare.
constexpr std::size_t kMaxSharedPixelBytes = std::size_t(1) << 30;

// Frame bytes handed out begin this far into their block, whose first bytes hold its size.
constexpr std::size_t kFrameHead = 64;

// Bytes for a frame of `size` bytes: a spare block of that size, or a new one. Call with the
// runtime locked.
std::uint8_t* takeFrameBytes(std::size_t size) {
    std::vector<std::uint8_t*>& spares = runtime().spareFrames;
    for (auto spare = spares.begin(); spare != spares.end(); ++spare) {
        std::size_t spareSize = 0;
        std::memcpy(&spareSize, *spare, sizeof spareSize);
        if (spareSize == size) {
            std::uint8_t* block = *spare;
            spares.erase(spare);
            return block + kFrameHead;
        }
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(kFrameHead + size));
    std::memcpy(block, &size, sizeof size);
    return block + kFrameHead;
}

// Keeps the bytes of a frame freed for the next frame of their size, a few at most. Call with
// the runtime locked.
void giveBackFrameBytes(std::uint8_t* pixels) {
    constexpr std::size_t kMaxSpares = 8;
    std::vector<std::uint8_t*>& spares = runtime().spareFrames;
    if (spares.size() >= kMaxSpares) {
        std::free(spares.front());
        spares.erase(spares.begin());
    }
    spares.push_back(pixels - kFrameHead);
}

// Hands out a frame whose bytes came from takeFrameBytes, which NDIlib_recv_free_video_v2
// frees. Call with the runtime locked.
std::int32_t handOutBytes(const Receiver& receiver, const NDIStandinFrameInfo& info,
                          std::uint8_t* pixels, NDIVideoFrameV2* video) {
    runtime().framesOut.emplace(pixels, &receiver);
    *video = {};
    video->xres = info.width;
    video->yres = info.height;
    video->fourCC = info.fourCC;
    video->frameRateN = info.frameRateN;
    video->frameRateD = info.frameRateD;
    video->frameFormatType = info.frameFormatType;
    video->timestamp = info.timestamp;
    video->data = pixels;
    video->lineStrideInBytes = info.lineStrideInBytes;
    return tavorin::kNDIFrameTypeVideo;
}

// Hands out a copy of the frame that NDIlib_recv_free_video_v2 frees. Call with the runtime
// locked.
std::int32_t handOut(const Receiver& receiver, const NDIStandinFrameInfo& info,
                     const std::vector<std::uint8_t>& bytes, NDIVideoFrameV2* video) {
    std::uint8_t* pixels = takeFrameBytes(bytes.size());
    std::memcpy(pixels, bytes.data(), bytes.size());
    return handOutBytes(receiver, info, pixels, video);
}

// Reads the frame in the shared file at `path` straight into bytes handed out; the frame's
// count goes to `frameCount`. Nothing when the file is gone or not whole.
std::int32_t handOutShared(const Receiver& receiver, const std::string& path,
                           std::int64_t& frameCount, NDIVideoFrameV2* video) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return tavorin::kNDIFrameTypeNone;
    }
    SharedFrameHeader header{};
    if (!readAll(fd, &header, sizeof header) ||
        std::memcmp(header.magic, kSharedMagic, sizeof kSharedMagic) != 0 ||
        header.info.pixelBytes == 0 || header.info.pixelBytes > kMaxSharedPixelBytes) {
        ::close(fd);
        return tavorin::kNDIFrameTypeNone;
    }
    const auto size = std::size_t(header.info.pixelBytes);
    std::uint8_t* pixels = nullptr;
    {
        const auto lock = lockRuntime();
        pixels = takeFrameBytes(size);
    }
    const bool whole = readAll(fd, pixels, size);
    ::close(fd);
    const auto lock = lockRuntime();
    if (!whole) {
        giveBackFrameBytes(pixels);
        return tavorin::kNDIFrameTypeNone;
    }
    frameCount = header.frameCount;
    return handOutBytes(receiver, header.info, pixels, video);
}

// Polls the shared folder until the newest sender of the receiver's name has a frame the
// receiver has not had, or the deadline passes.
std::int32_t captureShared(Receiver& receiver, NDIVideoFrameV2* video, Clock::time_point deadline) {
    for (;;) {
        std::optional<SharedSender> shared = newestSharedNamed(receiver.senderName);
        if (shared && shared->path != receiver.sharedPath) {
            receiver.sharedPath = shared->path;
            receiver.deliveredCount = 0;
        }
        // The pixels are read only for a frame the receiver has not had.
        if (shared && shared->header.frameCount > receiver.deliveredCount &&
            shared->header.info.pixelBytes > 0) {
            if (video == nullptr) {
                receiver.deliveredCount = shared->header.frameCount;
                return tavorin::kNDIFrameTypeNone;
            }
            std::int64_t frameCount = 0;
            const std::int32_t type = handOutShared(receiver, shared->path, frameCount, video);
            if (type != tavorin::kNDIFrameTypeNone) {
                receiver.deliveredCount = frameCount;
                return type;
            }
        }
        if (Clock::now() >= deadline) {
            return tavorin::kNDIFrameTypeNone;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Waits up to the timeout for a frame the receiver has not had yet; hands out a copy that
// NDIlib_recv_free_video_v2 frees, on any thread, in any order. A sender of this process comes
// first; without one, a sender of another process that shares its frames.
std::int32_t NDIlib_recv_capture_v2(NDIRecvInstance* instance, NDIVideoFrameV2* video, void*,
                                    void*, std::uint32_t timeoutMs) {
    Receiver& receiver = *reinterpret_cast<Receiver*>(instance);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto lock = lockRuntime();
    if (liveSenderNamed(receiver.senderName) == nullptr && !sharedDir().empty()) {
        lock.unlock();
        return captureShared(receiver, video, deadline);
    }
    SenderRecord* sender = nullptr;
    const bool hasFrame = runtime().frameSent.wait_until(lock, deadline, [&] {
        sender = liveSenderNamed(receiver.senderName);
        return sender != nullptr && sender->frameCount > receiver.deliveredCount &&
               sender->lastFrame && !sender->lastFrame->pixels.empty();
    });
    if (!hasFrame || video == nullptr) {
        return tavorin::kNDIFrameTypeNone;
    }
    receiver.deliveredCount = sender->frameCount;
    return handOut(receiver, sender->lastFrame->info, sender->lastFrame->pixels, video);
}

// A frame freed twice, through another receiver or after its receiver was destroyed is a
// misuse; only frames handed out are freed.
void NDIlib_recv_free_video_v2(NDIRecvInstance* instance, const NDIVideoFrameV2* video) {
    if (video == nullptr) {
        return;
    }
    {
        const auto lock = lockRuntime();
        Runtime& state = runtime();
        const auto out = state.framesOut.find(video->data);
        if (out == state.framesOut.end()) {
            ++state.misuses;
            return;
        }
        if (out->second != reinterpret_cast<const Receiver*>(instance)) {
            ++state.misuses;
        }
        state.framesOut.erase(out);
        giveBackFrameBytes(video->data);
    }
}

std::int32_t NDIlib_recv_get_no_connections(NDIRecvInstance* instance) {
    const Receiver& receiver = *reinterpret_cast<Receiver*>(instance);
    {
        const auto lock = lockRuntime();
        if (liveSenderNamed(receiver.senderName) != nullptr) {
            return 1;
        }
    }
    return newestSharedNamed(receiver.senderName) ? 1 : 0;
}

void NDIStandin_reset() {
    const auto lock = lockRuntime();
    Runtime& state = runtime();
    state.senders.clear();
    state.sources.clear();
    state.connections = 0;
    state.keepsPixels = keepsPixelsByDefault();
    state.finders = {};
    state.counts = {};
    state.misuses = 0;
}

std::int32_t NDIStandin_senderCount() {
    const auto lock = lockRuntime();
    return std::int32_t(runtime().senders.size());
}

char* NDIStandin_senderName(std::int32_t index) {
    const auto lock = lockRuntime();
    const SenderRecord* sender = senderAt(index);
    return sender != nullptr ? copyText(sender->name) : nullptr;
}

char* NDIStandin_senderGroups(std::int32_t index) {
    const auto lock = lockRuntime();
    const SenderRecord* sender = senderAt(index);
    return sender != nullptr ? copyText(sender->groups) : nullptr;
}

void NDIStandin_freeText(char* text) {
    std::free(text);
}

bool NDIStandin_senderState(std::int32_t index, NDIStandinSenderState* state) {
    const auto lock = lockRuntime();
    const SenderRecord* sender = senderAt(index);
    if (sender == nullptr) {
        return false;
    }
    *state = {sender->clockVideo, sender->clockAudio, sender->isAlive, sender->frameCount};
    return true;
}

bool NDIStandin_lastFrame(std::int32_t index, NDIStandinFrameInfo* info) {
    const auto lock = lockRuntime();
    const SenderRecord* sender = senderAt(index);
    if (sender == nullptr || !sender->lastFrame) {
        return false;
    }
    *info = sender->lastFrame->info;
    return true;
}

std::size_t NDIStandin_lastFramePixels(std::int32_t index, std::uint8_t* buffer,
                                       std::size_t capacity) {
    const auto lock = lockRuntime();
    const SenderRecord* sender = senderAt(index);
    if (sender == nullptr || !sender->lastFrame) {
        return 0;
    }
    const std::vector<std::uint8_t>& pixels = sender->lastFrame->pixels;
    const std::size_t copied = std::min(capacity, pixels.size());
    std::copy_n(pixels.begin(), copied, buffer);
    return copied;
}

std::size_t NDIStandin_sharedLastFrame(const char* senderName, NDIStandinFrameInfo* info,
                                       std::int64_t* frameCount, std::uint8_t* buffer,
                                       std::size_t capacity) {
    std::optional<SharedSender> shared = newestSharedNamed(senderName);
    if (shared) {
        shared = readShared(shared->path, true);
    }
    if (!shared) {
        *frameCount = -1;
        return 0;
    }
    *info = shared->header.info;
    *frameCount = shared->header.frameCount;
    const std::size_t copied = std::min(capacity, shared->pixels.size());
    std::copy_n(shared->pixels.begin(), copied, buffer);
    return copied;
}

void NDIStandin_setConnections(std::int32_t connections) {
    const auto lock = lockRuntime();
    runtime().connections = connections;
}

void NDIStandin_setSources(const char* const* names, const char* const* addresses,
                           std::uint32_t count) {
    std::vector<Source> sources;
    for (std::uint32_t i = 0; i < count; ++i) {
        sources.push_back({optionalText(names[i]), addresses[i] != nullptr ? addresses[i] : ""});
    }
    const auto lock = lockRuntime();
    runtime().sources = std::move(sources);
}

void NDIStandin_setKeepsPixels(bool keepsPixels) {
    const auto lock = lockRuntime();
    runtime().keepsPixels = keepsPixels;
}

NDIStandinFinderCounts NDIStandin_finderCounts() {
    const auto lock = lockRuntime();
    return runtime().finders;
}

NDIStandinRuntimeCounts NDIStandin_runtimeCounts() {
    const auto lock = lockRuntime();
    return runtime().counts;
}

NDIStandinReceiveCounts NDIStandin_receiveCounts() {
    const auto lock = lockRuntime();
    const Runtime& state = runtime();
    return {state.receiversAlive, std::int32_t(state.framesOut.size()), state.misuses};
}

}  // extern "C"
