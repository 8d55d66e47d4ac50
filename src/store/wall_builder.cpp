/*
 * Validates a WallSpec and turns it into the records of a video wall: a canvas, a split with one
 * segment per panel, one placeholder output per panel and a test-card source mapped over the whole
 * canvas. layoutOf runs the checks in order (name and counts, panel size and millimetres, then
 * gaps or overlap, then the canvas against the renderer's limit) and returns the first problem as
 * an Error a user can read. Its result, the mounted panel, the step from one panel's origin to the
 * next and the canvas size, feeds both canvasSize and build, so both fail for the same specs.
 * Every build call creates fresh ids.
 */
#include "store/wall_builder.h"

#include <cmath>

namespace tavorin {

namespace {

constexpr double kMillimetresPerMetre = 1000.0;

// Only a quarter or three-quarter turn swaps width and height; other rotations keep them.
bool isTurned(Rotation rotation) {
    return rotation == Rotation::r90 || rotation == Rotation::r270;
}

// A panel as it hangs on the wall: its pixels and millimetres, turned when it is on its side.
struct MountedPanel {
    PixelSize pixels;
    std::optional<WallSpec::PanelMillimetres> millimetres;
};

// Swaps pixels and millimetres together when the panel is on its side, so a 1920×1080 panel of 600
// × 340 mm hangs as 1080×1920 of 340 × 600 mm.
MountedPanel mountedPanel(const WallSpec& spec) {
    MountedPanel panel{spec.panel, spec.panelMillimetres};
    if (isTurned(spec.rotation)) {
        panel.pixels = {spec.panel.h, spec.panel.w};
        if (panel.millimetres) {
            panel.millimetres = WallSpec::PanelMillimetres{spec.panelMillimetres->height,
                                                           spec.panelMillimetres->width};
        }
    }
    return panel;
}

// Where each panel starts after the one before it, across and down.
struct Layout {
    MountedPanel panel;
    PixelSize step;
    PixelSize canvas;
};

// Prints up to ten significant digits without trailing zeros, so 5 prints as "5 mm" and 2.5 as
// "2.5 mm".
QString millimetres(double value) {
    return QString::number(value, 'g', 10) + QStringLiteral(" mm");
}

std::optional<Error> countProblem(const WallSpec& spec) {
    if (spec.name.trimmed().isEmpty()) {
        return Error{QStringLiteral("The wall needs a name.")};
    }
    if (spec.rows < 1 || spec.columns < 1) {
        return Error{QStringLiteral("A wall needs at least one row and one column, not %1 × %2.")
                         .arg(spec.rows)
                         .arg(spec.columns)};
    }
    // The product is taken in qint64 rather than int; with the limit of 64, 8 × 8 passes and 8 × 9
    // = 72 fails.
    if (qint64(spec.rows) * spec.columns > WallSpec::kMaxPanels) {
        return Error{QStringLiteral("A wall has at most %1 panels; %2 × %3 makes %4.")
                         .arg(WallSpec::kMaxPanels)
                         .arg(spec.rows)
                         .arg(spec.columns)
                         .arg(qint64(spec.rows) * spec.columns)};
    }
    return std::nullopt;
}

std::optional<Error> panelProblem(const WallSpec& spec, const CanvasLimit& limit) {
    if (spec.panel.w < 1 || spec.panel.h < 1) {
        return Error{QStringLiteral("A panel needs at least 1 × 1 pixels, not %1×%2.")
                         .arg(spec.panel.w)
                         .arg(spec.panel.h)};
    }
    if (spec.panel.w > limit.maxSide || spec.panel.h > limit.maxSide) {
        return Error{QStringLiteral("A panel of %1×%2 pixels is larger than the renderer's limit "
                                    "of %3 pixels a side.")
                         .arg(spec.panel.w)
                         .arg(spec.panel.h)
                         .arg(limit.maxSide)};
    }
    if (const auto& mm = spec.panelMillimetres) {
        // Written as !(x > 0) so NaN, for which every comparison is false, fails too; infinities
        // are caught by isfinite.
        if (!(mm->width > 0) || !(mm->height > 0) || !std::isfinite(mm->width) ||
            !std::isfinite(mm->height)) {
            return Error{QStringLiteral("A panel's active size must be more than 0 mm each way, "
                                        "not %1 × %2.")
                             .arg(millimetres(mm->width), millimetres(mm->height))};
        }
    }
    return std::nullopt;
}

// The pixels of a gap of `gapMm` between panels of `panelPx` pixels over `panelMm` millimetres.
Result<qint64> gapPixels(const QString& direction, double gapMm, qint64 panelPx, double panelMm) {
    // The same negated form rejects NaN along with negative gaps; a gap of exactly 0 is accepted.
    if (!(gapMm >= 0) || !std::isfinite(gapMm)) {
        return Error{QStringLiteral("The %1 gap cannot be negative (%2).")
                         .arg(direction, millimetres(gapMm))};
    }
    // A gap may equal the panel's millimetres but not exceed them, which keeps the gap's pixels at
    // most the panel's pixels.
    if (gapMm > panelMm) {
        return Error{QStringLiteral("The %1 gap of %2 is wider than a panel (%3).")
                         .arg(direction, millimetres(gapMm), millimetres(panelMm))};
    }
    // Rounded to the nearest pixel: 1920 px over 600 mm with a 5 mm gap gives 1920 × 5 ÷ 600 = 16
    // pixels.
    return qint64(std::llround(double(panelPx) * gapMm / panelMm));
}

// The pixels neighbouring pictures of `panelPx` pixels share.
Result<qint64> overlapPixels(const WallSpec::Overlap& overlap, qint64 panelPx) {
    const QString given = overlap.isPercent
                              ? QString::number(overlap.amount) + u'%'
                              : QString::number(overlap.amount) + QStringLiteral(" px");
    if (!(overlap.amount >= 0) || !std::isfinite(overlap.amount)) {
        return Error{QStringLiteral("The overlap cannot be negative (%1).").arg(given)};
    }
    // A pixel amount such as 2.5 is refused rather than truncated; per cent amounts may be
    // fractional.
    if (!overlap.isPercent && overlap.amount != std::floor(overlap.amount)) {
        return Error{
            QStringLiteral("An overlap in pixels must be a whole number, not %1.").arg(given)};
    }
    // The same percentage is applied to each side separately: 10% gives 192 of a 1920-pixel width
    // and 108 of a 1080-pixel height.
    const qint64 pixels = overlap.isPercent
                              ? qint64(std::llround(double(panelPx) * overlap.amount / 100))
                              : qint64(overlap.amount);
    // An overlap equal to or larger than the side, such as 100%, would leave a step of zero or
    // less, so it is refused and the step stays at least 1 pixel.
    if (pixels >= panelPx) {
        return Error{QStringLiteral("An overlap of %1 leaves nothing of a %2-pixel picture.")
                         .arg(given)
                         .arg(panelPx)};
    }
    return pixels;
}

Result<PixelSize> stepBetweenPanels(const WallSpec& spec, const MountedPanel& panel) {
    // Gaps and overlap both set the step, so only one may be given; with neither, panels sit edge
    // to edge and the step is the panel itself.
    if (spec.gap && spec.overlap) {
        return Error{QStringLiteral("Give either bezel gaps or a projector overlap, not both.")};
    }
    if (spec.gap) {
        if (!panel.millimetres) {
            return Error{QStringLiteral("Bezel gaps need the panel's active size in millimetres.")};
        }
        const auto across = gapPixels(QStringLiteral("horizontal"), spec.gap->horizontal,
                                      panel.pixels.w, panel.millimetres->width);
        if (!across) {
            return across.error();
        }
        const auto down = gapPixels(QStringLiteral("vertical"), spec.gap->vertical, panel.pixels.h,
                                    panel.millimetres->height);
        if (!down) {
            return down.error();
        }
        // Gaps push each panel further on: 1920 + 16 = 1936 pixels between origins, the extra
        // pixels being those hidden behind the bezels.
        return PixelSize{panel.pixels.w + across.value(), panel.pixels.h + down.value()};
    }
    if (spec.overlap) {
        const auto across = overlapPixels(*spec.overlap, panel.pixels.w);
        if (!across) {
            return across.error();
        }
        const auto down = overlapPixels(*spec.overlap, panel.pixels.h);
        if (!down) {
            return down.error();
        }
        // Overlap pulls panels closer: 1920 − 192 = 1728 pixels between origins.
        return PixelSize{panel.pixels.w - across.value(), panel.pixels.h - down.value()};
    }
    return panel.pixels;
}

Result<Layout> layoutOf(const WallSpec& spec, const CanvasLimit& limit) {
    if (auto problem = countProblem(spec)) {
        return *problem;
    }
    if (auto problem = panelProblem(spec, limit)) {
        return *problem;
    }
    const MountedPanel panel = mountedPanel(spec);
    const auto step = stepBetweenPanels(spec, panel);
    if (!step) {
        return step.error();
    }
    // Every panel but the last contributes one step and the last one its whole size: two columns
    // with a 1936 step and 1920-pixel panels give 1936 + 1920 = 3856, three columns with a 1728
    // step give 2 × 1728 + 1920 = 5376.
    const PixelSize canvas{(spec.columns - 1) * step.value().w + panel.pixels.w,
                           (spec.rows - 1) * step.value().h + panel.pixels.h};
    // Both sides and the total are checked, so a canvas within maxSide each way can still fail on
    // maxPixels.
    if (canvas.w > limit.maxSide || canvas.h > limit.maxSide ||
        canvas.w * canvas.h > limit.maxPixels) {
        return Error{QStringLiteral("The wall's canvas of %1×%2 pixels is larger than the "
                                    "renderer's limit (%3 pixels a side, %4 pixels in all).")
                         .arg(canvas.w)
                         .arg(canvas.h)
                         .arg(limit.maxSide)
                         .arg(limit.maxPixels)};
    }
    return Layout{panel, step.value(), canvas};
}

// The wall's size in metres: panels and gaps, or, for overlapping pictures, the canvas at the
// panels' pixel pitch.
std::optional<PhysicalDimensions> physicalSize(const WallSpec& spec, const Layout& layout) {
    // Without millimetres the wall has no physical size and the canvas gets none.
    const auto& mm = layout.panel.millimetres;
    if (!mm) {
        return std::nullopt;
    }
    // At the panel's pixel pitch: a 3648-pixel canvas of 1920-pixel, 600 mm panels is 3648 × 600 ÷
    // 1920 = 1140 mm, counting the pixels overlapping pictures share only once.
    double width = double(layout.canvas.w) * mm->width / double(layout.panel.pixels.w);
    double height = double(layout.canvas.h) * mm->height / double(layout.panel.pixels.h);
    // With gaps the size is summed from the millimetres given rather than from the rounded gap
    // pixels: two 600 mm columns with a 5 mm gap make 1205 mm, so 1.205 m.
    if (spec.gap) {
        width = spec.columns * mm->width + (spec.columns - 1) * spec.gap->horizontal;
        height = spec.rows * mm->height + (spec.rows - 1) * spec.gap->vertical;
    }
    return PhysicalDimensions{width / kMillimetresPerMetre, height / kMillimetresPerMetre,
                              MeasurementUnit::meters};
}

// The test card takes the canvas's pixel size and a fresh id; build maps it at 0,0 over the full
// canvas.
Source testCardFor(const QString& wallName, const PixelSize& size) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = wallName + QStringLiteral(" Test Card");
    source.type = SourceType::placeholder;
    source.pixelWidth = size.w;
    source.pixelHeight = size.h;
    source.placeholderStyle = PlaceholderStyle::wallTest;
    source.isPlaceholder = true;
    return source;
}

}  // namespace

