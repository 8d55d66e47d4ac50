#include "io/ndi/ndi_output_engine.h"
#include "outputs/frame_schedule.h"
#include "support/event_wait.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/render_test_support.h"
#include "support/temporary_log.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace tavorin {
namespace {

using testing::TemporaryLog;

using testing::processEventsFor;
using testing::waitUntil;

const QString kStandinPath = QStringLiteral(NDI_STANDIN_PATH);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
// B, G, R, A as sent.
const std::array<std::uint8_t, 4> kRedBytes{0, 0, 255, 255};
// qRgb(0, 0, 255) as it is sent, in B, G, R, A order.
const std::array<std::uint8_t, 4> kBlueBytes{255, 0, 0, 255};
// The dark grey sent for an output that has nothing routed.
const std::array<std::uint8_t, 4> kDarkGreyBytes{20, 20, 20, 255};

// An enabled, live NDI output at 32x18 unless told otherwise. With no resolution, the engine sends
// 1920x1080.
Output ndiOutput(const QString& name, std::optional<PixelSize> resolution = PixelSize{32, 18}) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = OutputType::ndiOutput;
    output.isEnabled = true;
    output.isLive = true;
    output.resolution = resolution;
    return output;
}

// Compares each four-byte pixel with bgra. A frame with no pixels is not counted as filled, so an
// empty frame cannot pass.
bool isFilledWith(const StandinFrame& frame, const std::array<std::uint8_t, 4>& bgra) {
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        if (!std::equal(bgra.begin(), bgra.end(), frame.pixels.begin() + qsizetype(i))) {
            return false;
        }
    }
    return !frame.pixels.empty();
}

// Returns -1 for any detail that is not a frame report, so checks for a count above zero or above
// moreThan stay false until reports begin.
qint64 framesIn(const OutputEngineStatus& status) {
    const QString prefix = QStringLiteral("Frames: ");
    return status.detail.startsWith(prefix) ? status.detail.mid(prefix.size()).toLongLong() : -1;
}

// One canvas with one source mapped over all of it, shown in a single colour.
struct OneCanvasShow {
    // The canvas is 64x36, so outputs at 32x18 or 48x27 must scale it.
    Canvas canvas = testing::canvasOfSize(64, 36);
    QUuid sourceId = QUuid::createUuid();

    // Routes every given output to the one canvas. The 8x8 solid frame is scaled over the whole
    // canvas, so each routed output is filled with colour.
    OutputRenderContext context(const QList<Output>& routedOutputs, QRgb colour) const {
        OutputRenderContext context;
        context.canvases = {canvas};
        context.mappings = {testing::mappingOf(canvas.id, sourceId, PixelRect{0, 0, 64, 36})};
        for (const Output& output : routedOutputs) {
            context.routes.append({QUuid::createUuid(), canvas.id, output.id});
        }
        context.sourceFrames.insert(sourceId, frameOfImage(testing::solidFrame(8, 8, colour)));
        return context;
    }
};

class NDIOutputEngineTest : public ::testing::Test {
protected:
    // loader_ is declared before service_, so it is built first. The status signal is connected
    // before any sync, so the very first status change is recorded.
    explicit NDIOutputEngineTest(const QStringList& candidates = {kStandinPath})
        : loader_(candidates), service_(std::make_unique<NDIOutputEngine>(loader_)) {
        QObject::connect(service_.get(), &NDIOutputEngine::statusByOutputIdChanged,
                         [this] { recordStatuses(); });
    }

    // nullopt when the engine holds no status for the output, which is how a removed session
    // shows.
    std::optional<OutputEngineStatus> status(const Output& output) const {
        const auto& statuses = service_->statusByOutputId();
        const auto found = statuses.constFind(output.id);
        return found == statuses.constEnd() ? std::nullopt : std::optional(*found);
    }

    // Every status the output went through, in order.
    QList<OutputEngineStatus> history(const Output& output) const {
        QList<OutputEngineStatus> result;
        // Keeps the order of recording, so the result lists the output's statuses oldest first.
        std::copy_if(history_.cbegin(), history_.cend(), std::back_inserter(result),
                     [&](const auto& s) { return s.id == output.id; });
        return result;
    }

