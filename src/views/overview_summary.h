#pragma once

#include "model/project.h"

#include <QString>

#include <optional>

namespace tavorin {

// What the overview shows of a project: its counts, which sources are mapped and which outputs
// are routed (by a route or a split segment), the size of its embedded images, and the texts
// built from them.
struct OverviewSummary {
    bool isEmpty = true;
    qint64 canvases = 0;
    qint64 sources = 0;
    qint64 mappings = 0;
    qint64 outputs = 0;
    qint64 routes = 0;
    qint64 splits = 0;
    qint64 mappedSources = 0;
    qint64 routedOutputs = 0;
    qint64 embeddedImageBytes = 0;

    bool operator==(const OverviewSummary&) const = default;

    static OverviewSummary of(const Project& project);

    qint64 unmappedSources() const { return sources - mappedSources; }
    qint64 unroutedOutputs() const { return outputs - routedOutputs; }

    // "4 mapped", or "3 mapped, 1 unmapped".
    QString sourcesSubtitle() const;
    // "2 routed", or "1 routed, 2 unrouted".
    QString outputsSubtitle() const;
    // "Remove 2 Unrouted Outputs"; nothing when every output is routed.
    std::optional<QString> removeUnroutedTitle() const;
    // "Remove 1 Unmapped Source"; nothing when every source is mapped.
    std::optional<QString> removeUnmappedTitle() const;
};

}  // namespace tavorin
