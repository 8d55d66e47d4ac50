/*
 * Turns a ValidationIssue into the text the validation center shows. groupOf places each kind in
 * one of six groups, title names the record concerned, and detail words the problem, filling in
 * sizes and counts from the issue's fields. Titles of canvases, sources and outputs look the
 * record up in the project and use its name, falling back to a word and a six-character short id
 * when it is gone. Mappings, splits, segments and routes are titled by word and short id without a
 * lookup. The returns after each switch are reached only by kinds the switch does not name.
 */
#include "store/issue_presentation.h"

#include "store/record_lookup.h"

namespace tavorin {

namespace {

using Kind = ValidationIssue::Kind;
using Group = IssuePresentation::Group;

// Values print as they are, so invalid dimensions show their bad numbers, e.g. (0, -5) gives
// "0x-5" and (1920, 1080) gives "1920x1080".
QString sizeText(qint64 w, qint64 h) {
    return QStringLiteral("%1x%2").arg(w).arg(h);
}

QString sizeText(const PixelSize& size) {
    return sizeText(size.w, size.h);
}

// The record's name, or the kind's word and its short id when the record is gone.
template <typename Record>
QString nameOf(const QList<Record>& records, const QUuid& id, const QString& word) {
    // findById gives null when no record has the id. A missing source, for example, is titled like
    // "Source 3F2A9C".
    const Record* record = findById(records, id);
    return record != nullptr ? record->name : word + u' ' + IssuePresentation::shortId(id);
}

QString canvasName(const Project& project, const QUuid& id) {
    return nameOf(project.canvases, id, QStringLiteral("Canvas"));
}

QString labelled(const char* word, const QUuid& id) {
    // The word comes from a Latin-1 literal, e.g. "Route" and an id give "Route 1A2B3C".
    return QString::fromLatin1(word) + u' ' + IssuePresentation::shortId(id);
}

}  // namespace

QList<Group> IssuePresentation::groups() {
    // Canvases come first, then sources, mappings, outputs, routes and splits.
    return {Group::canvases, Group::sources, Group::mappings,
            Group::outputs,  Group::routes,  Group::splits};
}

QString IssuePresentation::groupTitle(Group group) {
    switch (group) {
        case Group::canvases: return QStringLiteral("Canvases");
        case Group::sources: return QStringLiteral("Sources");
        case Group::mappings: return QStringLiteral("Mappings");
        case Group::outputs: return QStringLiteral("Outputs");
        case Group::routes: return QStringLiteral("Routes");
        case Group::splits: return QStringLiteral("Splits");
    }
    return {};
}

IssuePresentation::Group IssuePresentation::groupOf(Kind kind) {
    // Each issue goes to the group of the record that holds the problem. The split-segment kinds
    // belong to the splits group even though title names the segment.
    switch (kind) {
        case Kind::canvasDimensionNonPositive:
        case Kind::canvasMissingOutput: return Group::canvases;
        case Kind::sourceDimensionNonPositive:
        case Kind::sourcePlaceholderImageMissing: return Group::sources;
        case Kind::mappingMissingCanvas:
        case Kind::mappingMissingSource:
        case Kind::mappingRectInvalid:
        case Kind::mappingOutOfBounds: return Group::mappings;
        case Kind::outputResolutionInvalid:
        case Kind::outputResolutionMismatch:
        case Kind::outputInSeveralSegments:
        case Kind::turnedOutputResolutionMismatch: return Group::outputs;
        case Kind::routeMissingCanvas:
        case Kind::routeMissingOutput: return Group::routes;
        case Kind::splitMissingCanvas:
        case Kind::splitSegmentMissingOutput:
        case Kind::splitSegmentOutOfBounds:
        case Kind::splitSegmentsOverlap:
        case Kind::splitBlendWiderThanOverlap: return Group::splits;
    }
    // Kinds the switch does not name fall back to the canvases group.
    return Group::canvases;
}

QString IssuePresentation::title(const ValidationIssue& issue, const Project& project) {
    // Split-segment kinds are titled by `segmentId` rather than `splitId`, so issues listed
    // together under splits can carry different titles.
    switch (issue.kind) {
        case Kind::canvasDimensionNonPositive:
        case Kind::canvasMissingOutput: return canvasName(project, issue.canvasId);
        case Kind::sourceDimensionNonPositive:
        case Kind::sourcePlaceholderImageMissing:
            return nameOf(project.sources, issue.sourceId, QStringLiteral("Source"));
        case Kind::mappingMissingCanvas:
        case Kind::mappingMissingSource:
        case Kind::mappingRectInvalid:
        case Kind::mappingOutOfBounds: return labelled("Mapping", issue.mappingId);
        case Kind::splitMissingCanvas:
        case Kind::splitSegmentsOverlap:
        case Kind::splitBlendWiderThanOverlap: return labelled("Split", issue.splitId);
        case Kind::splitSegmentMissingOutput:
        case Kind::splitSegmentOutOfBounds: return labelled("Split Segment", issue.segmentId);
        case Kind::routeMissingCanvas:
        case Kind::routeMissingOutput: return labelled("Route", issue.routeId);
        case Kind::outputResolutionInvalid:
        case Kind::outputResolutionMismatch:
        case Kind::outputInSeveralSegments:
        case Kind::turnedOutputResolutionMismatch:
            return nameOf(project.outputs, issue.outputId, QStringLiteral("Output"));
    }
    return {};
}

QString IssuePresentation::detail(const ValidationIssue& issue, const Project& project) {
    // The fields read depend on the kind: `width` and `height` hold dimensions for most kinds,
    // `rect` holds the mapping's rectangle, and `actual`, `expected` and `canvasSize` are sizes.
    switch (issue.kind) {
        case Kind::canvasDimensionNonPositive:
            return QStringLiteral("Canvas has invalid dimensions (%1).")
                .arg(sizeText(issue.width, issue.height));
        case Kind::sourceDimensionNonPositive:
            return QStringLiteral("Source has invalid dimensions (%1).")
                .arg(sizeText(issue.width, issue.height));
        case Kind::sourcePlaceholderImageMissing:
            return QStringLiteral(
                "Source expects an embedded image placeholder but none is attached.");
        case Kind::mappingMissingCanvas:
            return QStringLiteral("Mapping references a missing canvas.");
        case Kind::mappingMissingSource:
            return QStringLiteral("Mapping references a missing source.");
        case Kind::mappingRectInvalid:
            return QStringLiteral("Mapping rect is invalid (%1).")
                .arg(sizeText(issue.rect.w, issue.rect.h));
        case Kind::mappingOutOfBounds:
            // The two-argument arg fills %1 and %2 in one pass, so a canvas name that contains
            // "%2" is not replaced again.
            return QStringLiteral("Mapping is outside canvas %1 (%2).")
                .arg(canvasName(project, issue.canvasId), sizeText(issue.canvasSize));
        case Kind::canvasMissingOutput:
            return QStringLiteral("Canvas has no outputs or split segments assigned.");
        case Kind::splitMissingCanvas: return QStringLiteral("Split references a missing canvas.");
        case Kind::splitSegmentMissingOutput:
            return QStringLiteral("Segment references a missing output.");
        case Kind::splitSegmentOutOfBounds:
            return QStringLiteral("Segment is outside its canvas (%1).")
                .arg(sizeText(issue.canvasSize));
        case Kind::splitSegmentsOverlap: return QStringLiteral("Split segments overlap.");
        case Kind::routeMissingCanvas: return QStringLiteral("Route references a missing canvas.");
        case Kind::routeMissingOutput: return QStringLiteral("Route references a missing output.");
        case Kind::outputResolutionInvalid:
            return QStringLiteral("Output has invalid resolution (%1).")
                .arg(sizeText(issue.width, issue.height));
        case Kind::outputResolutionMismatch:
            return QStringLiteral("Output resolution %1 should match %2.")
                .arg(sizeText(issue.actual), sizeText(issue.expected));
        case Kind::outputInSeveralSegments:
            return QStringLiteral("Output is used by more than one segment; only the first "
                                  "drives it.");
        case Kind::turnedOutputResolutionMismatch:
            // Here `width` carries the turn in degrees. The first arg fills %1, then the two sizes
            // fill %2 and %3, e.g. 90, 1080x1920 and 1920x1080 give "Output turned by 90 degrees:
            // resolution 1080x1920 should match 1920x1080."
            return QStringLiteral("Output turned by %1 degrees: resolution %2 should match %3.")
                .arg(issue.width)
                .arg(sizeText(issue.actual), sizeText(issue.expected));
        case Kind::splitBlendWiderThanOverlap:
            // Here `width` is the blend and `height` the overlap, both in pixels, e.g. 120 and 80
            // give "Blend of 120 pixels is wider than the overlap (80 pixels)."
            return QStringLiteral("Blend of %1 pixels is wider than the overlap (%2 pixels).")
                .arg(issue.width)
                .arg(issue.height);
    }
    return {};
}

QString IssuePresentation::shortId(const QUuid& id) {
    // The braceless text has the 36-character form, and left(6) keeps its first six hex digits in
    // upper case, e.g. "3f2a9c1d-…" gives "3F2A9C". Two records can share a short id.
    return id.toString(QUuid::WithoutBraces).toUpper().left(6);
}

}  // namespace tavorin
