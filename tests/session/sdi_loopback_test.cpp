// Canvas A plays out of a simulated SDI card whose output is looped to another
// card's input; that input is a source on canvas B, which goes to an NDI output
// of the stand-in runtime.
#include "capture/capture_registry.h"
#include "io/sdi/decklink_capture_backend.h"
#include "io/placeholder/placeholder_capture_backend.h"
#include "io/sdi/decklink_output_engine.h"
#include "io/ndi/ndi_output_engine.h"
#include "outputs/output_engine_registry.h"
#include "io/sdi/decklink_bridge.h"
#include "io/sdi/decklink_loader.h"
#include "session/document_session.h"
#include "support/event_wait.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/temporary_log.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace tavorin {
namespace {

using testing::TemporaryLog;

using testing::waitUntil;
using Bgra = std::array<std::uint8_t, 4>;

const Bgra kRed{0, 0, 255, 255};
const Bgra kBlue{255, 0, 0, 255};

Canvas hdCanvas(const QString& name) {
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = name;
    canvas.pixelWidth = 1920;
    canvas.pixelHeight = 1080;
    return canvas;
}

Source placeholder(const QString& name, PlaceholderStyle style) {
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

Mapping mapping(const Canvas& canvas, const Source& source, PixelRect rect) {
    return {QUuid::createUuid(), canvas.id, source.id, rect, false};
}

Output liveOutput(const QString& name, OutputType type, PixelSize size) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = type;
    output.isEnabled = true;
    output.isLive = true;
    output.resolution = size;
    return output;
}

// Canvas A: red left half, blue right half, to the SDI output of card 1. Canvas
// B: the input of card 2 (persistent id 1002) over all of it, to the NDI output
// "Loop".
Project loopbackProject() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Loopback");
    const Canvas canvasA = hdCanvas(QStringLiteral("A"));
    const Canvas canvasB = hdCanvas(QStringLiteral("B"));
    const Source red = placeholder(QStringLiteral("Red"), PlaceholderStyle::solidRed);
    const Source blue = placeholder(QStringLiteral("Blue"), PlaceholderStyle::solidBlue);
    Source card;
    card.id = QUuid::createUuid();
    card.name = QStringLiteral("Simulated Card 2");
    card.type = SourceType::decklink;
    card.pixelWidth = 1920;
    card.pixelHeight = 1080;
    card.externalId = QStringLiteral("decklink:1002");
    Output sdi =
        liveOutput(QStringLiteral("Card Out"), OutputType::sdiOutput, PixelSize{1920, 1080});
    sdi.device = QStringLiteral("Simulated Card 1");
    sdi.frameRate = 30.0;
    const Output ndi = liveOutput(QStringLiteral("Loop"), OutputType::ndiOutput, PixelSize{64, 36});
    project.canvases = {canvasA, canvasB};
    project.sources = {red, blue, card};
    project.mappings = {mapping(canvasA, red, PixelRect{0, 0, 960, 1080}),
                        mapping(canvasA, blue, PixelRect{960, 0, 960, 1080}),
                        mapping(canvasB, card, PixelRect{0, 0, 1920, 1080})};
    project.outputs = {sdi, ndi};
    project.routes = {{QUuid::createUuid(), canvasA.id, sdi.id},
                      {QUuid::createUuid(), canvasB.id, ndi.id}};
    return project;
}

Bgra pixelAt(const StandinFrame& frame, int x, int y) {
    const std::size_t offset =
        std::size_t(y) * std::size_t(frame.info.lineStrideInBytes) + std::size_t(x) * 4;
    return {frame.pixels[offset], frame.pixels[offset + 1], frame.pixels[offset + 2],
            frame.pixels[offset + 3]};
}

class SdiLoopbackTest : public ::testing::Test {
protected:
    SdiLoopbackTest() {
        qputenv("TAVORIN_DECKLINK_SIM", "");  // the default cards: 1 looped to 2
        bridge_ = std::make_unique<DeckLinkBridge>(QStringLiteral(SDI_SIM_DRIVER_PATH));
        deckLink_ = std::make_unique<DeckLinkLoader>(*bridge_);
        qunsetenv("TAVORIN_DECKLINK_SIM");
    }

    std::unique_ptr<DocumentSession> session(Project project) const {
        auto engines = std::make_unique<OutputEngineRegistry>();
        engines->add(std::make_unique<NDIOutputEngine>(ndi_));
        engines->add(std::make_unique<DeckLinkOutputEngine>(*deckLink_));
        auto capture = std::make_unique<CaptureRegistry>();
        capture->add(std::make_unique<PlaceholderCaptureBackend>());
        capture->add(std::make_unique<DeckLinkCaptureBackend>(*deckLink_));
        return std::make_unique<DocumentSession>(std::move(project), std::move(engines),
                                                 std::move(capture));
    }

    TemporaryLog log_;
    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    NDILoader ndi_{{QStringLiteral(NDI_STANDIN_PATH)}};
    std::unique_ptr<DeckLinkBridge> bridge_;
    std::unique_ptr<DeckLinkLoader> deckLink_;
};

TEST_F(SdiLoopbackTest, NdiOutputOfCanvasBShowsCanvasAThroughTheLoopedCards) {
    auto played = session(loopbackProject());
    played->start();
    const bool looped = waitUntil(
        [&] {
            const auto frame = probe_.lastFrame("Loop");
            return frame && pixelAt(*frame, 8, 18) == kRed && pixelAt(*frame, 56, 18) == kBlue;
        },
        20000);
    EXPECT_TRUE(looped);
    const QStringList messages = log_.messages();
    EXPECT_TRUE(messages.contains(QStringLiteral("[DeckLink] Output opened successfully")));
    EXPECT_TRUE(messages.contains(QStringLiteral("[DeckLink Capture] Input opened on device 1")));
    played->shutdown();
}

// Two sources of the same card, the second flagged as a placeholder: both show the card's
// frames (the flag plays no part for an SDI source), from one opened input.
TEST_F(SdiLoopbackTest, TwoSourcesOfOneCardBothShowItFromOneInput) {
    Project project = loopbackProject();
    Source second = project.sources[2];
    second.id = QUuid::createUuid();
    second.name = QStringLiteral("Simulated Card 2 again");
    second.isPlaceholder = true;
    second.placeholderStyle = PlaceholderStyle::solidGreen;
    project.sources << second;
    const QUuid canvasB = project.canvases[1].id;
    project.mappings[2].rect = PixelRect{0, 0, 960, 1080};
    project.mappings << mapping(project.canvases[1], second, PixelRect{960, 0, 960, 1080});
    ASSERT_EQ(project.mappings[2].canvasId, canvasB);

    auto played = session(project);
    played->start();
    // Each half of the NDI frame shows the whole looped picture: red, then blue.
    const bool bothShown = waitUntil(
        [&] {
            const auto frame = probe_.lastFrame("Loop");
            return frame && pixelAt(*frame, 4, 18) == kRed && pixelAt(*frame, 28, 18) == kBlue &&
                   pixelAt(*frame, 36, 18) == kRed && pixelAt(*frame, 60, 18) == kBlue;
        },
        20000);
    EXPECT_TRUE(bothShown);
    EXPECT_EQ(log_.messages().count(QStringLiteral("[DeckLink Capture] Input opened on device 1")),
              1);
    played->shutdown();
}

}  // namespace
}  // namespace tavorin
