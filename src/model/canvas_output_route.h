#pragma once

#include <QUuid>

namespace tavorin {

// A whole canvas sent to one output.
struct CanvasOutputRoute {
    QUuid id;
    QUuid canvasId;
    QUuid outputId;
    bool operator==(const CanvasOutputRoute&) const = default;
};

}  // namespace tavorin
