/*
 * Renders each validation issue as one plain-text sentence and builds issues through one static
 * factory per kind. A factory fills only the fields its kind's message reads and leaves every
 * other field at its default, so message() and operator== both depend only on those fields. Ids
 * print without braces in upper case, sizes as width x height, and placements as the rect's size
 * and corner next to the canvas size.
 */
#include "store/validation_issue.h"

namespace tavorin {

namespace {

// Drops the braces and upper-cases the hex digits of the id.
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Joins the two numbers with a lower-case x: 1920 and 1080 give "1920x1080".
QString sizeText(qint64 w, qint64 h) {
    return QStringLiteral("%1x%2").arg(w).arg(h);
}

QString sizeText(const PixelSize& size) {
    return sizeText(size.w, size.h);
}

// Shows the rect's size, then its top-left corner, then the canvas size: a 100x50 rect at 10,20 on
// a 1920x1080 canvas gives "rect 100x50 at 10,20; canvas 1920x1080".
QString placementText(const PixelRect& rect, const PixelSize& canvasSize) {
    return QStringLiteral("rect %1 at %2,%3; canvas %4")
        .arg(sizeText(rect.w, rect.h))
        .arg(rect.x)
        .arg(rect.y)
        .arg(sizeText(canvasSize));
}

}  // namespace

// Picks the sentence by kind and fills it from the fields that kind's factory set. Each .arg call
// fills the lowest-numbered placeholder still left, and an .arg with several strings fills that
// many in turn, so the arguments must stay in placeholder order.
QString ValidationIssue::message() const {
    switch (kind) {
        case Kind::canvasDimensionNonPositive:
            return QStringLiteral("Canvas %1 has non-positive dimensions (%2).")
                .arg(idText(canvasId), sizeText(width, height));
        case Kind::sourceDimensionNonPositive:
            return QStringLiteral("Source %1 has non-positive dimensions (%2).")
                .arg(idText(sourceId), sizeText(width, height));
        case Kind::sourcePlaceholderImageMissing:
            return QStringLiteral("Source %1 uses an image placeholder but has no embedded image.")
                .arg(idText(sourceId));
        case Kind::mappingMissingCanvas:
            return QStringLiteral("Mapping %1 references missing canvas %2.")
                .arg(idText(mappingId), idText(canvasId));
        case Kind::mappingMissingSource:
            return QStringLiteral("Mapping %1 references missing source %2.")
                .arg(idText(mappingId), idText(sourceId));
        case Kind::mappingRectInvalid:
            return QStringLiteral("Mapping %1 has invalid rect (%2).")
                .arg(idText(mappingId), sizeText(rect.w, rect.h));
        case Kind::mappingOutOfBounds:
            return QStringLiteral("Mapping %1 is out of bounds for canvas %2 (%3).")
                .arg(idText(mappingId), idText(canvasId), placementText(rect, canvasSize));
        case Kind::canvasMissingOutput:
            return QStringLiteral("Canvas %1 has no outputs or split segments assigned.")
                .arg(idText(canvasId));
        case Kind::splitMissingCanvas:
            return QStringLiteral("Split %1 references missing canvas %2.")
                .arg(idText(splitId), idText(canvasId));
        case Kind::splitSegmentMissingOutput:
            return QStringLiteral("Split %1 segment %2 references missing output %3.")
                .arg(idText(splitId), idText(segmentId), idText(outputId));
        case Kind::splitSegmentOutOfBounds:
            return QStringLiteral("Split %1 segment %2 is out of bounds (%3).")
                .arg(idText(splitId), idText(segmentId), placementText(rect, canvasSize));
        case Kind::splitSegmentsOverlap:
            return QStringLiteral("Split %1 segments %2 and %3 overlap.")
                .arg(idText(splitId), idText(firstSegmentId), idText(secondSegmentId));
        case Kind::routeMissingCanvas:
            return QStringLiteral("Route %1 references missing canvas %2.")
                .arg(idText(routeId), idText(canvasId));
        case Kind::routeMissingOutput:
            return QStringLiteral("Route %1 references missing output %2.")
                .arg(idText(routeId), idText(outputId));
        case Kind::outputResolutionInvalid:
            return QStringLiteral("Output %1 has invalid resolution (%2).")
                .arg(idText(outputId), sizeText(width, height));
        case Kind::outputResolutionMismatch:
            // `actual` is passed before `expected` here, the reverse of the factory's parameter
            // order, because the sentence names the output's own resolution first.
            return QStringLiteral("Output %1 resolution %2 does not match or scale from %3.")
                .arg(idText(outputId), sizeText(actual), sizeText(expected));
        case Kind::outputInSeveralSegments:
            return QStringLiteral("Output %1 is used by split %2 segment %3 and by split %4 "
                                  "segment %5; only the first drives it.")
                .arg(idText(outputId), idText(firstSplitId), idText(firstSegmentId),
                     idText(splitId), idText(segmentId));
        case Kind::turnedOutputResolutionMismatch:
            // `width` carries the degrees and is filled as a number by its own .arg call before
            // the two size strings, so a 90 stored there prints as "turned by 90 degrees".
            return QStringLiteral("Output %1 turned by %2 degrees has resolution %3, which does "
                                  "not match or scale from %4.")
                .arg(idText(outputId))
                .arg(width)
                .arg(sizeText(actual), sizeText(expected));
        case Kind::splitBlendWiderThanOverlap:
            // `width` holds the blend and `height` the overlap: a blend of 200 against an overlap
            // of 150 fills %2 with 200 and %5 with 150, the two integers going in by separate .arg
            // calls around the segment ids.
            return QStringLiteral("Split %1 blend of %2 pixels is wider than the overlap of "
                                  "segments %3 and %4 (%5 pixels).")
                .arg(idText(splitId))
                .arg(width)
                .arg(idText(firstSegmentId), idText(secondSegmentId))
                .arg(height);
    }
    // Reached only by a kind value outside the listed enumerators; the message is then an empty
    // string.
    return {};
}

// Designated initializers must follow the order the fields are declared in, not the parameters'
// order; fields not named keep their defaults, which keeps equality to the named fields.
ValidationIssue ValidationIssue::canvasDimensionNonPositive(QUuid canvasId, qint64 width,
                                                            qint64 height) {
    return {.kind = Kind::canvasDimensionNonPositive,
            .canvasId = canvasId,
            .width = width,
            .height = height};
}

ValidationIssue ValidationIssue::sourceDimensionNonPositive(QUuid sourceId, qint64 width,
                                                            qint64 height) {
    return {.kind = Kind::sourceDimensionNonPositive,
            .sourceId = sourceId,
            .width = width,
            .height = height};
}

ValidationIssue ValidationIssue::sourcePlaceholderImageMissing(QUuid sourceId) {
    return {.kind = Kind::sourcePlaceholderImageMissing, .sourceId = sourceId};
}

// canvasId comes before mappingId because that is their order in the struct, though the parameters
// give the mapping first.
ValidationIssue ValidationIssue::mappingMissingCanvas(QUuid mappingId, QUuid canvasId) {
    return {.kind = Kind::mappingMissingCanvas, .canvasId = canvasId, .mappingId = mappingId};
}

ValidationIssue ValidationIssue::mappingMissingSource(QUuid mappingId, QUuid sourceId) {
    return {.kind = Kind::mappingMissingSource, .sourceId = sourceId, .mappingId = mappingId};
}

ValidationIssue ValidationIssue::mappingRectInvalid(QUuid mappingId, PixelRect rect) {
    return {.kind = Kind::mappingRectInvalid, .mappingId = mappingId, .rect = rect};
}

ValidationIssue ValidationIssue::mappingOutOfBounds(QUuid mappingId, QUuid canvasId, PixelRect rect,
                                                    PixelSize canvasSize) {
    return {.kind = Kind::mappingOutOfBounds,
            .canvasId = canvasId,
            .mappingId = mappingId,
            .rect = rect,
            .canvasSize = canvasSize};
}

ValidationIssue ValidationIssue::canvasMissingOutput(QUuid canvasId) {
    return {.kind = Kind::canvasMissingOutput, .canvasId = canvasId};
}

ValidationIssue ValidationIssue::splitMissingCanvas(QUuid splitId, QUuid canvasId) {
    return {.kind = Kind::splitMissingCanvas, .canvasId = canvasId, .splitId = splitId};
}

ValidationIssue ValidationIssue::splitSegmentMissingOutput(QUuid splitId, QUuid segmentId,
                                                           QUuid outputId) {
    return {.kind = Kind::splitSegmentMissingOutput,
            .splitId = splitId,
            .segmentId = segmentId,
            .outputId = outputId};
}

ValidationIssue ValidationIssue::splitSegmentOutOfBounds(QUuid splitId, QUuid segmentId,
                                                         PixelRect rect, PixelSize canvasSize) {
    return {.kind = Kind::splitSegmentOutOfBounds,
            .splitId = splitId,
            .segmentId = segmentId,
            .rect = rect,
            .canvasSize = canvasSize};
}

// The two segment ids keep the order they are given in, so the same pair given the other way round
// makes an issue that compares unequal and prints the ids swapped.
ValidationIssue ValidationIssue::splitSegmentsOverlap(QUuid splitId, QUuid firstSegmentId,
                                                      QUuid secondSegmentId) {
    return {.kind = Kind::splitSegmentsOverlap,
            .splitId = splitId,
            .firstSegmentId = firstSegmentId,
            .secondSegmentId = secondSegmentId};
}

ValidationIssue ValidationIssue::routeMissingCanvas(QUuid routeId, QUuid canvasId) {
    return {.kind = Kind::routeMissingCanvas, .canvasId = canvasId, .routeId = routeId};
}

ValidationIssue ValidationIssue::routeMissingOutput(QUuid routeId, QUuid outputId) {
    return {.kind = Kind::routeMissingOutput, .routeId = routeId, .outputId = outputId};
}

ValidationIssue ValidationIssue::outputResolutionInvalid(QUuid outputId, qint64 width,
                                                         qint64 height) {
    return {.kind = Kind::outputResolutionInvalid,
            .outputId = outputId,
            .width = width,
            .height = height};
}

ValidationIssue ValidationIssue::outputResolutionMismatch(QUuid outputId, PixelSize expected,
                                                          PixelSize actual) {
    return {.kind = Kind::outputResolutionMismatch,
            .outputId = outputId,
            .expected = expected,
            .actual = actual};
}

ValidationIssue ValidationIssue::outputInSeveralSegments(QUuid outputId, QUuid firstSplitId,
                                                         QUuid firstSegmentId, QUuid splitId,
                                                         QUuid segmentId) {
    // The initializers run in declaration order (splitId, firstSplitId, segmentId, firstSegmentId,
    // outputId), which differs from the parameter order; listing them in parameter order would not
    // compile.
    return {.kind = Kind::outputInSeveralSegments,
            .splitId = splitId,
            .firstSplitId = firstSplitId,
            .segmentId = segmentId,
            .firstSegmentId = firstSegmentId,
            .outputId = outputId};
}

ValidationIssue ValidationIssue::turnedOutputResolutionMismatch(QUuid outputId, qint64 degrees,
                                                                PixelSize expected,
                                                                PixelSize actual) {
    // The degrees go into `width`, the only integer field message() reads for this kind; `height`
    // stays 0.
    return {.kind = Kind::turnedOutputResolutionMismatch,
            .outputId = outputId,
            .width = degrees,
            .expected = expected,
            .actual = actual};
}

ValidationIssue ValidationIssue::splitBlendWiderThanOverlap(QUuid splitId, QUuid firstSegmentId,
                                                            QUuid secondSegmentId,
                                                            qint64 blendWidth, qint64 overlap) {
    // Reuses `width` for the blend and `height` for the overlap, the two integers message() prints
    // for this kind.
    return {.kind = Kind::splitBlendWiderThanOverlap,
            .splitId = splitId,
            .firstSegmentId = firstSegmentId,
            .secondSegmentId = secondSegmentId,
            .width = blendWidth,
            .height = overlap};
}

}  // namespace tavorin