// Row and column are printed as given, so build passes them counted from 1: the first panel of
// "Lobby" is "Lobby R1C1".
QString WallBuilder::outputName(const QString& wallName, int row, int column) {
    return QStringLiteral("%1 R%2C%3").arg(wallName).arg(row).arg(column);
}

// Runs the same checks as build without creating any records, so a caller can show the size or the
// error before building.
Result<PixelSize> WallBuilder::canvasSize(const WallSpec& spec, const CanvasLimit& limit) {
    const auto layout = layoutOf(spec, limit);
    if (!layout) {
        return layout.error();
    }
    return layout.value().canvas;
}

Result<BuiltWall> WallBuilder::build(const WallSpec& spec, const CanvasLimit& limit) {
    const auto laidOut = layoutOf(spec, limit);
    if (!laidOut) {
        return laidOut.error();
    }
    const Layout& layout = laidOut.value();
    // The trimmed name is used for the canvas, every output and the test card; countProblem has
    // already refused a name that trims to nothing.
    const QString name = spec.name.trimmed();
    BuiltWall wall;
    wall.canvas.id = QUuid::createUuid();
    wall.canvas.name = name;
    wall.canvas.pixelWidth = layout.canvas.w;
    wall.canvas.pixelHeight = layout.canvas.h;
    wall.canvas.physicalDims = physicalSize(spec, layout);

    wall.split.id = QUuid::createUuid();
    wall.split.canvasId = wall.canvas.id;
    // A step shorter than the panel on either axis means neighbouring segments share pixels, so
    // the split allows overlap and gets a default edge blend; with gaps or with neither,
    // allowOverlap stays false and no blend is set.
    const bool overlaps =
        layout.step.w < layout.panel.pixels.w || layout.step.h < layout.panel.pixels.h;
    wall.split.allowOverlap = overlaps;
    if (overlaps) {
        wall.split.blend = EdgeBlend{};
    }
    for (int row = 0; row < spec.rows; ++row) {
        for (int column = 0; column < spec.columns; ++column) {
            Output output;
            output.id = QUuid::createUuid();
            output.name = outputName(name, row + 1, column + 1);
            output.type = spec.outputType;
            // The output keeps the panel's built resolution and its rotation, while its segment
            // rect below uses the turned size: a 1920×1080 panel at r90 gives a 1920×1080 output
            // and a 1080×1920 segment.
            output.resolution = spec.panel;
            output.rotation = spec.rotation;
            output.isPlaceholder = true;
            wall.outputs << output;
            // Segment origins are whole multiples of the step, the column across and the row down:
            // with a 1936 step, column index 2 starts at x = 3872.
            const PixelRect rect{column * layout.step.w, row * layout.step.h, layout.panel.pixels.w,
                                 layout.panel.pixels.h};
            wall.split.segments << SplitSegment{QUuid::createUuid(), rect, output.id};
        }
    }
    wall.testCard = testCardFor(name, layout.canvas);
    wall.testCardMapping = Mapping{QUuid::createUuid(), wall.canvas.id, wall.testCard.id,
                                   PixelRect{0, 0, layout.canvas.w, layout.canvas.h}, false};
    return wall;
}

// Appends each record to the end of its list; nothing here checks whether the ids are already
// present.
void BuiltWall::appendTo(Project& project) const {
    project.canvases << canvas;
    project.sources << testCard;
    project.mappings << testCardMapping;
    project.outputs << outputs;
    project.splits << split;
}

}  // namespace tavorin
