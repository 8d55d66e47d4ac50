#include "session/document_session.h"
#include "io/ndi/ndi_receive_backend.h"
#include "support/colour_capture_backend.h"
#include "support/event_wait.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/output_engines.h"
#include "support/temporary_log.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavorin {
namespace {

using testing::TemporaryLog;

using testing::waitUntil;

using Bgra = std::array<std::uint8_t, 4>;
const Bgra kRed{0, 0, 255, 255};
const Bgra kBlue{255, 0, 0, 255};
const Bgra kGreen{0, 255, 0, 255};
const Bgra kBlack{0, 0, 0, 255};

// An 8 × 8 placeholder source with a fresh id, so each call gives a distinct source.
Source solidSource(const QString& name, PlaceholderStyle style) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = name;
    source.type = SourceType::placeholder;
    source.pixelWidth = 8;
    source.pixelHeight = 8;
    source.placeholderStyle = style;
    source.isPlaceholder = true;
    return source;
}

Canvas canvas(const QString& name) {
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = name;
    canvas.pixelWidth = 64;
    canvas.pixelHeight = 36;
    return canvas;
}

// The rectangle spans the whole canvas, so the source fills it.
Mapping coverMapping(const Canvas& canvas, const Source& source) {
    return {QUuid::createUuid(), canvas.id, source.id,
            PixelRect{0, 0, canvas.pixelWidth, canvas.pixelHeight}, false};
}

// One 64 × 36 canvas covered by a red placeholder, sent live at 32 × 18 as "Wall"; a blue
// placeholder is mapped on a second canvas that nothing shows.
Project wallProject() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Wall");
    const Canvas wall = canvas(QStringLiteral("Wall"));
    const Canvas spare = canvas(QStringLiteral("Spare"));
    const Source red = solidSource(QStringLiteral("Red"), PlaceholderStyle::solidRed);
    const Source blue = solidSource(QStringLiteral("Blue"), PlaceholderStyle::solidBlue);
    Output output;
    output.id = QUuid::createUuid();
    output.name = QStringLiteral("Wall");
    output.type = OutputType::ndiOutput;
    output.isLive = true;
    output.resolution = PixelSize{32, 18};
    project.canvases = {wall, spare};
    project.sources = {red, blue};
    project.mappings = {coverMapping(wall, red), coverMapping(spare, blue)};
    project.outputs = {output};
    project.routes = {{QUuid::createUuid(), wall.id, output.id}};
    project.splits = {{QUuid::createUuid(), wall.id, false, {}}};
    return project;
}

class DocumentSessionTest : public ::testing::Test {
protected:
    DocumentSessionTest()
        : session_(std::make_unique<DocumentSession>(wallProject(), testing::ndiEngines(loader_))) {
    }

    const Project& project() const { return session_->store().project(); }

    // Works on a copy and hands the whole result to setProject, so each call gives the session one
    // complete replacement.
    void edit(const std::function<void(Project&)>& change) {
        Project next = project();
        change(next);
        session_->store().setProject(next);
    }

    std::optional<StandinFrame> lastFrame() const { return probe_.lastFrame("Wall"); }

    // Every pixel of the newest frame has this colour.
    bool showsOnly(const Bgra& bgra) const {
        const std::optional<StandinFrame> frame = lastFrame();
        // A missing or empty frame counts as no match, so a wait cannot pass before anything was
        // sent.
        if (!frame || frame->pixels.empty()) {
            return false;
        }
        // Steps through the frame 4 bytes at a time, comparing B, G, R and A.
        for (std::size_t i = 0; i < frame->pixels.size(); i += 4) {
            if (!std::equal(bgra.begin(), bgra.end(), frame->pixels.begin() + qsizetype(i))) {
                return false;
            }
        }
        return true;
    }

