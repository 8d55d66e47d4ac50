#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace tavorin {

// The rectangles drawn so far on a bitmap, asked whether a new one overlaps any of them, at a
// cost that grows with the new rectangle's area, not with how many were drawn before. The
// bitmap is divided into a grid of about one cell per expected rectangle; each cell lists the
// rectangles that reach into it. A cell reached by very many is only marked crowded, and any
// rectangle touching a crowded cell counts as overlapping: the answer may be yes for a
// rectangle that overlaps nothing, never no for one that does.
class DrawnArea {
public:
    DrawnArea(const QSize& bounds, qsizetype expectedRects);

    bool overlaps(const QRect& rect) const;
    // `rect` lies inside the bounds.
    void add(const QRect& rect);

private:
    struct Cell {
        std::vector<int> rects;
        bool isCrowded = false;
    };
    struct CellRange {
        int firstColumn, lastColumn, firstRow, lastRow;
    };

    CellRange cellsOf(const QRect& rect) const;
    const Cell& cell(int column, int row) const { return cells_[std::size_t(row * columns_ + column)]; }
    Cell& cell(int column, int row) { return cells_[std::size_t(row * columns_ + column)]; }

    int columns_ = 1;
    int rows_ = 1;
    int cellWidth_ = 1;
    int cellHeight_ = 1;
    std::vector<QRect> rects_;
    std::vector<Cell> cells_;
};

// The parts of `bounds` that no rectangle of `covers` (which do not overlap each other and lie
// inside the bounds) covers, as rectangles that do not overlap each other.
std::vector<QRect> uncoveredParts(const QRect& bounds, std::vector<QRect> covers);

}  // namespace tavorin
