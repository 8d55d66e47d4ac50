// Receiving one 1080p NDI source at 60 frames per second through the stand-in NDI runtime of the
// test tree. A sender thread sends a clocked 1080p60 picture; two receivers take turns:
//   - the runtime alone: a thread that captures each frame and gives it straight back, which is
//     the least any receiver costs (the stand-in copies every frame it hands out, as a runtime
//     decoding the network stream writes every frame);
//   - ours: NDIReceiver, which checks that the frame is opaque and then lends the runtime's own
//     frame to the source's slot (a frame with a translucent pixel is copied into a buffer of
//     its own), with a reader taking the slot at 30 Hz as the frame-refresh tick does.
// Each phase runs for the given seconds, three rounds in turn; the medians are compared. The
// CPU time the process used per second of wall time is reported for both, and their difference
// per received frame against the CPU time of one 1080p memcpy measured in the same run (goal:
// at most one copy), with the memory traffic of a receiver (sources and targets that do not fit
// in the caches). The opacity check alone (NDIReceiver::isOpaque) and the conversion of the
// copying path alone (NDIReceiver::copyFrame) are timed the same way. Opaque BGRX (video) and
// opaque BGRA (another Tavorin's output) are held to the goal; BGRA whose last pixel is
// translucent (the whole frame checked, then copied) is measured for comparison, without one.
//
//   ndi_receive_bench [SECONDS_PER_PHASE]   (default 4)

#include "capture/frame_slot.h"
#include "io/ndi/ndi_receiver.h"
#include "io/ndi/ndi_loader.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

using namespace tavorin;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight * 4;
constexpr int kRounds = 3;
constexpr int kWarmUpCopies = 8;
const char* const kSenderName = "Bench";
const char* const kSourceName = "BENCH-HOST (Bench)";

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU seconds per call of `work`, after a few warm-up calls. `work` is told which of two sets
// of buffers to use, alternately, so that together they do not fit in the caches.
double cpuSecondsPerCall(const std::function<void(int which)>& work) {
    constexpr int kCalls = 120;
    double start = 0.0;
    for (int i = -kWarmUpCopies; i < kCalls; ++i) {
        start = i == 0 ? threadCpuSeconds() : start;
        work((i + kWarmUpCopies) % 2);
    }
    return (threadCpuSeconds() - start) / kCalls;
}

// A 1080p frame record without pixels yet.
NDIVideoFrameV2 oneFrame(std::uint32_t fourCC) {
    NDIVideoFrameV2 frame;
    frame.xres = kWidth;
    frame.yres = kHeight;
    frame.fourCC = fourCC;
    frame.lineStrideInBytes = kWidth * 4;
    return frame;
}

using Frames = std::vector<std::uint8_t>[2];

// CPU seconds of one 1080p frame memcpy, with the memory traffic of a receiver.
double memcpySeconds() {
    Frames sources = {std::vector<std::uint8_t>(kFrameBytes, 0x40),
                      std::vector<std::uint8_t>(kFrameBytes, 0x40)};
    Frames targets = {std::vector<std::uint8_t>(kFrameBytes, 0),
                      std::vector<std::uint8_t>(kFrameBytes, 0)};
    const double seconds = cpuSecondsPerCall([&](int which) {
        std::memcpy(targets[which].data(), sources[which].data(), kFrameBytes);
    });
    return targets[1][7] == 0x40 ? seconds : 0.0;
}

// CPU seconds of NDIReceiver::copyFrame of one 1080p frame, buffers recycled as in the
// receiver.
double conversionSeconds(std::uint32_t fourCC) {
    Frames sources = {std::vector<std::uint8_t>(kFrameBytes, 0xff),
                      std::vector<std::uint8_t>(kFrameBytes, 0xff)};
    NDIVideoFrameV2 frame = oneFrame(fourCC);
    BgraBufferPool pool(BgraBufferPool::Sizes::lastOnly);
    std::optional<BgraBuffer> previous;
    return cpuSecondsPerCall([&](int which) {
        frame.data = sources[which].data();
        previous = NDIReceiver::copyFrame(frame, pool);
    });
}

// CPU seconds of NDIReceiver::isOpaque of one opaque 1080p frame.
double opacityCheckSeconds() {
    Frames sources = {std::vector<std::uint8_t>(kFrameBytes, 0xff),
                      std::vector<std::uint8_t>(kFrameBytes, 0xff)};
    NDIVideoFrameV2 frame = oneFrame(kNDIFourCCBGRA);
    bool allOpaque = true;
    const double seconds = cpuSecondsPerCall([&](int which) {
        frame.data = sources[which].data();
        allOpaque = NDIReceiver::isOpaque(frame) && allOpaque;
    });
    return allOpaque ? seconds : 0.0;
}

// Sends a clocked 1080p60 picture until stopped.
class Sender {
public:
    Sender(const NDIFunctions& functions, std::uint32_t fourCC, std::uint8_t lastAlpha)
        : functions_(functions), picture_(kFrameBytes, 0xff) {
        picture_.back() = lastAlpha;
        NDISendCreateRecord settings;
        settings.name = kSenderName;
        sender_ = functions_.sendCreate(&settings);
        thread_ = std::thread([this, fourCC] { run(fourCC); });
    }
    ~Sender() {
        stopping_ = true;
        thread_.join();
        functions_.sendDestroy(sender_);
    }

private:
    void run(std::uint32_t fourCC) {
        NDIVideoFrameV2 frame = oneFrame(fourCC);
        frame.frameRateN = 60;
        frame.frameRateD = 1;
        frame.frameFormatType = kNDIFrameFormatProgressive;
        frame.data = picture_.data();
        for (std::size_t i = 0; !stopping_; ++i) {
            picture_[(i % kWidth) * 4] ^= 0x55;  // every frame differs
            functions_.sendVideo(sender_, &frame);
        }
    }

