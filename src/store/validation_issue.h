#pragma once

#include "model/pixel_geometry.h"

#include <QString>
#include <QUuid>

namespace tavorin {

// One problem the validator found in a project. `kind` names the problem; the fields it
// uses are set by the factory of the same name, every other field keeps its default, so
// two issues are equal when they are of the same kind with equal values.
struct ValidationIssue {
    enum class Kind {
        canvasDimensionNonPositive,
        sourceDimensionNonPositive,
        sourcePlaceholderImageMissing,
        mappingMissingCanvas,
        mappingMissingSource,
        mappingRectInvalid,
        mappingOutOfBounds,
        canvasMissingOutput,
        splitMissingCanvas,
        splitSegmentMissingOutput,
        splitSegmentOutOfBounds,
        splitSegmentsOverlap,
        routeMissingCanvas,
        routeMissingOutput,
        outputResolutionInvalid,
        outputResolutionMismatch,
        outputInSeveralSegments,
        turnedOutputResolutionMismatch,
        splitBlendWiderThanOverlap,
    };

    Kind kind = Kind::canvasDimensionNonPositive;
    QUuid canvasId{};
    QUuid sourceId{};
    QUuid mappingId{};
    QUuid splitId{};
    QUuid firstSplitId{};
    QUuid segmentId{};
    QUuid firstSegmentId{};
    QUuid secondSegmentId{};
    QUuid routeId{};
    QUuid outputId{};
    qint64 width = 0;
    qint64 height = 0;
    PixelRect rect{};
    PixelSize canvasSize{};
    PixelSize expected{};
    PixelSize actual{};

    bool operator==(const ValidationIssue&) const = default;

    // The plain-text description of the issue; also its identity in lists.
    QString message() const;

    static ValidationIssue canvasDimensionNonPositive(QUuid canvasId, qint64 width, qint64 height);
    static ValidationIssue sourceDimensionNonPositive(QUuid sourceId, qint64 width, qint64 height);
    static ValidationIssue sourcePlaceholderImageMissing(QUuid sourceId);
    static ValidationIssue mappingMissingCanvas(QUuid mappingId, QUuid canvasId);
    static ValidationIssue mappingMissingSource(QUuid mappingId, QUuid sourceId);
    static ValidationIssue mappingRectInvalid(QUuid mappingId, PixelRect rect);
    static ValidationIssue mappingOutOfBounds(QUuid mappingId, QUuid canvasId, PixelRect rect,
                                              PixelSize canvasSize);
    static ValidationIssue canvasMissingOutput(QUuid canvasId);
    static ValidationIssue splitMissingCanvas(QUuid splitId, QUuid canvasId);
    static ValidationIssue splitSegmentMissingOutput(QUuid splitId, QUuid segmentId,
                                                     QUuid outputId);
    static ValidationIssue splitSegmentOutOfBounds(QUuid splitId, QUuid segmentId, PixelRect rect,
                                                   PixelSize canvasSize);
    static ValidationIssue splitSegmentsOverlap(QUuid splitId, QUuid firstSegmentId,
                                                QUuid secondSegmentId);
    static ValidationIssue routeMissingCanvas(QUuid routeId, QUuid canvasId);
    static ValidationIssue routeMissingOutput(QUuid routeId, QUuid outputId);
    static ValidationIssue outputResolutionInvalid(QUuid outputId, qint64 width, qint64 height);
    static ValidationIssue outputResolutionMismatch(QUuid outputId, PixelSize expected,
                                                    PixelSize actual);
    // The output is named by the segment `firstSegmentId` of `firstSplitId`, which drives it,
    // and again by `segmentId` of `splitId`, which does not.
    static ValidationIssue outputInSeveralSegments(QUuid outputId, QUuid firstSplitId,
                                                   QUuid firstSegmentId, QUuid splitId,
                                                   QUuid segmentId);
    // `width` holds the degrees the output turns by; `expected` is the turned size.
    static ValidationIssue turnedOutputResolutionMismatch(QUuid outputId, qint64 degrees,
                                                          PixelSize expected, PixelSize actual);
    // `width` is the blend's, `height` the overlap's.
    static ValidationIssue splitBlendWiderThanOverlap(QUuid splitId, QUuid firstSegmentId,
                                                      QUuid secondSegmentId, qint64 blendWidth,
                                                      qint64 overlap);
};

}  // namespace tavorin
