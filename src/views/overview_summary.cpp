/*
 * Derives the overview's counts from a Project and turns them into subtitle and cleanup-button
 * texts. of first collects the output ids named by routes or split segments, and the source ids
 * named by mappings. It then counts each output and source once by set membership, so an item
 * named by several routes or mappings still counts as one. The unmapped and unrouted counts are
 * differences of the stored totals.
 */
#include "views/overview_summary.h"

#include <QSet>

namespace tavorin {

namespace {

QString splitText(qint64 used, qint64 unused, const QString& usedWord, const QString& unusedWord) {
    // The second half is dropped only when the unused count is exactly zero.
    if (unused == 0) {
        return QStringLiteral("%1 %2").arg(used).arg(usedWord);
    }
    return QStringLiteral("%1 %2, %3 %4").arg(used).arg(usedWord).arg(unused).arg(unusedWord);
}

std::optional<QString> removeTitle(qint64 count, const QString& noun) {
    // Zero gives no title, so callers make no button.
    if (count == 0) {
        return std::nullopt;
    }
    // Only a count of exactly 1 stays singular.
    const QString plural = count == 1 ? QString() : QStringLiteral("s");
    return QStringLiteral("Remove %1 %2%3").arg(count).arg(noun, plural);
}

}  // namespace

OverviewSummary OverviewSummary::of(const Project& project) {
    QSet<QUuid> routedIds;
    for (const CanvasOutputRoute& route : project.routes) {
        routedIds.insert(route.outputId);
    }
    for (const WallSplit& split : project.splits) {
        for (const SplitSegment& segment : split.segments) {
            routedIds.insert(segment.outputId);
        }
    }
    QSet<QUuid> mappedIds;
    for (const Mapping& mapping : project.mappings) {
        mappedIds.insert(mapping.sourceId);
    }
    OverviewSummary summary;
    summary.canvases = project.canvases.size();
    summary.sources = project.sources.size();
    summary.mappings = project.mappings.size();
    summary.outputs = project.outputs.size();
    summary.routes = project.routes.size();
    summary.splits = project.splits.size();
    // Empty only when all six collections are empty. mappedSources, routedOutputs and image bytes
    // play no part.
    summary.isEmpty = summary.canvases + summary.sources + summary.mappings + summary.outputs +
                          summary.routes + summary.splits ==
                      0;
    for (const Source& source : project.sources) {
        summary.mappedSources += mappedIds.contains(source.id) ? 1 : 0;
        // Sources without placeholder image data add nothing. The byte count is the sum of the
        // stored data sizes.
        summary.embeddedImageBytes +=
            source.placeholderImageData ? source.placeholderImageData->size() : 0;
    }
    for (const Output& output : project.outputs) {
        summary.routedOutputs += routedIds.contains(output.id) ? 1 : 0;
    }
    return summary;
}

QString OverviewSummary::sourcesSubtitle() const {
    return splitText(mappedSources, unmappedSources(), QStringLiteral("mapped"),
                     QStringLiteral("unmapped"));
}

QString OverviewSummary::outputsSubtitle() const {
    return splitText(routedOutputs, unroutedOutputs(), QStringLiteral("routed"),
                     QStringLiteral("unrouted"));
}

std::optional<QString> OverviewSummary::removeUnroutedTitle() const {
    return removeTitle(unroutedOutputs(), QStringLiteral("Unrouted Output"));
}

std::optional<QString> OverviewSummary::removeUnmappedTitle() const {
    return removeTitle(unmappedSources(), QStringLiteral("Unmapped Source"));
}

}  // namespace tavorin
