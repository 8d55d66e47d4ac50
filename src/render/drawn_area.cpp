#include "render/drawn_area.h"

#include <algorithm>
#include <cmath>

namespace tavorin {

namespace {

constexpr int kMaxCellsPerSide = 256;
constexpr std::size_t kCrowdedCell = 16;

int cellCount(int side, double wanted) {
    return std::clamp(int(std::ceil(wanted)), 1, std::min(side, kMaxCellsPerSide));
}

}  // namespace

DrawnArea::DrawnArea(const QSize& bounds, qsizetype expectedRects) {
    const int width = std::max(bounds.width(), 1);
    const int height = std::max(bounds.height(), 1);
    const double perSide = std::sqrt(double(std::max<qsizetype>(expectedRects, 1)));
    const double aspect = std::sqrt(double(width) / double(height));
    columns_ = cellCount(width, perSide * aspect);
    rows_ = cellCount(height, perSide / aspect);
    cellWidth_ = (width + columns_ - 1) / columns_;
    cellHeight_ = (height + rows_ - 1) / rows_;
    cells_.resize(std::size_t(columns_) * std::size_t(rows_));
}

DrawnArea::CellRange DrawnArea::cellsOf(const QRect& rect) const {
    return {std::clamp(rect.left() / cellWidth_, 0, columns_ - 1),
            std::clamp(rect.right() / cellWidth_, 0, columns_ - 1),
            std::clamp(rect.top() / cellHeight_, 0, rows_ - 1),
            std::clamp(rect.bottom() / cellHeight_, 0, rows_ - 1)};
}

bool DrawnArea::overlaps(const QRect& rect) const {
    if (rect.isEmpty() || rects_.empty()) {
        return false;
    }
    const CellRange range = cellsOf(rect);
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            const Cell& c = cell(column, row);
            if (c.isCrowded || std::any_of(c.rects.cbegin(), c.rects.cend(), [&](int index) {
                    return rects_[std::size_t(index)].intersects(rect);
                })) {
                return true;
            }
        }
    }
    return false;
}

void DrawnArea::add(const QRect& rect) {
    if (rect.isEmpty()) {
        return;
    }
    const int index = int(rects_.size());
    rects_.push_back(rect);
    const CellRange range = cellsOf(rect);
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            Cell& c = cell(column, row);
            if (c.isCrowded) {
                continue;
            }
            if (c.rects.size() == kCrowdedCell) {
                c.isCrowded = true;
                c.rects = {};
            } else {
                c.rects.push_back(index);
            }
        }
    }
}

// Sweeps the bounds from top to bottom in strips between the covers' top and bottom edges;
// within a strip the same covers cross every row, and the gaps between them are uncovered.
std::vector<QRect> uncoveredParts(const QRect& bounds, std::vector<QRect> covers) {
    std::vector<int> edges{bounds.top(), bounds.bottom() + 1};
    for (const QRect& cover : covers) {
        edges.push_back(cover.top());
        edges.push_back(cover.bottom() + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::sort(covers.begin(), covers.end(),
              [](const QRect& a, const QRect& b) { return a.top() < b.top(); });

    std::vector<QRect> uncovered;
    std::vector<QRect> crossing;
    std::size_t next = 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int top = edges[i];
        const int height = edges[i + 1] - top;
        std::erase_if(crossing, [top](const QRect& cover) { return cover.bottom() < top; });
        for (; next < covers.size() && covers[next].top() <= top; ++next) {
            crossing.push_back(covers[next]);
        }
        std::sort(crossing.begin(), crossing.end(),
                  [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
        int x = bounds.left();
        for (const QRect& cover : crossing) {
            if (cover.left() > x) {
                uncovered.emplace_back(x, top, cover.left() - x, height);
            }
            x = std::max(x, cover.right() + 1);
        }
        if (x <= bounds.right()) {
            uncovered.emplace_back(x, top, bounds.right() + 1 - x, height);
        }
    }
    return uncovered;
}

}  // namespace tavorin