    const NDIFunctions& functions_;
    std::vector<std::uint8_t> picture_;
    NDISendInstance* sender_ = nullptr;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

struct Measure {
    double cpuPerSecond = 0;
    double framesPerSecond = 0;  // of `frames` below
    double faultsPerSecond = 0;  // minor page faults: memory the process touched anew
};

// Process CPU and the rate of `frames` over `seconds`.
Measure measure(int seconds, const std::atomic<std::int64_t>& frames) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // settle
    const std::int64_t framesBefore = frames;
    const long faultsBefore = minorFaults();
    const double cpuBefore = processCpuSeconds();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {(processCpuSeconds() - cpuBefore) / wall, double(frames - framesBefore) / wall,
            double(minorFaults() - faultsBefore) / wall};
}

Measure runtimeAlone(const NDILoader& loader, int seconds) {
    const NDIFunctions& f = loader.functions();
    NDIRecvCreateV3Record settings;
    settings.source = {kSourceName, nullptr};
    settings.colorFormat = kNDIRecvColorFormatBGRXBGRA;
    NDIRecvInstance* receiver = f.recvCreate(&settings);
    std::atomic<bool> stopping = false;
    std::atomic<std::int64_t> frames = 0;
    std::thread thread([&] {
        while (!stopping) {
            NDIVideoFrameV2 frame;
            if (f.recvCapture(receiver, &frame, nullptr, nullptr, 50) == kNDIFrameTypeVideo) {
                f.recvFreeVideo(receiver, &frame);
                ++frames;
            }
        }
    });
    const Measure result = measure(seconds, frames);
    stopping = true;
    thread.join();
    f.recvDestroy(receiver);
    return result;
}

Measure ourReceiver(const NDILoader& loader, int seconds) {
    auto slot = std::make_shared<FrameSlot>();
    std::unique_ptr<NDIReceiver> receiver = NDIReceiver::connect(loader, kSourceName, slot);
    std::atomic<bool> stopping = false;
    std::atomic<std::int64_t> frames = 0;
    std::thread tick([&] {
        while (!stopping) {
            if (slot->take()) {
                ++frames;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(33333));
        }
    });
    const Measure result = measure(seconds, frames);
    stopping = true;
    tick.join();
    receiver.reset();
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Picture {
    const char* label;
    std::uint32_t fourCC;
    std::uint8_t lastAlpha;  // of the bottom right pixel; every other pixel is opaque
    bool hasGoal;
};

// Whether the extra cost per frame is at most one copy, or the picture has no goal.
bool report(const NDILoader& loader, const Picture& picture, int seconds, double copySeconds) {
    const Sender sender(loader.functions(), picture.fourCC, picture.lastAlpha);
    std::vector<double> alone;
    std::vector<double> ours;
    std::vector<double> rates;
    std::vector<double> aloneFaults;
    std::vector<double> ourFaults;
    for (int round = 0; round < kRounds; ++round) {
        const Measure a = runtimeAlone(loader, seconds);
        alone.push_back(a.cpuPerSecond);
        rates.push_back(a.framesPerSecond);
        aloneFaults.push_back(a.faultsPerSecond);
        const Measure b = ourReceiver(loader, seconds);
        ours.push_back(b.cpuPerSecond);
        ourFaults.push_back(b.faultsPerSecond);
    }
    const double rate = median(rates);
    const double extraPerSecond = median(ours) - median(alone);
    const double copies = extraPerSecond / rate / copySeconds;
    std::printf(
        "%s 1080p60: runtime alone %.1f ms CPU/s at %.1f frames/s (%.0f page faults/s); with our "
        "receiver %.1f ms CPU/s (%.0f page faults/s); extra %.2f ms per frame = %.2f frame "
        "copies%s\n",
        picture.label, median(alone) * 1e3, rate, median(aloneFaults), median(ours) * 1e3,
        median(ourFaults), extraPerSecond / rate * 1e3, copies,
        picture.hasGoal ? " (goal <= 1)" : "");
    return !picture.hasGoal || copies <= 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const NDILoader loader({QStringLiteral(NDI_STANDIN_PATH)});
    if (!loader.canReceive()) {
        std::fprintf(stderr, "ndi_receive_bench: the stand-in runtime cannot receive: %s\n",
                     qPrintable(loader.loadError().value_or(QStringLiteral("?"))));
        return 1;
    }
    const double copySeconds = memcpySeconds();
    std::printf(
        "one 1080p frame memcpy: %.2f ms CPU; our opacity check of one frame: %.2f ms; our "
        "conversion of one frame: BGRX %.2f ms, BGRA %.2f ms\n",
        copySeconds * 1e3, opacityCheckSeconds() * 1e3, conversionSeconds(kNDIFourCCBGRX) * 1e3,
        conversionSeconds(kNDIFourCCBGRA) * 1e3);
    const Picture pictures[] = {
        {"BGRX", kNDIFourCCBGRX, 0xff, true},
        {"BGRA", kNDIFourCCBGRA, 0xff, true},
        {"BGRA (last pixel translucent)", kNDIFourCCBGRA, 0x80, false},
    };
    bool metGoals = true;
    for (const Picture& picture : pictures) {
        metGoals &= report(loader, picture, seconds, copySeconds);
    }
    return metGoals ? 0 : 2;
}
