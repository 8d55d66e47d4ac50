/*
 * Checks a project against its structural rules and returns a list of issues; it never changes the
 * project. `ValidationRun` builds id lookup tables once and then runs its checks in a fixed order:
 * canvas sizes, canvas coverage, sources, outputs, each mapping, each route, each split, and
 * outputs shared by segments. That order fixes the order of the returned issues. Rect tests go
 * through `lessThanSum`, so edges near the 64-bit limits compare exactly. `fits` is public and
 * also used within the run, and it accepts the same aspect ratio within 0.01.
 */
#include "store/project_validator.h"

#include "model/segment_overlap.h"
#include "store/record_lookup.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace tavorin {

namespace {

// a < b + c, exact even where b + c leaves the 64-bit range.
bool lessThanSum(qint64 a, qint64 b, qint64 c) {
    qint64 sum = 0;
    // An overflow happens only when `b` and `c` share a sign, so the sign of `c` shows which way
    // the true sum escaped. Above the maximum, every `a` is smaller; below the minimum, none is.
    if (__builtin_add_overflow(b, c, &sum)) {
        return c > 0;
    }
    return a < sum;
}

bool isPositive(const PixelSize& size) {
    return size.w >= 1 && size.h >= 1;
}

bool hasArea(const PixelRect& rect) {
    return isPositive({rect.w, rect.h});
}

bool liesInside(const PixelRect& rect, const PixelSize& canvas) {
    // Right and bottom edges may touch the canvas edge: on a 1920-wide canvas, x 1000 with w 920
    // ends at 1920 and is inside, while w 921 is not.
    return rect.x >= 0 && rect.y >= 0 && !lessThanSum(canvas.w, rect.x, rect.w) &&
           !lessThanSum(canvas.h, rect.y, rect.h);
}

bool overlap(const PixelRect& a, const PixelRect& b) {
    // Strict on all four sides, so rects that only share an edge do not overlap: x 0 w 100 and x
    // 100 w 50 give 100 < 100, which is false.
    return lessThanSum(a.x, b.x, b.w) && lessThanSum(b.x, a.x, a.w) && lessThanSum(a.y, b.y, b.h) &&
           lessThanSum(b.y, a.y, a.h);
}

PixelSize sizeOf(const Canvas& canvas) {
    return {canvas.pixelWidth, canvas.pixelHeight};
}

double aspect(const PixelSize& size) {
    // This is only reached from `fits` after both sizes are checked positive, so the height is
    // never zero here.
    return double(size.w) / double(size.h);
}

// One pass over one project: the lookup tables and the issues found so far.
class ValidationRun {
public:
    explicit ValidationRun(const Project& project)
        : project_(project),
          canvases_(firstById(project.canvases)),
          sources_(firstById(project.sources)),
          outputs_(firstById(project.outputs)) {}

    // Each check appends to `issues_`, so the order of the calls is the order the caller sees the
    // issues in.
    QList<ValidationIssue> run() {
        checkCanvasSizes();
        checkCanvasesServed();
        checkSources();
        checkOutputs();
        for (const Mapping& mapping : project_.mappings) {
            checkMapping(mapping);
        }
        for (const CanvasOutputRoute& route : project_.routes) {
            checkRoute(route);
        }
        for (const WallSplit& split : project_.splits) {
            checkSplit(split);
        }
        checkOutputsInSeveralSegments();
        return issues_;
    }

private:
    void checkCanvasSizes() {
        for (const Canvas& canvas : project_.canvases) {
            if (!isPositive(sizeOf(canvas))) {
                issues_ << ValidationIssue::canvasDimensionNonPositive(canvas.id, canvas.pixelWidth,
                                                                       canvas.pixelHeight);
            }
        }
    }

    // A canvas is served by any route, or by its first split when that has segments.
    void checkCanvasesServed() {
        QSet<QUuid> routed;
        for (const CanvasOutputRoute& route : project_.routes) {
            routed.insert(route.canvasId);
        }
        const QHash<QUuid, const WallSplit*> firstSplits = firstSplitByCanvas();
        for (const Canvas& canvas : project_.canvases) {
            // `value` gives nullptr for a canvas with no split. Only the first split per canvas
            // counts, so a later split with segments does not serve a canvas whose first split is
            // empty.
            const WallSplit* split = firstSplits.value(canvas.id);
            const bool served =
                routed.contains(canvas.id) || (split != nullptr && !split->segments.isEmpty());
            if (!served) {
                issues_ << ValidationIssue::canvasMissingOutput(canvas.id);
            }
        }
    }

