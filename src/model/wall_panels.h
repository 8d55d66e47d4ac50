#pragma once

#include "model/project.h"

#include <QHash>

namespace tavorin {

// One panel of a wall as a wall test card draws it: where it lies in the card's own pixels,
// the name of the output it feeds and its number (from 1, in segment order).
struct WallPanel {
    PixelRect rect;
    QString name;
    int number = 0;
    bool operator==(const WallPanel&) const = default;
};

// The panels of every `wall_test` placeholder of the project that is mapped onto a canvas with
// a wall split, by source id: the segments of the canvas's first split, taken from the canvas
// into the source's own pixels through the source's first mapping onto such a canvas. A card
// mapped over its whole canvas at the canvas's size sees the segments exactly.
using WallPanelTable = QHash<QUuid, QList<WallPanel>>;
WallPanelTable wallPanelsBySource(const Project& project);

}  // namespace tavorin
