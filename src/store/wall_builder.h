#pragma once

#include "model/project.h"
#include "model/result.h"

#include <optional>

namespace tavorin {

// What a wall is made of: panels (or projectors) in rows and columns, all alike.
struct WallSpec {
    static constexpr int kMaxPanels = 64;

    // The active area of one panel in millimetres, as the panel is built (not turned).
    struct PanelMillimetres {
        double width = 0;
        double height = 0;
    };
    // The gap between the active areas of neighbouring panels on the wall, in millimetres:
    // `horizontal` between columns, `vertical` between rows. Needs the panel's millimetres.
    struct GapMillimetres {
        double horizontal = 0;
        double vertical = 0;
    };
    // Projectors: how far neighbouring pictures overlap, in pixels or in per cent of a side.
    struct Overlap {
        double amount = 0;
        bool isPercent = false;
    };

    QString name = QStringLiteral("Wall");
    int rows = 2;
    int columns = 2;
    PixelSize panel{1920, 1080};  // the panel's own resolution, as it is built
    std::optional<PanelMillimetres> panelMillimetres;
    std::optional<GapMillimetres> gap;
    std::optional<Overlap> overlap;
    Rotation rotation = Rotation::r0;  // how every panel is mounted; 90 and 270 on its side
    OutputType outputType = OutputType::ndiOutput;
};

// The largest canvas a wall may have: the renderer's limit, given by the caller.
struct CanvasLimit {
    qint64 maxSide = 0;
    qint64 maxPixels = 0;
};

// A wall ready to be added to a project: a canvas, its split with one segment per panel (rows
// first, left to right), one output per panel named "«wall» R«r»C«c»", and a `wall_test`
// placeholder mapped over the whole canvas.
struct BuiltWall {
    Canvas canvas;
    WallSplit split;
    QList<Output> outputs;
    Source testCard;
    Mapping testCardMapping;

    // Appends the records to `project`, in its lists' order.
    void appendTo(Project& project) const;
};

class WallBuilder {
public:
    // The wall of `spec`, or what makes it impossible, in words a user can act on. With
    // millimetres the canvas holds the pixels hidden behind the bezels: gap_px = round(panel_px
    // × gap_mm ÷ panel_mm), and carries the wall's physical size.
    static Result<BuiltWall> build(const WallSpec& spec, const CanvasLimit& limit);
    // The size of the canvas `spec` makes, when it is possible.
    static Result<PixelSize> canvasSize(const WallSpec& spec, const CanvasLimit& limit);
    // The name of the output of the panel in row `row` and column `column`, both from 1.
    static QString outputName(const QString& wallName, int row, int column);
};

}  // namespace tavorin
