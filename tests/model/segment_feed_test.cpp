#include "model/segment_feed.h"
#include "support/project_fixtures.h"

#include <gtest/gtest.h>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

WallSplit splitOf(const QUuid& canvasId, const QList<std::pair<PixelRect, QUuid>>& segments) {
    WallSplit split{QUuid::createUuid(), canvasId, false, {}, std::nullopt};
    for (const auto& [rect, outputId] : segments) {
        split.segments.append(SplitSegment{QUuid::createUuid(), rect, outputId});
    }
    return split;
}

}  // namespace

TEST(SegmentFeed, ARouteWinsThenTheFirstSegmentInSplitOrder) {
    Project p = smallProject();
    const QUuid canvas = p.canvases[0].id;
    const QUuid routed = p.routes[0].outputId;
    const QUuid wallOutput = QUuid::createUuid();
    const QUuid loose = QUuid::createUuid();
    p.splits = {
        splitOf(canvas, {{PixelRect{0, 0, 10, 10}, routed}}),
        splitOf(canvas, {{PixelRect{0, 0, 5, 5}, loose}, {PixelRect{5, 0, 5, 5}, wallOutput}}),
        splitOf(canvas, {{PixelRect{9, 9, 1, 1}, wallOutput}})};

    EXPECT_EQ(segmentFeedOf(p, routed), std::nullopt);
    const std::optional<SegmentFeed> feed = segmentFeedOf(p, wallOutput);
    ASSERT_TRUE(feed.has_value());
    EXPECT_EQ(feed->splitId, p.splits[1].id);
    EXPECT_EQ(feed->canvasId, canvas);
    EXPECT_EQ(feed->segmentIndex, 1);
    EXPECT_EQ(feed->rect, (PixelRect{5, 0, 5, 5}));
    EXPECT_EQ(segmentFeedOf(p, QUuid::createUuid()), std::nullopt);
}
