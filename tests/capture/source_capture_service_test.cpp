/*
 * These tests cover SourceCaptureService, which receives the project's sources through
 * syncSources, picks a backend for each from its CaptureRegistry and keeps every source it was
 * given in trackedSources(), with the latest frames in frames(). Placeholder frames are present as
 * soon as syncSources returns. A live backend delivers on a thread of its own, so those tests call
 * readSlots() in a loop until the frame arrives. The fixture registers a ColourCaptureBackend for
 * cameras, so open sources and released frames can be counted, and the last test checks which
 * backend the registry picks, including with builtinCaptureWithSyntheticSources.
 */
#include "capture/source_capture_service.h"
#include "io/builtin/builtin_technologies.h"
#include "support/colour_capture_backend.h"
#include "support/event_wait.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tavorin {
namespace {

// Solid red at 16×8, so one probed pixel and the size show which frame arrived.
Source placeholderSource(PlaceholderStyle style = PlaceholderStyle::solidRed) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Stage Left");
    source.type = SourceType::placeholder;
    source.pixelWidth = 16;
    source.pixelHeight = 8;
    source.placeholderStyle = style;
    source.isPlaceholder = true;
    return source;
}

// Same id scheme and size but of NDI type and not a placeholder, so no pattern may be drawn for
// it.
Source ndiSource() {
    Source source = placeholderSource();
    source.type = SourceType::ndi;
    source.isPlaceholder = false;
    return source;
}

// The frame id changes whenever a new frame replaces the old one, so comparing ids tells whether
// the source was drawn again.
quint64 frameId(const SourceCaptureService& service, const Source& source) {
    return idOf(service.frames().value(source.id));
}

