// What sending one 1080p frame to an SDI output costs beyond drawing it: frames handed to the
// bridge back to back, as fast as the simulated card takes them, against copying the same frame
// once with memcpy, both measured in this run (medians of five rounds of each in turn). Reports the
// CPU time per frame of each, their ratio (target: 1 or less: the frame is copied at most once on
// its way to the card) and the page faults per frame sent after a warm-up (target: about 0: no
// fresh memory per frame).
//
//   sdi_output_bench [FRAMES] [DRIVER]   (default 300 frames a round, after 60 of warm-up;
//                                         the simulated driver of this build)

#include "io/sdi/decklink_bridge.h"

#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tavorin;

namespace {

constexpr std::uint32_t kMode1080p30 = sdi::sdiFourCC("Hp30");
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr int kWarmUpFrames = 60;
constexpr int kRounds = 5;

struct Usage {
    double cpuSeconds = 0;
    long minorFaults = 0;
};

Usage usage() {
    rusage now{};
    getrusage(RUSAGE_SELF, &now);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return {seconds(now.ru_utime) + seconds(now.ru_stime), now.ru_minflt};
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QStringLiteral("unknown");
}

// CPU seconds and page faults per call of `step`, over `count` calls after `kWarmUpFrames`.
template <typename Step>
Usage perFrame(int count, Step step) {
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        step(frame);
    }
    const Usage start = usage();
    for (int frame = 0; frame < count; ++frame) {
        step(frame);
    }
    const Usage end = usage();
    return {(end.cpuSeconds - start.cpuSeconds) / count,
            (end.minorFaults - start.minorFaults) / count};
}

// The median CPU time per frame, and the most page faults per frame of any round.
Usage median(std::vector<Usage> rounds) {
    std::sort(rounds.begin(), rounds.end(),
              [](const Usage& a, const Usage& b) { return a.cpuSeconds < b.cpuSeconds; });
    long faults = 0;
    for (const Usage& round : rounds) {
        faults = std::max(faults, round.minorFaults);
    }
    return {rounds[rounds.size() / 2].cpuSeconds, faults};
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const QString driver =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(SDI_SIM_DRIVER_PATH);
    setenv("TAVORIN_DECKLINK_SIM", R"({"cards": [{"name": "Out", "output": true}]})", 1);
    DeckLinkBridge bridge(driver);
    DLBridgeOutput* output = bridge.createOutput(0, kMode1080p30);
    if (output == nullptr) {
        std::fprintf(stderr, "sdi_output_bench: cannot open the simulated card: %s\n",
                     bridge.loadError() != nullptr ? bridge.loadError() : "see the system log");
        return 1;
    }
    const std::size_t frameBytes = std::size_t(kWidth) * kHeight * 4;
    std::vector<std::uint8_t> picture(frameBytes, 0x80);
    std::vector<std::uint8_t> copy(frameBytes, 0);
    const QString loadBefore = loadAverage();

    // Rounds of each in turn, so that other work on the machine weighs on both alike; the
    // medians are compared.
    int failed = 0;
    std::vector<Usage> sends;
    std::vector<Usage> copies;
    for (int round = 0; round < kRounds; ++round) {
        sends.push_back(perFrame(frames, [&](int frame) {
            picture[std::size_t(frame % kWidth) * 4] ^= 0xFF;  // every frame differs
            failed +=
                bridge.outputSendFrame(output, picture.data(), kWidth, kHeight, kWidth * 4) ? 0 : 1;
        }));
        copies.push_back(perFrame(frames, [&](int frame) {
            picture[std::size_t(frame % kWidth) * 4] ^= 0xFF;
            std::memcpy(copy.data(), picture.data(), frameBytes);
        }));
    }
    const Usage sent = median(sends);
    const Usage copied = median(copies);
    bridge.destroyOutput(output);

    const double ratio = sent.cpuSeconds / copied.cpuSeconds;
    std::printf(
        "1080p frames to a simulated SDI output, %d rounds of %d frames; load average "
        "before: %s, after: %s\n",
        kRounds, frames, qPrintable(loadBefore), qPrintable(loadAverage()));
    std::printf("  sent:   %.3f ms CPU per frame, %ld page faults per frame, %d failed\n",
                sent.cpuSeconds * 1e3, sent.minorFaults, failed);
    std::printf("  memcpy: %.3f ms CPU per frame\n", copied.cpuSeconds * 1e3);
    std::printf(
        "Sending costs %.2f memcpy of the frame (target 1 or less); page faults per "
        "frame about 0: %s\n",
        ratio, sent.minorFaults <= 1 ? "yes" : "no");
    return failed == 0 && ratio <= 1.0 && sent.minorFaults <= 1 ? 0 : 2;
}
