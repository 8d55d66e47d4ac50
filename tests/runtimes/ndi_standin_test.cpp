/*
 * Tests the runtime at NDI_STANDIN_PATH through the function table of an NDILoader loaded from it.
 * The fixture builds sender and receiver settings records and BGRA frames, and probe_ reads back
 * what the runtime recorded: senders, frames, receive counters and finder settings. Members are
 * built in declaration order, so the loader loads after log_ and probe_ exist and is destroyed
 * before them. The last test forks a child that sends through a folder named by
 * NDI_STANDIN_SHARED_DIR.
 */
#include "io/ndi/ndi_loader.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/temporary_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tavorin {
namespace {

using testing::TemporaryLog;

// What the runtime receives through the loader's bound functions and the mirrored records.
class NDIStandinTest : public ::testing::Test {
protected:
    // Only name, groups and clockVideo are set; every other setting keeps the record's default.
    NDISendInstance* createSender(const char* name, const char* groups, bool clockVideo) {
        NDISendCreateRecord settings;
        settings.name = name;
        settings.groups = groups;
        settings.clockVideo = clockVideo;
        return ndi().sendCreate(&settings);
    }

    // The frame borrows `pixels` without copying it, so the array must outlive every send. Rows
    // are packed: the stride is width × 4.
    static NDIVideoFrameV2 bgraFrame(std::uint8_t* pixels, std::int32_t width,
                                     std::int32_t height) {
        NDIVideoFrameV2 frame;
        frame.xres = width;
        frame.yres = height;
        frame.fourCC = kNDIFourCCBGRA;
        frame.frameRateN = 30000;
        frame.frameRateD = 1001;
        frame.frameFormatType = kNDIFrameFormatProgressive;
        frame.timecode = kNDITimecodeSynthesize;
        frame.data = pixels;
        frame.lineStrideInBytes = width * 4;
        return frame;
    }

    const NDIFunctions& ndi() const { return loader_.functions(); }

    // The source is named with a null address.
    NDIRecvInstance* createReceiver(const char* ndiName) {
        NDIRecvCreateV3Record settings;
        settings.source = {ndiName, nullptr};
        return ndi().recvCreate(&settings);
    }

    // Sends a 1 × 1 frame and captures it through the receiver.
    NDIVideoFrameV2 sendAndReceive(NDISendInstance* sender, NDIRecvInstance* receiver) {
        std::array<std::uint8_t, 4> pixel{1, 2, 3, 255};
        const NDIVideoFrameV2 sent = bgraFrame(pixel.data(), 1, 1);
        ndi().sendVideo(sender, &sent);
        NDIVideoFrameV2 received;
        EXPECT_EQ(ndi().recvCapture(receiver, &received, nullptr, nullptr, 1000),
                  kNDIFrameTypeVideo);
        return received;
    }

    TemporaryLog log_;
    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    NDILoader loader_{{QStringLiteral(NDI_STANDIN_PATH)}};
};

TEST_F(NDIStandinTest, SenderGetsItsNameGroupsAndClocking) {
    NDISendInstance* sender = createSender("Wall A", "Stage", true);
    ASSERT_NE(sender, nullptr);
    const std::vector<StandinSender> senders = probe_.senders();
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0].name, "Wall A");
    EXPECT_EQ(senders[0].groups, "Stage");
    EXPECT_TRUE(senders[0].clockVideo);
    // createSender never sets clockAudio, yet it is reported true.
    EXPECT_TRUE(senders[0].clockAudio);
    EXPECT_TRUE(senders[0].isAlive);

    ndi().sendDestroy(sender);
    // A destroyed sender stays listed, with isAlive false.
    EXPECT_FALSE(probe_.senders()[0].isAlive);
}

TEST_F(NDIStandinTest, SenderWithoutGroupsHasNone) {
    ndi().sendDestroy(createSender("Wall B", nullptr, true));
    EXPECT_EQ(probe_.senders()[0].groups, std::nullopt);
}

// The 16 bytes hold 0, 10, … 150, all within a byte. Both sends are counted. The last frame keeps
// every field, with the progressive format and synthesize timecode arriving as 1 and INT64_MAX,
// and a stride of 2 × 4 = 8.
TEST_F(NDIStandinTest, FrameArrivesWithEveryFieldAndItsPixels) {
    NDISendInstance* sender = createSender("Wall A", nullptr, false);
    std::array<std::uint8_t, 2 * 2 * 4> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = std::uint8_t(i * 10);
    }
    const NDIVideoFrameV2 frame = bgraFrame(pixels.data(), 2, 2);
    ndi().sendVideo(sender, &frame);
    ndi().sendVideo(sender, &frame);
    ndi().sendDestroy(sender);

    EXPECT_EQ(probe_.frameCount("Wall A"), 2);
    const std::optional<StandinFrame> received = probe_.lastFrame("Wall A");
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->info.width, 2);
    EXPECT_EQ(received->info.height, 2);
    EXPECT_EQ(std::memcmp(&received->info.fourCC, "BGRA", 4), 0);
    EXPECT_EQ(received->info.frameRateN, 30000);
    EXPECT_EQ(received->info.frameRateD, 1001);
    EXPECT_EQ(received->info.pictureAspectRatio, 0.0f);
    EXPECT_EQ(received->info.frameFormatType, 1);
    EXPECT_EQ(received->info.lineStrideInBytes, 8);
    EXPECT_EQ(received->info.timecode, INT64_MAX);
    EXPECT_EQ(received->info.timestamp, 0);
    EXPECT_FALSE(received->info.hasMetadata);
    EXPECT_EQ(received->pixels, std::vector<std::uint8_t>(pixels.begin(), pixels.end()));
}

