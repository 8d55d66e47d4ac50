/*
 * Lets store tests build records with fresh ids and small defaults, and lets gtest print issues
 * and rectangles readably; makeProject's times are fixed, so two projects differ only in their
 * ids.
 */
#pragma once

// Small records and printing helpers shared by the store tests.

#include "model/project.h"
#include "support/project_fixtures.h"
#include "store/validation_issue.h"

#include <QDateTime>
#include <QUuid>

#include <ostream>

namespace tavorin {

// gtest finds PrintTo by argument-dependent lookup, so these must sit in namespace tavorin beside
// the types; a failing expectation then shows the issue's message instead of raw bytes.
inline void PrintTo(const ValidationIssue& issue, std::ostream* os) {
    *os << issue.message().toStdString();
}

// Prints x, y, w and h in that order, e.g. (0, 0, 1920, 1080).
inline void PrintTo(const PixelRect& rect, std::ostream* os) {
    *os << "(" << rect.x << ", " << rect.y << ", " << rect.w << ", " << rect.h << ")";
}

}  // namespace tavorin

namespace tavorin::testing {

inline QDateTime longAgo() {
    // A fixed UTC time, so created and updated times are equal and the same on every run.
    return QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
}

inline Canvas makeCanvas(qint64 width, qint64 height,
                         const QString& name = QStringLiteral("Wall")) {
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = name;
    canvas.pixelWidth = width;
    canvas.pixelHeight = height;
    return canvas;
}

inline Source makeSource(const QString& name, SourceType type, qint64 width = 1920,
                         qint64 height = 1080) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = name;
    source.type = type;
    source.pixelWidth = width;
    source.pixelHeight = height;
    return source;
}

inline Mapping makeMapping(const QUuid& canvasId, const QUuid& sourceId, const PixelRect& rect,
                           bool allowOverflow = false) {
    // The braces fill Mapping's fields in their declaration order, so this depends on that order.
    return Mapping{QUuid::createUuid(), canvasId, sourceId, rect, allowOverflow};
}

// Overloads the makeOutput of the output status projects by its parameters, so a test can include
// both headers.
inline Output makeOutput(std::optional<PixelSize> resolution, bool isPlaceholder = false) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = QStringLiteral("Out");
    output.resolution = resolution;
    output.isPlaceholder = isPlaceholder;
    return output;
}

inline CanvasOutputRoute makeRoute(const QUuid& canvasId, const QUuid& outputId) {
    return CanvasOutputRoute{QUuid::createUuid(), canvasId, outputId};
}

inline SplitSegment makeSegment(const PixelRect& rect, const QUuid& outputId) {
    return SplitSegment{QUuid::createUuid(), rect, outputId};
}

inline WallSplit makeSplit(const QUuid& canvasId, QList<SplitSegment> segments,
                           bool allowOverlap = false) {
    // segments was taken by value, so moving it in leaves the caller's list untouched.
    return WallSplit{QUuid::createUuid(), canvasId, allowOverlap, std::move(segments)};
}

inline Project makeProject() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Test");
    project.createdAt = longAgo();
    project.updatedAt = longAgo();
    return project;
}

}  // namespace tavorin::testing