    // Waits until the probe sees a frame under the output's name, then returns the latest one.
    std::optional<StandinFrame> waitForFrame(const Output& output) {
        const std::string name = output.name.toStdString();
        waitUntil([&] { return probe_.frameCount(name) > 0; });
        return probe_.lastFrame(name);
    }

    // True once the output's status is a frame report with a count above moreThan.
    bool waitForFramesStatus(const Output& output, qint64 moreThan = 0) {
        return waitUntil([&] {
            const auto current = status(output);
            return current && framesIn(*current) > moreThan;
        });
    }

    TemporaryLog log_;
    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    NDILoader loader_;
    std::unique_ptr<NDIOutputEngine> service_;

private:
    // Every change signal comes with the whole map, so only statuses that differ from the one last
    // seen for their output are appended. An unchanged status never enters history twice.
    void recordStatuses() {
        for (const OutputEngineStatus& status : service_->statusByOutputId()) {
            if (!lastSeen_.contains(status.id) || lastSeen_.value(status.id) != status) {
                lastSeen_.insert(status.id, status);
                history_.append(status);
            }
        }
    }

    QHash<QUuid, OutputEngineStatus> lastSeen_;
    QList<OutputEngineStatus> history_;
};

class NDIOutputEngineWithoutRuntimeTest : public NDIOutputEngineTest {
protected:
    // This path lies in a directory that does not exist, so loading the library fails.
    NDIOutputEngineWithoutRuntimeTest()
        : NDIOutputEngineTest({QDir::temp().filePath(QStringLiteral("no-such-dir/libndi.so.6"))}) {}
};

TEST_F(NDIOutputEngineTest, SenderIsNamedAfterTheOutputWithItsGroup) {
    Output grouped = ndiOutput(QStringLiteral("Stage Left"));
    grouped.group = QStringLiteral("A");
    const Output ungrouped = ndiOutput(QStringLiteral("Stage Right"));
    // Naming needs no context, so none is passed.
    service_->syncWithContext({grouped, ungrouped}, std::nullopt);

    ASSERT_TRUE(waitUntil([&] { return probe_.senders().size() == 2; }));
    std::vector<StandinSender> senders = probe_.senders();
    // Sorted by name, so the checks do not depend on the order of creation.
    std::sort(senders.begin(), senders.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(senders[0].name, "Stage Left");
    EXPECT_EQ(senders[0].groups, "A");
    EXPECT_EQ(senders[1].name, "Stage Right");
    EXPECT_EQ(senders[1].groups, std::nullopt);
    // Every sender is clocked for video and audio and stays alive while its output runs.
    for (const StandinSender& sender : senders) {
        EXPECT_TRUE(sender.clockVideo);
        EXPECT_TRUE(sender.clockAudio);
        EXPECT_TRUE(sender.isAlive);
    }
}

TEST_F(NDIOutputEngineTest, SendsTheRoutedCanvasAtTheOutputResolution) {
    const OneCanvasShow show;
    // The 64x36 canvas is scaled down to 32x18 and stays solid red.
    const Output output = ndiOutput(QStringLiteral("Wall"), PixelSize{32, 18});
    service_->syncWithContext({output}, show.context({output}, kRed));

    const std::optional<StandinFrame> frame = waitForFrame(output);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->info.width, 32);
    EXPECT_EQ(frame->info.height, 18);
    EXPECT_TRUE(isFilledWith(*frame, kRedBytes));
}

// With no resolution and no route, the output sends a 1920x1080 dark grey frame, and its frame
// reports mark it running.
TEST_F(NDIOutputEngineTest, OutputWithNothingRoutedSendsDarkGreyFullHd) {
    const Output output = ndiOutput(QStringLiteral("Spare"), std::nullopt);
    const OneCanvasShow show;
    service_->syncWithContext({output}, show.context({}, kRed));

    const std::optional<StandinFrame> frame = waitForFrame(output);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->info.width, 1920);
    EXPECT_EQ(frame->info.height, 1080);
    EXPECT_TRUE(isFilledWith(*frame, kDarkGreyBytes));
    ASSERT_TRUE(waitForFramesStatus(output));
    EXPECT_EQ(status(output)->state, OutputEngineState::running);
}