TEST_F(NDIStandinTest, ReceivedFramesMayBeFreedLateOnAnyThreadInAnyOrder) {
    NDISendInstance* sender = createSender("Wall A", nullptr, false);
    // The receiver names its source in "HOST (Wall A)" form, while the next test uses the bare
    // name. Both reach the same sender.
    NDIRecvInstance* receiver = createReceiver("HOST (Wall A)");
    const NDIVideoFrameV2 first = sendAndReceive(sender, receiver);
    const NDIVideoFrameV2 second = sendAndReceive(sender, receiver);
    EXPECT_EQ(probe_.receiveCounts().framesOut, 2);
    EXPECT_EQ(second.data[2], 3);

    // Freeing the second frame on another thread must leave the first frame's pixels readable.
    // Afterwards no frames are out, no receivers are alive and no misuse is counted.
    std::thread([&] { ndi().recvFreeVideo(receiver, &second); }).join();
    EXPECT_EQ(first.data[3], 255);
    ndi().recvFreeVideo(receiver, &first);
    ndi().recvDestroy(receiver);
    ndi().sendDestroy(sender);
    const NDIStandinReceiveCounts counts = probe_.receiveCounts();
    EXPECT_EQ(counts.framesOut, 0);
    EXPECT_EQ(counts.receiversAlive, 0);
    EXPECT_EQ(counts.misuses, 0);
}

// A frame still out when its receiver is destroyed, then freed, or freed twice: each a misuse.
TEST_F(NDIStandinTest, FramesFreedAfterTheirReceiverOrTwiceAreMisuses) {
    NDISendInstance* sender = createSender("Wall A", nullptr, false);
    NDIRecvInstance* receiver = createReceiver("Wall A");
    const NDIVideoFrameV2 frame = sendAndReceive(sender, receiver);
    const NDIVideoFrameV2 again = sendAndReceive(sender, receiver);
    ndi().recvFreeVideo(receiver, &again);
    ndi().recvFreeVideo(receiver, &again);
    ndi().recvDestroy(receiver);
    ndi().recvFreeVideo(receiver, &frame);
    ndi().sendDestroy(sender);
    EXPECT_EQ(probe_.receiveCounts().misuses, 3);
    // framesOut ends at 0 even though frames were freed twice or late.
    EXPECT_EQ(probe_.receiveCounts().framesOut, 0);
}

TEST_F(NDIStandinTest, FramesCanBeCountedWithoutKeepingTheirPixels) {
    // With pixels not kept, the frame is still counted and its pixel byte count is still recorded,
    // but its pixel vector stays empty.
    probe_.setKeepsPixels(false);
    NDISendInstance* sender = createSender("Wall A", nullptr, false);
    std::array<std::uint8_t, 2 * 2 * 4> pixels{};
    const NDIVideoFrameV2 frame = bgraFrame(pixels.data(), 2, 2);
    ndi().sendVideo(sender, &frame);
    ndi().sendDestroy(sender);

    EXPECT_EQ(probe_.frameCount("Wall A"), 1);
    const std::optional<StandinFrame> received = probe_.lastFrame("Wall A");
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->info.pixelBytes, pixels.size());
    EXPECT_TRUE(received->pixels.empty());
}

TEST_F(NDIStandinTest, SenderReportsTheConfiguredConnections) {
    NDISendInstance* sender = createSender("Wall A", nullptr, true);
    // Connections read 0 until the probe sets a count. The second argument, 0, is the wait time.
    EXPECT_EQ(ndi().sendConnections(sender, 0), 0);
    probe_.setConnections(3);
    EXPECT_EQ(ndi().sendConnections(sender, 0), 3);
    ndi().sendDestroy(sender);
}

// Only a lower bound: a clocked sender never hands out frames faster than their rate.
TEST_F(NDIStandinTest, ClockedSenderIsPacedToTheFrameRate) {
    // At 20 frames per second each frame takes 50 ms. The first send goes at once and the next two
    // wait their turn, so three sends take at least 100 ms.
    NDISendInstance* sender = createSender("Paced", nullptr, true);
    std::array<std::uint8_t, 4> pixel{};
    NDIVideoFrameV2 frame = bgraFrame(pixel.data(), 1, 1);
    frame.frameRateN = 20;
    frame.frameRateD = 1;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        ndi().sendVideo(sender, &frame);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    ndi().sendDestroy(sender);
}

