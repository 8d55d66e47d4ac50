// One 1080p SDI output and one 1080p input through the simulated driver, for a given time:
// the output gets a picture every frame period of its mode (1080p30) through the bridge, the
// looped input delivers at the same rate and each frame is copied once on arrival, as the
// capture does. Reports the CPU time the whole process used per second of wall time, the
// frames the input dropped (the frame periods between its first and last counted arrival,
// minus the frames received: the input's own clock, whatever the main thread's timing) and
// the frames that arrived more than half a period late (the machine did not run the driver's
// thread in time; the card keeps a few frames, so such frames come late, not lost).
//
//   sdi_loop_bench [SECONDS]   (default 60, after a warm-up of 2 seconds)

#include "io/sdi/decklink_bridge.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace tavorin;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kMode1080p30 = sdi::sdiFourCC("Hp30");
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr auto kPeriod = std::chrono::microseconds(33333);

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts arrivals and the arrivals more than half a period late.
struct InputCounter {
    std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 4);
    std::atomic<std::int64_t> frames{0};
    std::atomic<std::int64_t> late{0};
    std::atomic<bool> isCounting{false};
    Clock::time_point lastArrival{};
    Clock::time_point firstCountedArrival{};
    Clock::time_point lastCountedArrival{};

    static void onFrame(void* context, const void* pixels, std::int32_t width, std::int32_t height,
                        std::int32_t bytesPerRow) {
        auto* counter = static_cast<InputCounter*>(context);
        for (std::int32_t row = 0; row < std::min(height, kHeight); ++row) {
            std::memcpy(counter->copy.data() + std::size_t(row) * kWidth * 4,
                        static_cast<const std::uint8_t*>(pixels) +
                            std::size_t(row) * std::size_t(bytesPerRow),
                        std::size_t(std::min(width, kWidth)) * 4);
        }
        const Clock::time_point now = Clock::now();
        if (counter->isCounting) {
            const double periods = std::chrono::duration<double>(now - counter->lastArrival) /
                                   std::chrono::duration<double>(kPeriod);
            counter->late += periods > 1.5 ? 1 : 0;
            if (counter->frames == 0) {
                counter->firstCountedArrival = now;
            }
            counter->lastCountedArrival = now;
            ++counter->frames;
        }
        counter->lastArrival = now;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    setenv(
        "TAVORIN_DECKLINK_SIM",
        R"({"cards": [{"name": "Out", "output": true}, {"name": "In", "input": true, "loop_from": 0}]})",
        1);
    DeckLinkBridge bridge(QStringLiteral(SDI_SIM_DRIVER_PATH));
    DLBridgeOutput* output = bridge.createOutput(0, kMode1080p30);
    InputCounter counter;
    DLBridgeInput* input =
        bridge.createInput(1, kMode1080p30, &InputCounter::onFrame, nullptr, &counter);
    if (output == nullptr || input == nullptr) {
        std::fprintf(stderr, "sdi_loop_bench: cannot open the simulated cards: %s\n",
                     bridge.loadError() != nullptr ? bridge.loadError() : "see the system log");
        return 1;
    }
    std::vector<std::uint8_t> picture(std::size_t(kWidth) * kHeight * 4, 0x80);
    std::int64_t sent = 0;
    std::int64_t failedSends = 0;
    const Clock::time_point warmUpEnd = Clock::now() + std::chrono::seconds(2);
    const Clock::time_point end = warmUpEnd + std::chrono::seconds(seconds);
    double cpuAtStart = 0.0;
    Clock::time_point next = Clock::now();
    while (next < end) {
        if (!counter.isCounting && next >= warmUpEnd) {
            cpuAtStart = cpuSeconds();
            counter.isCounting = true;
        }
        picture[std::size_t(sent % kWidth) * 4] ^= 0xFF;  // every frame differs
        const bool ok = bridge.outputSendFrame(output, picture.data(), kWidth, kHeight, kWidth * 4);
        sent += counter.isCounting ? 1 : 0;
        failedSends += (counter.isCounting && !ok) ? 1 : 0;
        next += kPeriod;
        std::this_thread::sleep_until(next);
    }
    const double cpu = cpuSeconds() - cpuAtStart;
    counter.isCounting = false;
    bridge.destroyInput(input);
    bridge.destroyOutput(output);
    const std::int64_t expected =
        std::llround(std::chrono::duration<double>(counter.lastCountedArrival -
                                                   counter.firstCountedArrival) /
                     std::chrono::duration<double>(kPeriod)) +
        1;
    const std::int64_t dropped = std::max<std::int64_t>(expected - counter.frames.load(), 0);
    std::printf(
        "1080p30 output + looped 1080p30 input, %d s: CPU %.3f s per second; output %lld "
        "frames sent, %lld failed; input %lld frames received, %lld dropped, %lld late\n",
        seconds, cpu / seconds, static_cast<long long>(sent), static_cast<long long>(failedSends),
        static_cast<long long>(counter.frames.load()), static_cast<long long>(dropped),
        static_cast<long long>(counter.late.load()));
    return dropped == 0 && failedSends == 0 ? 0 : 2;
}