// The output sets no frame rate, yet its frames go out at 30000/1001 as progressive BGRA. They
// carry a 40 * 4 byte stride, no aspect ratio and the largest int64 as timecode.
TEST_F(NDIOutputEngineTest, FrameRecordDescribesProgressiveBgraAtNtscRate) {
    const Output output = ndiOutput(QStringLiteral("Wall"), PixelSize{40, 10});
    service_->syncWithContext({output}, std::nullopt);

    const std::optional<StandinFrame> frame = waitForFrame(output);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->info.fourCC, kNDIFourCCBGRA);
    EXPECT_EQ(frame->info.frameRateN, 30000);
    EXPECT_EQ(frame->info.frameRateD, 1001);
    EXPECT_EQ(frame->info.pictureAspectRatio, 0.0f);
    EXPECT_EQ(frame->info.frameFormatType, kNDIFrameFormatProgressive);
    EXPECT_EQ(frame->info.lineStrideInBytes, 40 * 4);
    EXPECT_EQ(frame->info.timecode, std::numeric_limits<std::int64_t>::max());
    // The time of the frame's tick: a slot of the frame schedule, in 100 ns units since the epoch.
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto tickOf = [](qint64 slot) {
        return std::chrono::duration_cast<Ticks>(
                   FrameSchedule::wallClockTime(slot).time_since_epoch())
            .count();
    };
    // Rounds the timestamp to the nearest slot by taking its distance from slot 0 in 100 ns ticks
    // times 30000 / 1001e7. One slot is about 333,667 ticks, so a stamp 333,667 ticks past slot 0
    // gives slot 1. The next line then demands that exact slot's tick.
    const qint64 slot = std::llround(double(frame->info.timestamp - tickOf(0)) * 30000.0 / 1001e7);
    EXPECT_EQ(frame->info.timestamp, tickOf(slot));
    EXPECT_FALSE(frame->info.hasMetadata);
    EXPECT_EQ(frame->pixels.size(), std::size_t(40 * 10 * 4));
}

TEST_F(NDIOutputEngineTest, StatusGoesFromStartingToActiveToFrameCounts) {
    // The probe reports three connections, and that count should appear in the info of the
    // periodic statuses.
    probe_.setConnections(3);
    const Output output = ndiOutput(QStringLiteral("Wall"));
    service_->syncWithContext({output}, std::nullopt);

    // Right after the sync the status is already starting, with the library path in its info and
    // no frame time.
    const std::optional<OutputEngineStatus> first = status(output);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->state, OutputEngineState::starting);
    EXPECT_EQ(first->detail, QStringLiteral("Starting NDI sender…"));
    EXPECT_EQ(first->lastFrameAt, std::nullopt);
    EXPECT_EQ(first->info, (QMap<QString, QString>{{QStringLiteral("path"), kStandinPath}}));

    // Waiting for a count above 1 guarantees at least four statuses: starting, active, Frames: 1
    // and one later report.
    ASSERT_TRUE(waitForFramesStatus(output, 1));
    const QList<OutputEngineStatus> statuses = history(output);
    ASSERT_GE(statuses.size(), 4);
    EXPECT_EQ(statuses[1].state, OutputEngineState::running);
    EXPECT_EQ(statuses[1].detail, QStringLiteral("NDI sender active — 'Wall'"));
    EXPECT_TRUE(statuses[1].info.isEmpty());
    EXPECT_EQ(statuses[2].detail, QStringLiteral("Frames: 1"));
    // Each periodic report is running, has a frame time and carries the connection count in place
    // of the path.
    for (const OutputEngineStatus& periodic : statuses.mid(2)) {
        EXPECT_EQ(periodic.state, OutputEngineState::running);
        EXPECT_TRUE(periodic.lastFrameAt.has_value());
        EXPECT_EQ(periodic.info,
                  (QMap<QString, QString>{{QStringLiteral("connections"), QStringLiteral("3")}}));
    }
}

TEST_F(NDIOutputEngineTest, LogsTheSenderAndTheFirstFrameOnce) {
    const Output output = ndiOutput(QStringLiteral("Wall"), PixelSize{32, 18});
    service_->syncWithContext({output}, std::nullopt);
    // Three frames sent show that the sender and first-frame lines are logged once, not per frame.
    // 2304 bytes is 32 * 18 * 4.
    ASSERT_TRUE(waitUntil([&] { return probe_.frameCount("Wall") >= 3; }));

    const QStringList messages = log_.messages();
    EXPECT_EQ(messages.count(QStringLiteral("[NDI] Creating sender 'Wall'")), 1);
    EXPECT_EQ(messages.count(QStringLiteral("[NDI] Sender created successfully")), 1);
    EXPECT_EQ(
        messages.count(QStringLiteral("[NDI] First frame sent: 32x18, BGRA, buffer size=2304")), 1);
}

