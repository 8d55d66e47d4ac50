#pragma once

#include "model/enums.h"
#include "model/pixel_geometry.h"
#include "model/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavorin {

// How a node turns the received picture before showing it: clockwise, then mirrored.
struct NodeTransform {
    Rotation rotation = Rotation::r0;
    bool mirrorHorizontal = false;
    bool mirrorVertical = false;

    bool isUpright() const { return rotation == Rotation::r0 && !mirrorHorizontal && !mirrorVertical; }
    bool operator==(const NodeTransform&) const = default;
};

// What one screen of a node shows: an NDI source, optionally a part of its frame (crop, in the
// frame's pixels), turned and mirrored, each frame shown `latencyFrames` frame periods after
// the time it was made for.
struct NodeAssignment {
    static constexpr int kDefaultLatencyFrames = 2;
    static constexpr int kMaxLatencyFrames = 10;

    QString source;
    std::optional<PixelRect> crop;
    NodeTransform transform;
    int latencyFrames = kDefaultLatencyFrames;

    bool operator==(const NodeAssignment&) const = default;

    // The assignment in a request's body: {"source": ..., "crop": {...}, "transform": {...},
    // "latencyFrames": N}; the error names the field and the value that is wrong.
    static Result<NodeAssignment> fromJson(const QByteArray& body);
    // The same form, with "crop" null when there is none and "index" in front.
    QJsonObject toJson(int index) const;
    // Why `crop` does not fit a frame of `width` × `height`; nothing when it does (or there is
    // no crop).
    std::optional<QString> cropProblem(int width, int height) const;
};

}  // namespace tavorin
