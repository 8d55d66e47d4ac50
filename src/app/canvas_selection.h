#pragma once

#include "model/canvas.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace tavorin {

// Which canvas the detail column shows. View state only, never saved.
class CanvasSelection {
public:
    const std::optional<QUuid>& selectedId() const { return selectedId_; }
    void select(const QUuid& id) { selectedId_ = id; }

    // When the view is first shown with nothing selected: the first canvas, if any.
    void selectFirstIfNone(const QList<Canvas>& canvases);

    // After the list of canvases changed: a selected canvas that is still there stays
    // selected; a vanished one gives way to the first canvas, or to nothing. With nothing
    // selected, nothing changes.
    void canvasesChanged(const QList<Canvas>& canvases);

private:
    std::optional<QUuid> selectedId_;
};

}  // namespace tavorin