TEST_F(NDIOutputEngineTest, ContextUpdatesReachTheSentPixels) {
    const OneCanvasShow show;
    const Output output = ndiOutput(QStringLiteral("Wall"));
    service_->syncWithContext({output}, show.context({output}, kRed));
    ASSERT_TRUE(waitForFrame(output));

    // A new context alone, without a new sync, must change what the running sender sends.
    service_->updateRenderContext(show.context({output}, kBlue));
    EXPECT_TRUE(waitUntil([&] { return isFilledWith(*probe_.lastFrame("Wall"), kBlueBytes); }));
}

TEST_F(NDIOutputEngineTest, OutputsShowingOneCanvasSendIdenticalPixels) {
    const OneCanvasShow show;
    const Output left = ndiOutput(QStringLiteral("Left"), PixelSize{48, 27});
    const Output right = ndiOutput(QStringLiteral("Right"), PixelSize{48, 27});
    OutputRenderContext context = show.context({left, right}, kRed);
    // A patterned frame rather than a solid colour, so equal bytes show that both outputs scaled
    // the canvas alike.
    context.sourceFrames.insert(show.sourceId, frameOfImage(testing::patternFrame(64, 36)));
    service_->syncWithContext({left, right}, context);

    const std::optional<StandinFrame> leftFrame = waitForFrame(left);
    const std::optional<StandinFrame> rightFrame = waitForFrame(right);
    ASSERT_TRUE(leftFrame && rightFrame);
    EXPECT_EQ(leftFrame->pixels.size(), std::size_t(48 * 27 * 4));
    EXPECT_EQ(leftFrame->pixels, rightFrame->pixels);
}

TEST_F(NDIOutputEngineTest, RenameReplacesTheSenderAndTheFrameCountGoesOn) {
    // More frames than the new sender can send before the next once-a-second report.
    constexpr qint64 kFramesBeforeRename = 45;
    Output output = ndiOutput(QStringLiteral("Before"));
    service_->syncWithContext({output}, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return probe_.frameCount("Before") >= kFramesBeforeRename; }));

    // Changing the name must replace the sender, as the asserts below require.
    output.name = QStringLiteral("After");
    service_->syncWithContext({output}, std::nullopt);
    // Finds the first frame report after the sender named After became active, if one has arrived
    // yet.
    const auto reportAfterRename = [&]() -> std::optional<OutputEngineStatus> {
        const QList<OutputEngineStatus> statuses = history(output);
        const auto active = std::find_if(statuses.cbegin(), statuses.cend(), [](const auto& s) {
            return s.detail == QStringLiteral("NDI sender active — 'After'");
        });
        const auto report =
            std::find_if(active, statuses.cend(), [](const auto& s) { return framesIn(s) > 0; });
        return report == statuses.cend() ? std::nullopt : std::optional(*report);
    };
    ASSERT_TRUE(waitUntil([&] { return reportAfterRename().has_value(); }));

    const std::vector<StandinSender> senders = probe_.senders();
    // The probe holds both senders: the old one no longer alive and the new one named After.
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_FALSE(senders[0].isAlive);
    EXPECT_EQ(senders[1].name, "After");
    EXPECT_TRUE(senders[1].isAlive);
    // The new sender's first reported count exceeds everything the old one sent, so the count
    // carries on instead of restarting at zero.
    EXPECT_GT(framesIn(*reportAfterRename()), senders[0].frameCount);
}

TEST_F(NDIOutputEngineTest, ResolutionChangeKeepsTheSender) {
    Output output = ndiOutput(QStringLiteral("Wall"), PixelSize{32, 18});
    service_->syncWithContext({output}, std::nullopt);
    ASSERT_TRUE(waitForFrame(output));

    // A resize keeps the one sender alive and changes only the size of the frames it sends.
    output.resolution = PixelSize{16, 8};
    service_->syncWithContext({output}, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return probe_.lastFrame("Wall")->info.width == 16; }));
    const std::optional<StandinFrame> frame = probe_.lastFrame("Wall");
    EXPECT_EQ(frame->info.height, 8);
    EXPECT_EQ(frame->pixels.size(), std::size_t(16 * 8 * 4));
    ASSERT_EQ(probe_.senders().size(), 1u);
    EXPECT_TRUE(probe_.senders()[0].isAlive);
}