TEST(SourceCaptureService, DrawsAFrameForEveryPlaceholderSource) {
    const Source placeholder = placeholderSource();
    Source markedNDI = ndiSource();
    markedNDI.isPlaceholder = true;
    const Source live = ndiSource();
    SourceCaptureService service(builtinTechnologies().captureRegistry());
    // The isPlaceholder flag counts more than the type: the NDI source marked as a placeholder
    // gets a pattern, while the unmarked one has no frame yet but is still tracked.
    service.syncSources({placeholder, markedNDI, live});

    ASSERT_TRUE(service.frames().contains(placeholder.id));
    const QImage frame = sharedImageOf(service.frames().value(placeholder.id));
    EXPECT_EQ(frame.size(), QSize(16, 8));
    EXPECT_EQ(frame.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_TRUE(service.frames().contains(markedNDI.id));
    EXPECT_FALSE(service.frames().contains(live.id));
    EXPECT_EQ(service.trackedSources().size(), 3);
    EXPECT_EQ(service.trackedSources().value(live.id), live);
}

TEST(SourceCaptureService, EmptyPlaceholderGetsOnePixel) {
    Source source = placeholderSource();
    source.pixelWidth = 0;
    source.pixelHeight = 0;
    SourceCaptureService service(builtinTechnologies().captureRegistry());
    service.syncSources({source});
    // A 0×0 placeholder still gets a frame of one pixel.
    EXPECT_EQ(sharedImageOf(service.frames().value(source.id)).size(), QSize(1, 1));
}

TEST(SourceCaptureService, RedrawsOnlyWhenAFieldOfThePatternChanges) {
    const Source source = placeholderSource(PlaceholderStyle::checker);
    SourceCaptureService service(builtinTechnologies().captureRegistry());
    service.syncSources({source});
    const quint64 drawn = frameId(service, source);

    Source otherProvider = source;
    otherProvider.provider = SourceProvider{QStringLiteral("Resolume"), std::nullopt};
    // A different provider alone does not change the pattern, so the frame id stays the same while
    // the tracked copy takes the new value.
    service.syncSources({otherProvider});
    service.syncSources({otherProvider});
    EXPECT_EQ(frameId(service, source), drawn);
    EXPECT_EQ(service.trackedSources().value(source.id), otherProvider);

    // Each edit touches one field that the picture depends on; style, size, both names and image
    // data all count.
    const std::vector<std::function<void(Source&)>> edits{
        [](Source& s) { s.placeholderStyle = PlaceholderStyle::gradient; },
        [](Source& s) { s.pixelWidth = 20; },
        [](Source& s) { s.pixelHeight = 10; },
        [](Source& s) { s.displayName = QStringLiteral("Left"); },
        [](Source& s) { s.name = QStringLiteral("Renamed"); },
        [](Source& s) { s.placeholderImageData = QByteArray("not an image"); },
    };
    Source edited = otherProvider;
    quint64 previous = drawn;
    for (const auto& edit : edits) {
        edit(edited);
        service.syncSources({edited});
        // Compared with the frame of the step before, so each edit must cause its own drawing.
        EXPECT_NE(frameId(service, source), previous);
        previous = frameId(service, source);
    }
}

TEST(SourceCaptureService, RemovedSourceLosesItsFrameAtOnce) {
    const Source kept = placeholderSource();
    const Source removed = placeholderSource(PlaceholderStyle::solidBlue);
    SourceCaptureService service(builtinTechnologies().captureRegistry());
    service.syncSources({kept, removed});
    // The removal takes effect inside syncSources, with no readSlots needed.
    service.syncSources({kept});

    EXPECT_FALSE(service.frames().contains(removed.id));
    EXPECT_FALSE(service.trackedSources().contains(removed.id));
    EXPECT_TRUE(service.frames().contains(kept.id));
}

TEST(SourceCaptureService, SourceThatStopsBeingAPlaceholderLosesItsPattern) {
    Source source = placeholderSource();
    source.type = SourceType::ndi;
    SourceCaptureService service(builtinTechnologies().captureRegistry());
    service.syncSources({source});
    ASSERT_TRUE(service.frames().contains(source.id));

    // Clearing the flag on an NDI source drops its pattern at once but keeps the source tracked
    // for its own backend.
    source.isPlaceholder = false;
    service.syncSources({source});
    EXPECT_FALSE(service.frames().contains(source.id));
    EXPECT_TRUE(service.trackedSources().contains(source.id));
}

TEST(SourceCaptureService, StopAllForgetsEverything) {
    SourceCaptureService service(builtinTechnologies().captureRegistry());
    service.syncSources({placeholderSource(), ndiSource()});
    service.stopAll();
    EXPECT_TRUE(service.frames().isEmpty());
    EXPECT_TRUE(service.trackedSources().isEmpty());
}

// A camera source served by a backend that delivers frames from a thread of its own.
class LiveCaptureTest : public ::testing::Test {
protected:
    // The registry owns the backend once it is added, and the service owns the registry from then
    // on, so backend_ stays valid as long as service_ lives.
    LiveCaptureTest() {
        auto registry = builtinTechnologies().captureRegistry();
        auto backend = std::make_unique<testing::ColourCaptureBackend>(SourceType::camera);
        backend_ = backend.get();
        registry->add(std::move(backend));
        service_ = std::make_unique<SourceCaptureService>(std::move(registry));
        camera_.type = SourceType::camera;
        // camera_ starts as a placeholder source for its id and size and is turned into a camera
        // that is not a placeholder.
        camera_.isPlaceholder = false;
    }

    QRgb newestPixel() const {
        return sharedImageOf(service_->frames().value(camera_.id)).pixel(3, 2);
    }

    Source camera_ = placeholderSource();
    testing::ColourCaptureBackend* backend_ = nullptr;
    std::unique_ptr<SourceCaptureService> service_;
};

TEST_F(LiveCaptureTest, EachTickTakesTheNewestFrameTheBackendDelivered) {
    backend_->setColour(qRgba(0, 255, 0, 255));
    service_->syncSources({camera_, placeholderSource()});
    // waitUntil polls the condition, and each readSlots call moves what the backend has delivered
    // into frames().
    ASSERT_TRUE(testing::waitUntil([&] {
        service_->readSlots();
        return newestPixel() == qRgba(0, 255, 0, 255);
    }));
    EXPECT_EQ(sharedImageOf(service_->frames().value(camera_.id)).size(), QSize(16, 8));
    // One frame for the camera and one for the placeholder.
    EXPECT_EQ(service_->frames().size(), 2);

    backend_->setColour(qRgba(0, 0, 255, 255));
    EXPECT_TRUE(testing::waitUntil([&] {
        service_->readSlots();
        return newestPixel() == qRgba(0, 0, 255, 255);
    }));
}

TEST_F(LiveCaptureTest, FramesNobodyReadsAreDroppedAndGivenBack) {
    service_->syncSources({camera_});
    // Without readSlots the backend keeps delivering; the service counts the unread frames as
    // dropped, and each one is given back to the backend.
    ASSERT_TRUE(testing::waitUntil([&] { return service_->droppedFrames(camera_.id) >= 20; }));
    EXPECT_GE(backend_->releasedFrames(), 20);
}

TEST_F(LiveCaptureTest, RemovingASourceClosesItInItsBackendAndFreesItsFrames) {
    service_->syncSources({camera_});
    // readSlots returns true once it has read a frame, which proves the camera was opened and is
    // delivering.
    ASSERT_TRUE(testing::waitUntil([&] { return service_->readSlots(); }));
    ASSERT_EQ(backend_->openSources(), 1);

    service_->syncSources({});
    // An empty source list closes the camera in its backend at once and clears its frame.
    EXPECT_EQ(backend_->openSources(), 0);
    EXPECT_TRUE(service_->frames().isEmpty());
}

// Stand-ins for live inputs when measuring: the sources named get a new 1080p frame every frame
// period, whatever their type; the others keep their own backend.
TEST(SourceCaptureService, SyntheticSourcesDeliverANewFrameEveryPeriodUntilRemoved) {
    const Source synthetic = ndiSource();
    const Source placeholder = placeholderSource();
    // The synthetic id belongs to an NDI source; the placeholder keeps the placeholder backend.
    SourceCaptureService service(builtinCaptureWithSyntheticSources({synthetic.id}));
    service.syncSources({synthetic, placeholder});

    QSet<qint64> keys;
    // Four distinct frame ids show that new frames keep arriving rather than a single one.
    ASSERT_TRUE(testing::waitUntil([&] {
        service.readSlots();
        keys.insert(frameId(service, synthetic));
        return keys.size() >= 4;
    }));
    const QImage frame = sharedImageOf(service.frames().value(synthetic.id));
    EXPECT_EQ(frame.size(), QSize(1920, 1080));
    EXPECT_EQ(sharedImageOf(service.frames().value(placeholder.id)).size(), QSize(16, 8));

    const qint64 placeholderKey = frameId(service, placeholder);
    service.syncSources({placeholder});
    // After 100 ms of events nothing new can be read, because the synthetic source was stopped and
    // the placeholder was not drawn again by the second sync.
    testing::processEventsFor(100);
    EXPECT_FALSE(service.readSlots());
    EXPECT_FALSE(service.frames().contains(synthetic.id));
    EXPECT_EQ(frameId(service, placeholder), placeholderKey);
}

TEST(CaptureRegistry, FindsTheBackendOfEachSourceTypeAndPlaceholdersFirst) {
    CaptureRegistry registry;
    auto camera = std::make_unique<testing::ColourCaptureBackend>(SourceType::camera);
    CaptureBackend* cameraBackend = camera.get();
    registry.add(std::move(camera));
    // backendFor by type returns the backend added for that type, or nullptr when none was added.
    EXPECT_EQ(registry.backendFor(SourceType::camera), cameraBackend);
    EXPECT_EQ(registry.backendFor(SourceType::ndi), nullptr);

    const std::unique_ptr<CaptureRegistry> standard = builtinTechnologies().captureRegistry();
    Source markedCamera = placeholderSource();
    markedCamera.type = SourceType::camera;
    ASSERT_NE(standard->backendFor(SourceType::placeholder), nullptr);
    // A source marked as a placeholder goes to the placeholder backend whatever its type;
    // unmarked, it goes to the backend of its type.
    EXPECT_EQ(standard->backendFor(markedCamera), standard->backendFor(SourceType::placeholder));
    markedCamera.isPlaceholder = false;
    EXPECT_EQ(standard->backendFor(markedCamera), standard->backendFor(SourceType::camera));
    EXPECT_NE(standard->backendFor(markedCamera), standard->backendFor(SourceType::placeholder));
    EXPECT_NE(standard->backendFor(SourceType::ndi), nullptr);
    EXPECT_NE(standard->backendFor(SourceType::decklink), nullptr);
    EXPECT_NE(standard->backendFor(SourceType::syphon), nullptr);

    markedCamera.isPlaceholder = true;
    const auto synthetic = builtinCaptureWithSyntheticSources({markedCamera.id});
    // An id named as synthetic overrides even the placeholder mark, while other placeholders still
    // get the placeholder backend.
    CaptureBackend* served = synthetic->backendFor(markedCamera);
    ASSERT_NE(served, nullptr);
    EXPECT_NE(served, synthetic->backendFor(SourceType::placeholder));
    EXPECT_NE(served, synthetic->backendFor(SourceType::camera));
    EXPECT_EQ(synthetic->backendFor(placeholderSource()),
              synthetic->backendFor(SourceType::placeholder));
}

}  // namespace
}  // namespace tavorin
