#include "app/canvas_selection.h"

#include <algorithm>

namespace tavorin {

namespace {

std::optional<QUuid> firstId(const QList<Canvas>& canvases) {
    if (canvases.isEmpty()) {
        return std::nullopt;
    }
    return canvases.first().id;
}

}  // namespace

void CanvasSelection::selectFirstIfNone(const QList<Canvas>& canvases) {
    if (!selectedId_) {
        selectedId_ = firstId(canvases);
    }
}

void CanvasSelection::canvasesChanged(const QList<Canvas>& canvases) {
    if (!selectedId_) {
        return;
    }
    const bool stillThere = std::any_of(canvases.cbegin(), canvases.cend(),
                                        [this](const Canvas& c) { return c.id == *selectedId_; });
    if (!stillThere) {
        selectedId_ = firstId(canvases);
    }
}

}  // namespace tavorin