TEST_F(NDIOutputEngineTest, TakingAnOutputOffLiveRemovesItsSessionAndStatusAtOnce) {
    Output output = ndiOutput(QStringLiteral("Wall"));
    service_->syncWithContext({output}, std::nullopt);
    ASSERT_TRUE(waitForFramesStatus(output));

    // Going off live removes the status inside the sync call itself, while the sender shuts down
    // afterwards.
    output.isLive = false;
    service_->syncWithContext({output}, std::nullopt);
    EXPECT_FALSE(status(output).has_value());
    EXPECT_TRUE(waitUntil([&] { return !probe_.senders()[0].isAlive; }));
    processEventsFor(200);  // statuses still under way are dropped
    EXPECT_TRUE(service_->statusByOutputId().isEmpty());
}

TEST_F(NDIOutputEngineTest, OnlyEnabledLiveNDIOutputsGetSessions) {
    // Each output fails one condition: live, enabled or the NDI type.
    Output notLive = ndiOutput(QStringLiteral("Not live"));
    notLive.isLive = false;
    Output disabled = ndiOutput(QStringLiteral("Disabled"));
    disabled.isEnabled = false;
    Output syphon = ndiOutput(QStringLiteral("Syphon"));
    syphon.type = OutputType::syphonOutput;
    service_->syncWithContext({notLive, disabled, syphon}, std::nullopt);

    processEventsFor(200);
    EXPECT_TRUE(service_->statusByOutputId().isEmpty());
    EXPECT_TRUE(probe_.senders().empty());
}

TEST_F(NDIOutputEngineTest, DestroyingTheServiceDestroysEverySender) {
    const Output a = ndiOutput(QStringLiteral("A"));
    const Output b = ndiOutput(QStringLiteral("B"));
    service_->syncWithContext({a, b}, std::nullopt);
    ASSERT_TRUE(
        waitUntil([&] { return probe_.frameCount("A") > 0 && probe_.frameCount("B") > 0; }));

    // By the time reset returns, every sender the probe saw must have ended.
    service_.reset();
    for (const StandinSender& sender : probe_.senders()) {
        EXPECT_FALSE(sender.isAlive) << sender.name;
    }
}

TEST_F(NDIOutputEngineTest, AnOutputTooLargeToRenderReportsWhyAndSendsNothingUntilResized) {
    // 2^31 on each side is refused before any frame: the status goes straight from starting to
    // error and nothing is sent.
    Output output = ndiOutput(QStringLiteral("Huge"), PixelSize{qint64(1) << 31, qint64(1) << 31});
    service_->syncWithContext({output}, std::nullopt);

    ASSERT_TRUE(waitUntil([&] { return status(output)->state == OutputEngineState::error; }));
    EXPECT_EQ(status(output)->detail,
              QStringLiteral("resolution 2147483648×2147483648 is too large to render"));
    processEventsFor(200);
    EXPECT_EQ(probe_.frameCount("Huge"), 0);
    EXPECT_EQ(history(output).size(), 2);  // starting, then the error: never running

    // Resizing the same output to 16x8 lets it reach running and send frames.
    output.resolution = PixelSize{16, 8};
    service_->syncWithContext({output}, std::nullopt);
    ASSERT_TRUE(waitForFramesStatus(output));
    EXPECT_EQ(status(output)->state, OutputEngineState::running);
    EXPECT_EQ(probe_.lastFrame("Huge")->info.width, 16);
}

TEST_F(NDIOutputEngineTest, AnOutputGrownPastTheRasterLimitTurnsToAnError) {
    Output output = ndiOutput(QStringLiteral("Wall"));
    service_->syncWithContext({output}, std::nullopt);
    ASSERT_TRUE(waitForFramesStatus(output));

    // 40000x10 is only 400,000 pixels, while 1920x1080 renders elsewhere, so the limit that turns
    // this running output to error is not on area alone.
    output.resolution = PixelSize{40000, 10};
    service_->syncWithContext({output}, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return status(output)->state == OutputEngineState::error; }));
    EXPECT_EQ(status(output)->detail, QStringLiteral("resolution 40000×10 is too large to render"));
}