    QHash<QUuid, const WallSplit*> firstSplitByCanvas() const {
        QHash<QUuid, const WallSplit*> first;
        // The pointers point into `project_.splits`, which the run never changes, so they stay
        // valid for the whole run.
        for (const WallSplit& split : project_.splits) {
            if (!first.contains(split.canvasId)) {
                first.insert(split.canvasId, &split);
            }
        }
        return first;
    }

    void checkSources() {
        for (const Source& source : project_.sources) {
            if (!isPositive({source.pixelWidth, source.pixelHeight})) {
                issues_ << ValidationIssue::sourceDimensionNonPositive(source.id, source.pixelWidth,
                                                                       source.pixelHeight);
            }
            const bool noImage =
                !source.placeholderImageData || source.placeholderImageData->isEmpty();
            if (source.placeholderStyle == PlaceholderStyle::image && noImage) {
                issues_ << ValidationIssue::sourcePlaceholderImageMissing(source.id);
            }
        }
    }

    void checkOutputs() {
        for (const Output& output : project_.outputs) {
            // An output with no resolution is not an issue here, and `checkFit` skips it too.
            if (output.resolution && !isPositive(*output.resolution)) {
                issues_ << ValidationIssue::outputResolutionInvalid(output.id, output.resolution->w,
                                                                    output.resolution->h);
            }
        }
    }

    void checkMapping(const Mapping& mapping) {
        const Canvas* canvas = canvases_.value(mapping.canvasId);
        if (canvas == nullptr) {
            issues_ << ValidationIssue::mappingMissingCanvas(mapping.id, mapping.canvasId);
            // With no canvas there is no size to check the rect against, so the other checks are
            // skipped. A missing source below does not stop the rect checks.
            return;
        }
        if (!sources_.contains(mapping.sourceId)) {
            issues_ << ValidationIssue::mappingMissingSource(mapping.id, mapping.sourceId);
        }
        if (!hasArea(mapping.rect)) {
            issues_ << ValidationIssue::mappingRectInvalid(mapping.id, mapping.rect);
        } else if (!mapping.allowOverflow && !liesInside(mapping.rect, sizeOf(*canvas))) {
            issues_ << ValidationIssue::mappingOutOfBounds(mapping.id, canvas->id, mapping.rect,
                                                           sizeOf(*canvas));
        }
    }

    void checkRoute(const CanvasOutputRoute& route) {
        const Canvas* canvas = canvases_.value(route.canvasId);
        if (canvas == nullptr) {
            issues_ << ValidationIssue::routeMissingCanvas(route.id, route.canvasId);
            return;
        }
        const Output* output = outputs_.value(route.outputId);
        if (output == nullptr) {
            issues_ << ValidationIssue::routeMissingOutput(route.id, route.outputId);
            return;
        }
        checkFit(*output, sizeOf(*canvas));
    }

    void checkSplit(const WallSplit& split) {
        const Canvas* canvas = canvases_.value(split.canvasId);
        if (canvas == nullptr) {
            issues_ << ValidationIssue::splitMissingCanvas(split.id, split.canvasId);
            return;
        }
        for (const SplitSegment& segment : split.segments) {
            checkSegment(split, segment, sizeOf(*canvas));
        }
        if (!split.allowOverlap) {
            checkOverlaps(split);
        }
        checkBlend(split);
    }

    // A blend is as wide as each overlap at most.
    void checkBlend(const WallSplit& split) {
        // Both the blend and its width are optional, and each missing layer means there is nothing
        // to compare.
        if (!split.blend || !split.blend->width) {
            return;
        }
        const QList<SplitSegment>& segments = split.segments;
        for (qsizetype p = 0; p < segments.size(); ++p) {
            // Each unordered pair is visited once. Pairs without a side overlap are skipped, and a
            // blend 64 wide over a 48-pixel overlap is reported with both numbers.
            for (qsizetype q = p + 1; q < segments.size(); ++q) {
                const std::optional<SideOverlap> shared =
                    sideOverlapOf(segments[p].rect, segments[q].rect);
                if (shared && *split.blend->width > shared->extent) {
                    issues_ << ValidationIssue::splitBlendWiderThanOverlap(
                        split.id, segments[p].id, segments[q].id, *split.blend->width,
                        shared->extent);
                }
            }
        }
    }