    // Left half one colour, right half another.
    bool showsHalves(const Bgra& left, const Bgra& right) const {
        const std::optional<StandinFrame> frame = lastFrame();
        // Only a frame at the 32 × 18 output size qualifies, which is 2304 bytes. Columns 0 to 15
        // must match left, and columns 16 to 31 must match right.
        if (!frame || frame->pixels.size() != 32 * 18 * 4) {
            return false;
        }
        for (int y = 0; y < 18; ++y) {
            for (int x = 0; x < 32; ++x) {
                const auto pixel = frame->pixels.begin() + (y * 32 + x) * 4;
                const Bgra& expected = x < 16 ? left : right;
                if (!std::equal(expected.begin(), expected.end(), pixel)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The tick is stopped, so that only the change triggers hand the outputs new contexts.
    void startWithoutTick() {
        session_->start();
        session_->stopFrameRefreshTimer();
        // Waiting for red gives each test a known starting picture, so the next colour can only
        // come from that test's edit.
        ASSERT_TRUE(waitUntil([&] { return showsOnly(kRed); }));
    }

    TemporaryLog log_;
    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    NDILoader loader_{{QStringLiteral(NDI_STANDIN_PATH)}};
    // Declared last, so it is built after, and destroyed before, the log, probe and loader it
    // uses.
    std::unique_ptr<DocumentSession> session_;
};

TEST_F(DocumentSessionTest, StartSendsTheLiveOutputsAndRunsTheTick) {
    // Before start, nothing runs and no output has a status.
    EXPECT_FALSE(session_->isFrameRefreshRunning());
    EXPECT_TRUE(session_->outputEngines().statusByOutputId().isEmpty());

    session_->start();
    EXPECT_TRUE(session_->isStarted());
    EXPECT_TRUE(session_->isFrameRefreshRunning());
    // Both sources are captured, including blue, whose canvas no output shows.
    EXPECT_EQ(session_->sourceCapture().frames().size(), 2);
    EXPECT_TRUE(session_->outputEngines().statusByOutputId().contains(project().outputs[0].id));
    EXPECT_TRUE(waitUntil([&] { return showsOnly(kRed); }));
}

TEST_F(DocumentSessionTest, RenderContextHoldsTheProjectAndTheNewestFrames) {
    session_->start();
    const OutputRenderContext context = session_->buildRenderContext();
    EXPECT_EQ(context.canvases, project().canvases);
    EXPECT_EQ(context.mappings, project().mappings);
    EXPECT_EQ(context.sources, project().sources);
    EXPECT_EQ(context.routes, project().routes);
    // One frame per source, keyed by source id, and each must equal the capture's current frame.
    EXPECT_EQ(context.sourceFrames.keys().size(), 2);
    for (const Source& source : project().sources) {
        EXPECT_EQ(context.sourceFrames.value(source.id),
                  session_->sourceCapture().frames().value(source.id));
    }
}

TEST_F(DocumentSessionTest, MappingEditReachesTheSentPixels) {
    startWithoutTick();
    // The red source now covers the left half of the 64-wide canvas. At 32 × 18 that is columns 0
    // to 15, and the uncovered rest is black.
    edit([](Project& p) { p.mappings[0].rect = PixelRect{0, 0, 32, 36}; });
    EXPECT_TRUE(waitUntil([&] { return showsHalves(kRed, kBlack); }));
}

TEST_F(DocumentSessionTest, RouteEditReachesTheSentPixels) {
    startWithoutTick();
    // The output now shows the spare canvas, which the blue source covers.
    edit([](Project& p) { p.routes[0].canvasId = p.canvases[1].id; });
    EXPECT_TRUE(waitUntil([&] { return showsOnly(kBlue); }));
}

TEST_F(DocumentSessionTest, SourceEditRedrawsItsPlaceholderAndReachesTheSentPixels) {
    startWithoutTick();
    edit([](Project& p) { p.sources[0].placeholderStyle = PlaceholderStyle::solidGreen; });
    EXPECT_TRUE(waitUntil([&] { return showsOnly(kGreen); }));
}

TEST_F(DocumentSessionTest, LargePlaceholderIsDrawnNoLargerThanItIsShown) {
    edit([](Project& p) {
        p.sources[0].pixelWidth = 20000;
        p.sources[0].pixelHeight = 10000;
    });
    session_->start();
    const QUuid red = project().sources[0].id;
    // Its own preview fits 320 x 160; halved from 20000 x 10000 until within twice that.
    EXPECT_EQ(sharedImageOf(session_->sourceCapture().frames().value(red)).size(), QSize(625, 313));

    // With the output at 3200 × 1800 the limit is twice that, 6400 × 3600. Each side halves twice,
    // 20000 to 5000 and 10000 to 2500, so the larger output gives a larger drawing.
    edit([](Project& p) { p.outputs[0].resolution = PixelSize{3200, 1800}; });
    EXPECT_EQ(sharedImageOf(session_->sourceCapture().frames().value(red)).size(),
              QSize(5000, 2500));
}

// A pattern too large to draw at once is drawn on a thread of its own. The output sends nothing
// until it is there, then the pattern itself: never the empty box in its place first.
TEST_F(DocumentSessionTest, AnOutputWaitsForALargePatternInsteadOfShowingAnEmptyBoxFirst) {
    edit([](Project& p) {
        p.sources[0].pixelWidth = 4100;
        p.sources[0].pixelHeight = 4100;
        p.outputs[0].resolution = PixelSize{4100, 4100};
    });
    session_->start();
    session_->stopFrameRefreshTimer();  // the drawn pattern is not taken from its slot
    const QUuid red = project().sources[0].id;
    // Right after start the pattern is still being drawn, so the source is listed as awaiting its
    // frame.
    EXPECT_TRUE(session_->sourceCapture().sourcesAwaitingFrames().contains(red));
    testing::processEventsFor(400);
    EXPECT_EQ(probe_.frameCount("Wall"), 0);

    session_->startFrameRefreshTimer();
    EXPECT_TRUE(waitUntil([&] { return showsOnly(kRed); }));
    EXPECT_FALSE(session_->sourceCapture().sourcesAwaitingFrames().contains(red));
    // The output is 4100 × 4100, so the limit is 8200 × 8200 and the pattern is kept at full size.
    EXPECT_EQ(sharedImageOf(session_->sourceCapture().frames().value(red)).size(),
              QSize(4100, 4100));
}

TEST_F(DocumentSessionTest, OutputEditsResynchroniseTheOutputs) {
    startWithoutTick();
    const QUuid outputId = project().outputs[0].id;
    edit([](Project& p) { p.outputs[0].isLive = false; });
    EXPECT_FALSE(session_->outputEngines().statusByOutputId().contains(outputId));
    EXPECT_TRUE(waitUntil([&] { return !probe_.senders()[0].isAlive; }));

    // Going live again under a new name brings the status back, and frames then appear under "Wall
    // 2".
    edit([](Project& p) {
        p.outputs[0].isLive = true;
        p.outputs[0].name = QStringLiteral("Wall 2");
    });
    EXPECT_TRUE(session_->outputEngines().statusByOutputId().contains(outputId));
    EXPECT_TRUE(waitUntil([&] { return probe_.frameCount("Wall 2") > 0; }));
}

// Moving a mapping, as a drag does on every pointer move, reaches the pixels without restarting
// the live output: the same sender goes on sending and its frame count goes on growing.
TEST_F(DocumentSessionTest, MovingAMappingKeepsTheLiveOutputSending) {
    session_->start();
    const QUuid outputId = project().outputs[0].id;
    const auto framesSent = [&] {
        return session_->outputEngines().frameStatsByOutputId().value(outputId).framesSent;
    };
    // More than two frames sent before the drag gives a baseline for the counter.
    ASSERT_TRUE(waitUntil([&] { return showsOnly(kRed) && framesSent() > 2; }));
    const qint64 sentBefore = framesSent();
    // Sixteen transactions with widths from 62 down to 32 in steps of 2, each tagged "drag". Only
    // the last width, 32, decides the final picture.
    for (int w = 62; w >= 32; w -= 2) {
        session_->store().transact(QStringLiteral("Move Mapping"),
                                   [w](Project& p) { p.mappings[0].rect = PixelRect{0, 0, w, 36}; },
                                   QStringLiteral("drag"));
    }
    EXPECT_TRUE(waitUntil([&] { return showsHalves(kRed, kBlack); }));
    // The counter must not fall below its earlier value, and a single live sender shows that no
    // second sender was made.
    EXPECT_GE(framesSent(), sentBefore);
    ASSERT_EQ(probe_.senders().size(), 1u);
    EXPECT_TRUE(probe_.senders()[0].isAlive);
}

TEST_F(DocumentSessionTest, SplitsOnlyEditLeavesCaptureAndOutputsAlone) {
    startWithoutTick();
    const quint64 redFrame =
        idOf(session_->sourceCapture().frames().value(project().sources[0].id));
    edit([](Project& p) { p.splits[0].allowOverlap = true; });
    // An unchanged id means the split edit did not redraw the source.
    EXPECT_EQ(idOf(session_->sourceCapture().frames().value(project().sources[0].id)), redFrame);
    EXPECT_EQ(probe_.senders().size(), 1u);
    EXPECT_TRUE(showsOnly(kRed));
}

TEST_F(DocumentSessionTest, ShutdownStopsTheTickAndCaptureAndDestructionStopsTheSenders) {
    session_->start();
    ASSERT_TRUE(waitUntil([&] { return probe_.frameCount("Wall") > 0; }));
    session_->shutdown();
    // Shutdown stops the tick and empties the capture frames but leaves the sender alive; only
    // destroying the session ends the sender.
    EXPECT_FALSE(session_->isFrameRefreshRunning());
    EXPECT_TRUE(session_->sourceCapture().frames().isEmpty());
    EXPECT_TRUE(probe_.senders()[0].isAlive);

    session_.reset();
    EXPECT_FALSE(probe_.senders()[0].isAlive);
}

TEST_F(DocumentSessionTest, FramesFromABackendThreadReachTheOutputsPixels) {
    // The test sets this camera backend's colour directly. The raw pointer stays usable after the
    // unique_ptr moves into the registry.
    auto capture = builtinTechnologies().captureRegistry();
    auto camera = std::make_unique<testing::ColourCaptureBackend>(SourceType::camera);
    testing::ColourCaptureBackend* backend = camera.get();
    capture->add(std::move(camera));
    backend->setColour(qRgba(0, 255, 0, 255));
    Project project = wallProject();
    project.sources[0].type = SourceType::camera;
    project.sources[0].isPlaceholder = false;
    // Replacing session_ destroys the fixture's session, which was never started.
    session_ = std::make_unique<DocumentSession>(project, testing::ndiEngines(loader_),
                                                 std::move(capture));

    session_->start();
    // qRgba(0, 255, 0, 255) is green, which the frame holds as kGreen's bytes.
    ASSERT_TRUE(waitUntil([&] { return showsOnly(kGreen); }));
    backend->setColour(qRgba(0, 0, 255, 255));
    EXPECT_TRUE(waitUntil([&] { return showsOnly(kBlue); }));
}

// Canvas A is sent as NDI output "Wall"; project B shows the NDI source "(Wall)" on its canvas
// and sends that as "Wall B": B's picture is A's.
TEST_F(DocumentSessionTest, AnNDISourceShowsWhatAnotherProjectSends) {
    Project second = wallProject();
    second.outputs[0].name = QStringLiteral("Wall B");
    second.sources[0].type = SourceType::ndi;
    second.sources[0].isPlaceholder = false;
    second.sources[0].name = QStringLiteral("(Wall)");
    auto capture = builtinTechnologies().captureRegistry();
    capture->add(std::make_unique<NDIReceiveBackend>(&loader_));
    // The second session's capture registry adds an NDI receiver that uses the same loader, so it
    // can pick up what session_ sends.
    DocumentSession receiving(second, testing::ndiEngines(loader_), std::move(capture));

    session_->start();
    receiving.start();
    const auto showsRed = [&] {
        const std::optional<StandinFrame> frame = probe_.lastFrame("Wall B");
        // Checks one pixel, at x = 16, y = 9, whose byte offset is 4 × (9 × 32 + 16) = 1216.
        return frame && frame->pixels.size() == 32 * 18 * 4 &&
               std::equal(kRed.begin(), kRed.end(), frame->pixels.begin() + 4 * (9 * 32 + 16));
    };
    EXPECT_TRUE(waitUntil(showsRed));

    receiving.store().transact(QStringLiteral("Delete Source"),
                               [](Project& project) { project.sources.removeFirst(); });
    // Checked without waiting: the deleted source's frame must be gone as soon as transact
    // returns. second still holds the deleted source's id.
    EXPECT_FALSE(receiving.sourceCapture().frames().contains(second.sources[0].id));
}

}  // namespace
}  // namespace tavorin