TEST_F(NDIStandinTest, FinderListsTheConfiguredSources) {
    // The second source has no name, and findGet reports it with a null name.
    probe_.setSources({{"STUDIO (Camera 1)", "10.0.0.5:5961"}, {std::nullopt, "10.0.0.6:5961"}});
    const NDIFindCreateRecord settings;
    NDIFindInstance* finder = ndi().findCreate(&settings);
    ASSERT_NE(finder, nullptr);

    std::uint32_t count = 0;
    const NDISourceRecord* sources = ndi().findGet(finder, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(sources[0].name, "STUDIO (Camera 1)");
    EXPECT_STREQ(sources[0].address, "10.0.0.5:5961");
    EXPECT_EQ(sources[1].name, nullptr);

    // A default settings record shows up as showing local sources, with no groups and no extra
    // IPs.
    const NDIStandinFinderCounts counts = probe_.finderCounts();
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(counts.alive, 1);
    EXPECT_TRUE(counts.lastShowLocalSources);
    EXPECT_FALSE(counts.lastHadGroups);
    EXPECT_FALSE(counts.lastHadExtraIps);

    ndi().findDestroy(finder);
    EXPECT_EQ(probe_.finderCounts().alive, 0);
}

TEST_F(NDIStandinTest, FinderWithoutSourcesReturnsNull) {
    const NDIFindCreateRecord settings;
    NDIFindInstance* finder = ndi().findCreate(&settings);
    // Starting the count at 7 shows that findGet writes 0 when there are no sources.
    std::uint32_t count = 7;
    EXPECT_EQ(ndi().findGet(finder, &count), nullptr);
    EXPECT_EQ(count, 0u);
    ndi().findDestroy(finder);
}

// Programs on one machine see each other's senders through a shared folder: a sender in a child
// process is listed, received with its pixels and read by the probe; once its process is gone
// it is listed no more.
TEST_F(NDIStandinTest, SendersOfAnotherProcessAreListedAndReceivedThroughTheSharedFolder) {
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    ::setenv("NDI_STANDIN_SHARED_DIR", qPrintable(shared.path()), 1);
    std::array<int, 2> done{};
    // The child blocks reading this pipe, so it stays alive while the parent checks its sender.
    ASSERT_EQ(::pipe(done.data()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(done[1]);
        NDISendInstance* sender = createSender("Wall A", nullptr, false);
        std::array<std::uint8_t, 8> pixels{10, 20, 30, 255, 40, 50, 60, 255};
        const NDIVideoFrameV2 frame = bgraFrame(pixels.data(), 2, 1);
        ndi().sendVideo(sender, &frame);
        char byte = 0;
        // The read returns once the parent writes a byte or closes its end.
        [[maybe_unused]] const ssize_t got = ::read(done[0], &byte, 1);
        ::_exit(0);  // without destroying the sender: its file stays, its process does not
    }
    ::close(done[0]);

    NDIRecvInstance* receiver = createReceiver("STANDIN (Wall A)");
    NDIVideoFrameV2 received;
    ASSERT_EQ(ndi().recvCapture(receiver, &received, nullptr, nullptr, 5000), kNDIFrameTypeVideo);
    EXPECT_EQ(received.xres, 2);
    EXPECT_EQ(received.yres, 1);
    EXPECT_EQ(std::memcmp(received.data, "\x0a\x14\x1e\xff\x28\x32\x3c\xff", 8), 0);
    ndi().recvFreeVideo(receiver, &received);
    // A 50 ms capture after the first frame must find nothing, since the child sent only once.
    EXPECT_EQ(ndi().recvCapture(receiver, &received, nullptr, nullptr, 50), kNDIFrameTypeNone)
        << "the same frame is not handed out twice";

    const std::optional<StandinFrame> probed = probe_.sharedLastFrame("Wall A");
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->pixels, (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));

    const NDIFindCreateRecord settings;
    NDIFindInstance* finder = ndi().findCreate(&settings);
    std::uint32_t count = 0;
    const NDISourceRecord* sources = ndi().findGet(finder, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(sources[0].name, "STANDIN (Wall A)");

    // Releases the child, which then exits without destroying its sender.
    ASSERT_EQ(::write(done[1], "x", 1), 1);
    ::close(done[1]);
    int status = 0;
    // Once the child is reaped its sender's file remains, but its process is gone, so the finder
    // lists nothing and the probe finds no frame.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(ndi().findGet(finder, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(probe_.sharedLastFrame("Wall A").has_value());
    ndi().findDestroy(finder);
    ndi().recvDestroy(receiver);
    ::unsetenv("NDI_STANDIN_SHARED_DIR");
}

}  // namespace
}  // namespace tavorin