    // An output that no route feeds is driven by the first segment that names it; every later
    // one is told.
    void checkOutputsInSeveralSegments() {
        QSet<QUuid> routed;
        for (const CanvasOutputRoute& route : project_.routes) {
            routed.insert(route.outputId);
        }
        QHash<QUuid, std::pair<QUuid, QUuid>> drivers;
        for (const WallSplit& split : project_.splits) {
            for (const SplitSegment& segment : split.segments) {
                // Routed outputs are fed by their route, and unknown ids are already reported by
                // `checkSegment`, so neither kind is counted as a driver.
                if (routed.contains(segment.outputId) || !outputs_.contains(segment.outputId)) {
                    continue;
                }
                const auto driver = drivers.constFind(segment.outputId);
                if (driver == drivers.cend()) {
                    drivers.insert(segment.outputId, {split.id, segment.id});
                    continue;
                }
                // Each later segment is reported against the first one recorded: an output in
                // split A segment 1 and split B segment 2 gives one issue, with A/1 as the driver.
                issues_ << ValidationIssue::outputInSeveralSegments(
                    segment.outputId, driver->first, driver->second, split.id, segment.id);
            }
        }
    }

    void checkSegment(const WallSplit& split, const SplitSegment& segment,
                      const PixelSize& canvasSize) {
        const Output* output = outputs_.value(segment.outputId);
        if (output == nullptr) {
            issues_ << ValidationIssue::splitSegmentMissingOutput(split.id, segment.id,
                                                                  segment.outputId);
        }
        // A missing output does not stop the bounds test; the fit test below needs the output, so
        // it runs only when there is one.
        if (!hasArea(segment.rect) || !liesInside(segment.rect, canvasSize)) {
            issues_ << ValidationIssue::splitSegmentOutOfBounds(split.id, segment.id, segment.rect,
                                                                canvasSize);
        }
        if (output != nullptr) {
            // The fit is against the segment's own size, not the canvas's.
            checkFit(*output, {segment.rect.w, segment.rect.h});
        }
    }

    void checkOverlaps(const WallSplit& split) {
        const QList<SplitSegment>& segments = split.segments;
        for (qsizetype p = 0; p < segments.size(); ++p) {
            for (qsizetype q = p + 1; q < segments.size(); ++q) {
                const PixelRect& a = segments[p].rect;
                const PixelRect& b = segments[q].rect;
                // Rects without area are skipped, since `checkSegment` has already reported them.
                if (hasArea(a) && hasArea(b) && overlap(a, b)) {
                    issues_ << ValidationIssue::splitSegmentsOverlap(split.id, segments[p].id,
                                                                     segments[q].id);
                }
            }
        }
    }

    // A turned output is compared with the target turned as it turns it.
    void checkFit(const Output& output, const PixelSize& target) {
        if (output.rotation == Rotation::r90 || output.rotation == Rotation::r270) {
            // A 1920x1080 target turned becomes 1080x1920, so an output of 1080x1920 fits. Only
            // the turned issue kind can be reported for these rotations.
            const PixelSize turned{target.h, target.w};
            if (output.resolution && !ProjectValidator::fits(*output.resolution, turned)) {
                issues_ << ValidationIssue::turnedOutputResolutionMismatch(
                    output.id, output.rotation == Rotation::r90 ? 90 : 270, turned,
                    *output.resolution);
            }
            return;
        }
        if (output.resolution && !ProjectValidator::fits(*output.resolution, target)) {
            issues_ << ValidationIssue::outputResolutionMismatch(output.id, target,
                                                                 *output.resolution);
        }
    }

    const Project& project_;
    const QHash<QUuid, const Canvas*> canvases_;
    const QHash<QUuid, const Source*> sources_;
    const QHash<QUuid, const Output*> outputs_;
    QList<ValidationIssue> issues_;
};

}  // namespace

QList<ValidationIssue> ProjectValidator::validate(const Project& project) {
    return ValidationRun(project).run();
}

bool ProjectValidator::fits(const PixelSize& resolution, const PixelSize& target) {
    // Equal sizes pass before the positivity test, so even 0x0 against 0x0 fits.
    if (resolution == target) {
        return true;
    }
    // Same aspect within 0.01 passes: 3840x2160 against 1920x1080 fits (both about 1.778), while
    // 1920x1200 (1.6) against 1920x1080 does not.
    return isPositive(resolution) && isPositive(target) &&
           std::abs(aspect(resolution) - aspect(target)) < 0.01;
}

}  // namespace tavorin
