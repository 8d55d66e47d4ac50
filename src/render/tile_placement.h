#pragma once

#include <QRect>

namespace tavorin {

// Where a frame is drawn: its whole scaled rectangle in bitmap pixels, which may reach far
// past the bitmap, and the part of that rectangle inside the bitmap.
struct TilePlacement {
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;
    QRect visible;
    bool operator==(const TilePlacement&) const = default;

    // The visible part's offset from the rectangle's top-left corner.
    qint64 clipX() const { return visible.x() - x; }
    qint64 clipY() const { return visible.y() - y; }
};

}  // namespace tavorin