TEST_F(NDIOutputEngineTest, StoppingOneOutputLeavesTheOthersRunning) {
    const Output a = ndiOutput(QStringLiteral("A"));
    const Output b = ndiOutput(QStringLiteral("B"));
    service_->syncWithContext({a, b}, std::nullopt);
    ASSERT_TRUE(waitForFramesStatus(a) && waitForFramesStatus(b));

    const auto isAlive = [&](const std::string& name) {
        const std::vector<StandinSender> senders = probe_.senders();
        return std::any_of(senders.cbegin(), senders.cend(),
                           [&](const auto& s) { return s.name == name && s.isAlive; });
    };
    // Stopping one output removes its status at once and ends its sender, while B goes on sending
    // new frames.
    service_->stop(a.id);
    EXPECT_FALSE(status(a).has_value());
    EXPECT_TRUE(waitUntil([&] { return !isAlive("A"); }));
    const qint64 sentByB = probe_.frameCount("B");
    EXPECT_TRUE(waitUntil([&] { return probe_.frameCount("B") > sentByB; }));

    // stopAll empties the statuses immediately and ends B's sender too.
    service_->stopAll();
    EXPECT_TRUE(service_->statusByOutputId().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !isAlive("B"); }));
}

// Thousands of translucent full-canvas mappings take minutes to draw at 4K: stopping gives the
// frame up, so the session's thread ends without sending it.
TEST_F(NDIOutputEngineTest, DestroyingTheServiceDuringACostlyFrameGivesTheFrameUp) {
    const Output output = ndiOutput(QStringLiteral("Costly"), PixelSize{3840, 2160});
    const Canvas canvas = testing::canvasOfSize(3840, 2160);
    const QUuid sourceId = QUuid::createUuid();
    OutputRenderContext context;
    context.canvases = {canvas};
    // 4000 full-canvas mappings of a translucent source, each to be blended at 3840x2160.
    for (int i = 0; i < 4000; ++i) {
        context.mappings.append(testing::mappingOf(canvas.id, sourceId, {0, 0, 3840, 2160}));
    }
    context.routes = {{QUuid::createUuid(), canvas.id, output.id}};
    context.sourceFrames.insert(sourceId,
                                frameOfImage(testing::solidFrame(1920, 1080, qRgba(0, 0, 90, 90))));
    service_->syncWithContext({output}, context);
    // Running comes with the sender becoming active, before any frame is counted.
    ASSERT_TRUE(waitUntil([&] {
        const auto current = status(output);
        return current && current->state == OutputEngineState::running;
    }));

    // Destroying the engine during the first frame must leave the probe without any frame.
    service_.reset();
    EXPECT_EQ(probe_.frameCount("Costly"), 0);
}

// The detail is one short sentence; the paths tried go to the "tried" entry and the log.
TEST_F(NDIOutputEngineWithoutRuntimeTest, StatusGoesFromStartingToErrorSayingTheLibraryIsUnavailable) {
    // The loader failed on the missing path, and its full error is what the tried entry must
    // carry.
    ASSERT_TRUE(loader_.loadError().has_value());
    const QString loadError = *loader_.loadError();
    const QMap<QString, QString> tried{{QStringLiteral("tried"), loadError}};
    const Output output = ndiOutput(QStringLiteral("Wall"));
    service_->syncWithContext({output}, std::nullopt);

    // Both statuses carry the same short detail and tried entry, and there are exactly two:
    // starting, then error.
    EXPECT_EQ(status(output)->state, OutputEngineState::starting);
    EXPECT_EQ(status(output)->detail, QStringLiteral("NDI library unavailable"));
    EXPECT_EQ(status(output)->info, tried);
    ASSERT_TRUE(waitUntil([&] { return status(output)->state == OutputEngineState::error; }));
    EXPECT_EQ(status(output)->detail, QStringLiteral("NDI library unavailable"));
    EXPECT_EQ(status(output)->info, tried);
    EXPECT_EQ(history(output).size(), 2);
    EXPECT_TRUE(
        log_.messages().contains(QStringLiteral("[NDI] Library not available: ") + loadError));
}

}  // namespace
}  // namespace tavorin
