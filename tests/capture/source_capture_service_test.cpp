#include "capture/source_capture_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tavorin {
namespace {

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

Source ndiSource() {
    Source source = placeholderSource();
    source.type = SourceType::ndi;
    source.isPlaceholder = false;
    return source;
}

qint64 frameKey(const SourceCaptureService& service, const Source& source) {
    return service.frames().value(source.id).cacheKey();
}

TEST(SourceCaptureService, DrawsAFrameForEveryPlaceholderSource) {
    const Source placeholder = placeholderSource();
    Source markedNDI = ndiSource();
    markedNDI.isPlaceholder = true;
    const Source live = ndiSource();
    SourceCaptureService service;
    service.syncSources({placeholder, markedNDI, live});

    ASSERT_TRUE(service.frames().contains(placeholder.id));
    const QImage frame = service.frames().value(placeholder.id);
    EXPECT_EQ(frame.size(), QSize(16, 8));
    EXPECT_EQ(frame.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(service.placeholderCache().value(placeholder.id).cacheKey(), frame.cacheKey());
    EXPECT_TRUE(service.frames().contains(markedNDI.id));
    EXPECT_FALSE(service.frames().contains(live.id));
    EXPECT_EQ(service.trackedSources().size(), 3);
    EXPECT_EQ(service.trackedSources().value(live.id), live);
}

TEST(SourceCaptureService, EmptyPlaceholderGetsOnePixel) {
    Source source = placeholderSource();
    source.pixelWidth = 0;
    source.pixelHeight = 0;
    SourceCaptureService service;
    service.syncSources({source});
    EXPECT_EQ(service.frames().value(source.id).size(), QSize(1, 1));
}

TEST(SourceCaptureService, RedrawsOnlyWhenAFieldOfThePatternChanges) {
    const Source source = placeholderSource(PlaceholderStyle::checker);
    SourceCaptureService service;
    service.syncSources({source});
    const qint64 drawn = frameKey(service, source);

    Source otherProvider = source;
    otherProvider.provider = SourceProvider{QStringLiteral("Resolume"), std::nullopt};
    service.syncSources({otherProvider});
    service.syncSources({otherProvider});
    EXPECT_EQ(frameKey(service, source), drawn);
    EXPECT_EQ(service.trackedSources().value(source.id), otherProvider);

    const std::vector<std::function<void(Source&)>> edits{
        [](Source& s) { s.placeholderStyle = PlaceholderStyle::gradient; },
        [](Source& s) { s.pixelWidth = 20; },
        [](Source& s) { s.pixelHeight = 10; },
        [](Source& s) { s.displayName = QStringLiteral("Left"); },
        [](Source& s) { s.name = QStringLiteral("Renamed"); },
        [](Source& s) { s.placeholderImageData = QByteArray("not an image"); },
    };
    Source edited = otherProvider;
    qint64 previous = drawn;
    for (const auto& edit : edits) {
        edit(edited);
        service.syncSources({edited});
        EXPECT_NE(frameKey(service, source), previous);
        previous = frameKey(service, source);
    }
}

TEST(SourceCaptureService, RemovedSourceLosesItsFrameAtOnce) {
    const Source kept = placeholderSource();
    const Source removed = placeholderSource(PlaceholderStyle::solidBlue);
    SourceCaptureService service;
    service.syncSources({kept, removed});
    service.syncSources({kept});

    EXPECT_FALSE(service.frames().contains(removed.id));
    EXPECT_FALSE(service.placeholderCache().contains(removed.id));
    EXPECT_FALSE(service.trackedSources().contains(removed.id));
    EXPECT_TRUE(service.frames().contains(kept.id));
}

TEST(SourceCaptureService, SourceThatStopsBeingAPlaceholderLosesItsPattern) {
    Source source = placeholderSource();
    source.type = SourceType::ndi;
    SourceCaptureService service;
    service.syncSources({source});
    ASSERT_TRUE(service.frames().contains(source.id));

    source.isPlaceholder = false;
    service.syncSources({source});
    EXPECT_FALSE(service.frames().contains(source.id));
    EXPECT_FALSE(service.placeholderCache().contains(source.id));
    EXPECT_TRUE(service.trackedSources().contains(source.id));
}

TEST(SourceCaptureService, StopAllForgetsEverything) {
    SourceCaptureService service;
    service.syncSources({placeholderSource(), ndiSource()});
    service.stopAll();
    EXPECT_TRUE(service.frames().isEmpty());
    EXPECT_TRUE(service.placeholderCache().isEmpty());
    EXPECT_TRUE(service.trackedSources().isEmpty());
}

}  // namespace
}  // namespace tavorin
