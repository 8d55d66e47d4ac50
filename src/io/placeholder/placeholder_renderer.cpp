/*
 * Draws placeholder test patterns into a QImage::Format_ARGB32_Premultiplied picture one band of
 * rows at a time. renderPlaceholder allocates the picture and decodes any embedded image once. For
 * each band it fills the rows black and has drawStyle paint them, checking the stop token before
 * each band. Gradient and wall test card write just the band's rows themselves; every other style
 * paints the whole picture through a clip to the band, so each band gets the pixels one full draw
 * would give. ownSize and drawnSize turn the source's pixel dimensions into the sizes drawn.
 */
#include "io/placeholder/placeholder_renderer.h"

#include "io/placeholder/image_decoding.h"
#include "diagnostics/tv_log.h"
#include "model/message_text.h"
#include "render/raster_size.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tavorin {

namespace {

// Embedded images are decoded only up to this many pixels (256 MB of BGRA), judged by the size
// the image announces before any pixel is decoded, so hostile bytes cannot exhaust memory.
constexpr qint64 kMaxDecodedPixels = qint64(1) << 26;

// Components are fractions from 0 to 1, handed to QColor::fromRgbF as floats.
QColor rgb(double red, double green, double blue, double alpha = 1) {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

QColor grey(double level, double alpha = 1) {
    return rgb(level, level, level, alpha);
}

// Pattern edges fall on fractional positions; each is rounded to the nearest pixel (halves up),
// so neighbouring areas share their edges and tile the picture with no gap, overlap or blend.
int snapped(double position) {
    // Halves round up, also below zero: 2.5 gives 3, 2.49 gives 2, -0.5 gives 0.
    return int(std::floor(position + 0.5));
}

void fillArea(QPainter& painter, double left, double top, double right, double bottom,
              const QColor& colour) {
    // QRect built from two corners includes both, so right and bottom lose one pixel and the area
    // ends just before the snapped edge; with w = 1000 the first bar spans columns 0 to 142 and
    // the next starts at 143.
    painter.fillRect(
        QRect(QPoint(snapped(left), snapped(top)), QPoint(snapped(right) - 1, snapped(bottom) - 1)),
        colour);
}

void drawColorBars(QPainter& painter, int w, int h) {
    // Seven equal columns across the full height, in the order listed.
    const std::array<QColor, 7> colours = {rgb(1, 1, 1), rgb(1, 1, 0), rgb(0, 1, 1), rgb(0, 1, 0),
                                           rgb(1, 0, 1), rgb(1, 0, 0), rgb(0, 0, 1)};
    for (int k = 0; k < 7; ++k) {
        fillArea(painter, k * w / 7.0, 0, (k + 1) * w / 7.0, h, colours[k]);
    }
}

void drawChecker(QPainter& painter, int w, int h) {
    // 14 columns by 8 rows; cells where row plus column is even are dark (0.15), the others light
    // (0.85), so the top-left cell is dark.
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 14; ++column) {
            fillArea(painter, column * w / 14.0, row * h / 8.0, (column + 1) * w / 14.0,
                     (row + 1) * h / 8.0, grey((row + column) % 2 == 0 ? 0.15 : 0.85));
        }
    }
}

void drawBarRow(QPainter& painter, double c, double top, double bottom,
                const std::array<QColor, 7>& colours) {
    for (int k = 0; k < 7; ++k) {
        // Each bar runs one pixel past the next bar's left edge; the next bar is painted
        // afterwards and covers that column, so no gap can open between bars.
        fillArea(painter, k * c, top, k * c + c + 1, bottom, colours[k]);
    }
}

// Three rows: seven bars at 75% level down to 67% of the height, a reversed strip with black
// between bars down to 75%, and below that patches in the first four columns and a grey ramp over
// the last three.
void drawSmpteBars(QPainter& painter, int w, int h) {
    const double c = w / 7.0;
    const QColor black = rgb(0, 0, 0);
    drawBarRow(painter, c, 0, 0.67 * h,
               {grey(0.75), rgb(0.75, 0.75, 0), rgb(0, 0.75, 0.75), rgb(0, 0.75, 0),
                rgb(0.75, 0, 0.75), rgb(0.75, 0, 0), rgb(0, 0, 0.75)});
    drawBarRow(
        painter, c, 0.67 * h, 0.75 * h,
        {rgb(0, 0, 0.75), black, rgb(0.75, 0, 0.75), black, rgb(0, 0.75, 0.75), black, grey(0.75)});
    const double top = 0.75 * h;
    fillArea(painter, 0, top, c, h, rgb(0.02, 0.02, 0.04));
    fillArea(painter, c, top, 2 * c, h, rgb(1, 1, 1));
    fillArea(painter, 2 * c, top, 3 * c, h, black);
    fillArea(painter, 3 * c, top, 3 * c + c / 3, h, grey(0.02));
    fillArea(painter, 3 * c + c / 3, top, 3 * c + 2 * c / 3, h, black);
    fillArea(painter, 3 * c + 2 * c / 3, top, 4 * c, h, grey(0.04));
    // The ramp is one-pixel columns from 4c to 7c, grey from 0 up to just under 1; with w = 700, c
    // = 100 and 300 columns run from x = 400 to 699, the last at 299/300.
    const int rampColumns = int(3 * c);
    for (int i = 0; i < rampColumns; ++i) {
        fillArea(painter, 4 * c + i, top, 4 * c + i + 1, h, grey(i / (3 * c)));
    }
}

// One row of columns, black at the left edge to white at the right, repeated down the picture.
void drawGradient(QImage& image, const QRect& band) {
    // Dividing by w − 1 makes the last column exactly white; std::max keeps a one-pixel-wide
    // picture from dividing by zero and leaves its only column black.
    const int w = image.width();
    std::vector<QRgb> row(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        row[std::size_t(x)] = grey(double(x) / std::max(w - 1, 1)).rgba();
    }
    for (int y = band.top(); y <= band.bottom(); ++y) {
        // Copies whole rows straight into the scanlines, w × 4 bytes each, which relies on the
        // four-byte pixels of the format renderPlaceholder allocates.
        std::memcpy(image.scanLine(y), row.data(), std::size_t(w) * 4);
    }
}

// Grid lines are one pixel wide, on the pixel column or row where their position falls; the
// last ones, at the right and bottom edges, on the last column and row, so the grid frames
// the picture on all four sides.
void drawCrosshatch(QPainter& painter, int w, int h) {
    painter.fillRect(0, 0, w, h, Qt::black);
    for (int k = 0; k <= 10; ++k) {
        // Integer division places the lines; std::min moves the k = 10 line onto the last column.
        // With w = 1920 the columns are 0, 192, …, 1728 and 1919.
        painter.fillRect(std::min(k * w / 10, w - 1), 0, 1, h, Qt::white);
        painter.fillRect(0, std::min(k * h / 10, h - 1), w, 1, Qt::white);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    // The centre circle scales with the shorter side; the four corner circles are always 40 pixels
    // across, centred 5% in from each edge.
    const double radius = 0.35 * std::min(w, h);
    painter.drawEllipse(QPointF(w / 2.0, h / 2.0), radius, radius);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(QPointF(0, 0), QPointF(w, h));
    painter.drawLine(QPointF(w, 0), QPointF(0, h));
    for (const double fx : {0.05, 0.95}) {
        for (const double fy : {0.05, 0.95}) {
            painter.drawEllipse(QRectF(fx * w - 20, fy * h - 20, 40, 40));
        }
    }
}

// Text needs the font database, which only exists with a QGuiApplication.
bool canDrawText() {
    // qobject_cast gives null for a plain QCoreApplication or for no application at all.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

QFont cardFont(double pixelSize, bool bold) {
    QFont font(QStringLiteral("Liberation Sans"));
    // Pixel size at least 1, so even a tiny card gets a valid font.
    font.setPixelSize(std::max(1, snapped(pixelSize)));
    font.setBold(bold);
    return font;
}

// The card names the source's own size, also when it is drawn smaller.
void drawCardText(QPainter& painter, const Source& source, int w, int h) {
    // m, the shorter side, scales both texts: at 1920×1080 the size text is 130 pixels high and
    // the name 65.
    const double m = std::min(w, h);
    const QString size = QStringLiteral("%1\u00d7%2")
                             .arg(std::max<qint64>(source.pixelWidth, 1))
                             .arg(std::max<qint64>(source.pixelHeight, 1));
    // An empty display name counts as none, falling back to the source name.
    const QString name =
        source.displayName && !source.displayName->isEmpty() ? *source.displayName : source.name;

    const QFont sizeFont = cardFont(0.12 * m, true);
    const QRectF sizeBounds = QFontMetricsF(sizeFont).tightBoundingRect(size);
    painter.setFont(sizeFont);
    painter.setPen(grey(1, 0.9));
    // The size's baseline sits 0.8 of its own height above the centre; the name's baseline sits
    // 0.6 of that height below.
    painter.drawText(QPointF((w - sizeBounds.width()) / 2, h / 2.0 - 0.8 * sizeBounds.height()),
                     size);

    const QFont nameFont = cardFont(0.06 * m, false);
    const double nameWidth = QFontMetricsF(nameFont).tightBoundingRect(name).width();
    painter.setFont(nameFont);
    painter.setPen(grey(0.7, 0.8));
    painter.drawText(QPointF((w - nameWidth) / 2, h / 2.0 + 0.6 * sizeBounds.height()), name);
}

void drawResolutionCard(QPainter& painter, const Source& source, int w, int h) {
    painter.fillRect(0, 0, w, h, rgb(0.08, 0.08, 0.1));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A 4-pixel pen centred on a rectangle inset by 2 covers exactly the outermost 4 pixels on
    // every side.
    painter.setPen(QPen(grey(0.5), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(QRectF(2, 2, w - 4, h - 4));
    painter.fillRect(w / 2, 0, 1, h, grey(0.3));  // centre lines, one pixel wide
    painter.fillRect(0, h / 2, w, 1, grey(0.3));
    if (canDrawText()) {
        drawCardText(painter, source, w, h);
    }
}

// The wall test card: in the card's own pixels, a grid of lines every `step` pixels and
// diagonals through every other crossing, both running on through the pixels hidden behind
// the bezels, so that they run straight across the panels when the bezels are compensated
// right; each panel framed, with its number and name in its centre.
class WallTestCard {
public:
    static constexpr QRgb kHidden = 0xff000000;  // behind the bezels
    static constexpr QRgb kPanel = 0xff202020;
    static constexpr QRgb kGrid = 0xff606060;
    static constexpr QRgb kDiagonal = 0xffffc000;
    static constexpr QRgb kPanelEdge = 0xff30c0ff;
    static constexpr QRgb kLabelGround = 0xff000000;
    static constexpr int kEdgeWidth = 2;

    // With no panels the card is one panel over the whole source, numbered 1. Scale is drawn size
    // over own size: 3840 own drawn at 1920 gives 0.5. step_ is computed from panels_, so panels_
    // must stay declared before step_.
    WallTestCard(const Source& source, const QSize& size, const QList<WallPanel>& panels)
        : panels_(panels.isEmpty() ? QList<WallPanel>{wholeCard(source)} : panels),
          scaleX_(double(size.width()) / double(PlaceholderRenderer::ownSize(source).width())),
          scaleY_(double(size.height()) / double(PlaceholderRenderer::ownSize(source).height())),
          step_(gridStep(panels_)) {}

    // The first painter ends before drawDiagonals writes pixels straight into the rows; a new one
    // then draws edges and labels over the diagonals. The layers are hidden ground, panels, grid,
    // diagonals, edges, labels.
    void draw(QImage& image, const QRect& band) const {
        {
            QPainter painter(&image);
            painter.setClipRect(band);
            painter.fillRect(band, QColor::fromRgba(kHidden));
            for (const WallPanel& panel : panels_) {
                painter.fillRect(shown(panel.rect), QColor::fromRgba(kPanel));
            }
            drawGrid(painter, image.size());
        }
        drawDiagonals(image, band);
        QPainter painter(&image);
        painter.setClipRect(band);
        for (const WallPanel& panel : panels_) {
            drawPanelEdge(painter, shown(panel.rect));
        }
        if (canDrawText()) {
            for (const WallPanel& panel : panels_) {
                drawLabel(painter, panel, shown(panel.rect));
            }
        }
    }

private:
    static WallPanel wholeCard(const Source& source) {
        const QSize own = PlaceholderRenderer::ownSize(source);
        return {PixelRect{0, 0, own.width(), own.height()}, source.name, 1};
    }

    // A ninth of the smallest panel side, so that a 1080-pixel panel shows nine squares of 120.
    static qint64 gridStep(const QList<WallPanel>& panels) {
        qint64 side = std::numeric_limits<qint64>::max();
        for (const WallPanel& panel : panels) {
            side = std::min(
                {side, std::max<qint64>(panel.rect.w, 1), std::max<qint64>(panel.rect.h, 1)});
        }
        return std::max<qint64>(8, side / 9);
    }

    // Own-pixel positions map to drawn pixels by flooring the scaled value.
    int shownX(double x) const { return int(std::floor(x * scaleX_)); }
    int shownY(double y) const { return int(std::floor(y * scaleY_)); }

    QRect shown(const PixelRect& rect) const {
        // Right and bottom are exclusive, so side-by-side panels get disjoint pixels: at scale
        // 0.5, x 1920 w 1920 becomes columns 960 to 1919.
        return QRect(
            QPoint(shownX(double(rect.x)), shownY(double(rect.y))),
            QPoint(shownX(double(rect.x + rect.w)) - 1, shownY(double(rect.y + rect.h)) - 1));
    }

    void drawGrid(QPainter& painter, const QSize& size) const {
        const QColor grid = QColor::fromRgba(kGrid);
        const double ownWidth = size.width() / scaleX_;
        const double ownHeight = size.height() / scaleY_;
        // Lines are placed in own pixels up to the own width the image stands for, each on one
        // drawn column; the painter's clip keeps them to the band.
        for (qint64 x = 0; double(x) < ownWidth; x += step_) {
            painter.fillRect(shownX(double(x)), 0, 1, size.height(), grid);
        }
        for (qint64 y = 0; double(y) < ownHeight; y += step_) {
            painter.fillRect(0, shownY(double(y)), size.width(), 1, grid);
        }
    }

    // One pixel per row and line: where x − y or x + y is a multiple of twice the step.
    void drawDiagonals(QImage& image, const QRect& band) const {
        const qint64 period = 2 * step_;
        const int w = image.width();
        for (int row = band.top(); row <= band.bottom(); ++row) {
            auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(row));
            const double y = row / scaleY_;
            const double ownWidth = w / scaleX_;
            // k starts one period before the first line that can reach column 0, and the loop ends
            // once the falling line passes the right edge. With step 120 (period 240) and own row
            // 300: first = 1, k runs from -2, rising lines at x = -180 (skipped), 60, 300, …,
            // falling lines at -780 (skipped), -540 (skipped), -300 (skipped), -60 (skipped), 180,
            // ….
            const qint64 first = qint64(std::floor(y / double(period)));
            for (qint64 k = -first - 1; double(k * period) - y < ownWidth; ++k) {
                for (const double x : {double(k * period) + y, double(k * period) - y}) {
                    const int column = shownX(x);
                    if (column >= 0 && column < w) {
                        pixels[column] = kDiagonal;
                    }
                }
            }
        }
    }

    static void drawPanelEdge(QPainter& painter, const QRect& rect) {
        const QColor edge = QColor::fromRgba(kPanelEdge);
        // The edge width shrinks for panels narrower than 2 pixels, so all four strips stay inside
        // the panel.
        const int width = std::min({kEdgeWidth, rect.width(), rect.height()});
        painter.fillRect(rect.left(), rect.top(), rect.width(), width, edge);
        painter.fillRect(rect.left(), rect.bottom() - width + 1, rect.width(), width, edge);
        painter.fillRect(rect.left(), rect.top(), width, rect.height(), edge);
        painter.fillRect(rect.right() - width + 1, rect.top(), width, rect.height(), edge);
    }

    // The number large and the name below it, on a plain box in the panel's centre.
    static void drawLabel(QPainter& painter, const WallPanel& panel, const QRect& rect) {
        // The box is as wide as the wider text plus 10% of m and as high as both texts plus 12%;
        // its ground is clipped to the panel. Subtracting the tight bounds' left and bottom places
        // the glyphs themselves at the computed x and baseline.
        const double m = std::min(rect.width(), rect.height());
        const QString number = QString::number(panel.number);
        const QFont numberFont = cardFont(0.22 * m, true);
        const QFont nameFont = cardFont(0.07 * m, false);
        const QRectF numberBounds = QFontMetricsF(numberFont).tightBoundingRect(number);
        const QRectF nameBounds = QFontMetricsF(nameFont).tightBoundingRect(panel.name);
        const double centreX = rect.left() + rect.width() / 2.0;
        const double centreY = rect.top() + rect.height() / 2.0;
        const double boxWidth = std::max(numberBounds.width(), nameBounds.width()) + 0.1 * m;
        const double boxHeight = numberBounds.height() + nameBounds.height() + 0.12 * m;
        const QRect box(
            QPoint(snapped(centreX - boxWidth / 2), snapped(centreY - boxHeight / 2)),
            QPoint(snapped(centreX + boxWidth / 2) - 1, snapped(centreY + boxHeight / 2) - 1));
        painter.fillRect(box & rect, QColor::fromRgba(kLabelGround));
        painter.setPen(grey(1));
        painter.setFont(numberFont);
        const double numberBase = box.top() + 0.04 * m + numberBounds.height();
        painter.drawText(QPointF(centreX - numberBounds.width() / 2 - numberBounds.left(),
                                 numberBase - numberBounds.bottom()),
                         number);
        painter.setFont(nameFont);
        painter.setPen(grey(0.85));
        const double nameBase = numberBase + 0.04 * m + nameBounds.height();
        painter.drawText(QPointF(centreX - nameBounds.width() / 2 - nameBounds.left(),
                                 nameBase - nameBounds.bottom()),
                         panel.name);
    }

    QList<WallPanel> panels_;
    double scaleX_;
    double scaleY_;
    qint64 step_;
};

// The source's embedded image; null when there is none that decodes. A source whose image
// cannot be shown is named in the log with the reason.
QImage embeddedImage(const Source& source) {
    // Returns null without logging when the style is not image or there are no bytes; a decode
    // failure is logged and noticed each time a pattern is rendered.
    if (source.placeholderStyle != PlaceholderStyle::image || !source.placeholderImageData) {
        return {};
    }
    const DecodedImage decodedImage = decodeImage(*source.placeholderImageData, kMaxDecodedPixels);
    if (decodedImage.image.isNull()) {
        const QString problem = QStringLiteral("embedded image not shown: %1").arg(decodedImage.problem);
        tvLog(QStringLiteral("[Capture] Source %1: %2").arg(quoted(source.name), problem));
        tvNotice(QStringLiteral("source %1: %2").arg(quoted(source.name), problem));
    }
    return decodedImage.image;
}

// The embedded image stretched over the whole picture.
void drawEmbeddedImage(QPainter& painter, const QImage& decoded, int w, int h) {
    // Source composition first clears the area to transparent, replacing the black fill, so the
    // image's own transparency stays transparent; the image is then stretched to w×h with smooth
    // scaling, ignoring its aspect ratio.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, w, h, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), decoded);
}

QColor solidColour(PlaceholderStyle style) {
    switch (style) {
        case PlaceholderStyle::solidWhite:
            return rgb(1, 1, 1);
        case PlaceholderStyle::solidRed:
            return rgb(1, 0, 0);
        case PlaceholderStyle::solidGreen:
            return rgb(0, 1, 0);
        case PlaceholderStyle::solidBlue:
            return rgb(0, 0, 1);
        default:
            // Any style not listed comes out black.
            return rgb(0, 0, 0);
    }
}

// Draws the rows of `band` only; the pixels are those of the whole picture drawn at once.
void drawStyle(QImage& image, const QRect& band, const Source& source, const QImage& embedded,
               const QList<WallPanel>& panels) {
    const int w = image.width();
    const int h = image.height();
    // A source with no style draws colour bars. The image style falls back to colour bars when
    // nothing decodes.
    const PlaceholderStyle style = source.placeholderStyle.value_or(PlaceholderStyle::colorBars);
    if (style == PlaceholderStyle::gradient) {
        drawGradient(image, band);
        return;
    }
    if (style == PlaceholderStyle::wallTest) {
        WallTestCard(source, image.size(), panels).draw(image, band);
        return;
    }
    QPainter painter(&image);
    // The clip is set only when the band is smaller than the picture, so a picture drawn in one
    // band is painted unclipped.
    if (band != image.rect()) {
        painter.setClipRect(band);
    }
    switch (style) {
        case PlaceholderStyle::colorBars:
            drawColorBars(painter, w, h);
            break;
        case PlaceholderStyle::checker:
            drawChecker(painter, w, h);
            break;
        case PlaceholderStyle::image:
            if (embedded.isNull()) {
                drawColorBars(painter, w, h);
            } else {
                drawEmbeddedImage(painter, embedded, w, h);
            }
            break;
        case PlaceholderStyle::smpte:
            drawSmpteBars(painter, w, h);
            break;
        case PlaceholderStyle::crosshatch:
            drawCrosshatch(painter, w, h);
            break;
        case PlaceholderStyle::resolution:
            drawResolutionCard(painter, source, w, h);
            break;
        default:
            painter.fillRect(0, 0, w, h, solidColour(style));
            break;
    }
}

// Patterns start on opaque black, so any pixel a pattern leaves is black, not transparent.
void fillBlack(QImage& image, const QRect& band) {
    for (int y = band.top(); y <= band.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Opaque black has the same bytes premultiplied or not.
        std::fill_n(row, image.width(), qRgb(0, 0, 0));
    }
}

int bandRows(int width) {
    // Rows per band keep a band within kBandPixels: at width 4096 that is 4096 rows; a width above
    // kBandPixels still gets one row.
    return int(std::max<qint64>(1, PlaceholderRenderer::kBandPixels / width));
}

}  // namespace

QString PlaceholderRenderer::imageProblem(const Source& source) {
    const bool showsImage = source.placeholderStyle == PlaceholderStyle::image;
    if (!showsImage || !source.placeholderImageData || source.placeholderImageData->isEmpty()) {
        return {};
    }
    // Uses the same pixel cap as drawing, so the reason given matches what drawing runs into.
    return tavorin::imageProblem(*source.placeholderImageData, kMaxDecodedPixels);
}

QSize PlaceholderRenderer::ownSize(const Source& source) {
    const auto side = [](qint64 pixels) {
        // Zero or negative sides become 1; sides beyond int range become the largest int.
        return int(std::clamp<qint64>(pixels, 1, std::numeric_limits<int>::max()));
    };
    return {side(source.pixelWidth), side(source.pixelHeight)};
}

QSize PlaceholderRenderer::drawnSize(const Source& source, const PixelSize& needed) {
    const auto side = [](qint64 own, qint64 shown) {
        // Each side is halved on its own, so the proportions can shift: own 3840 shown at 900 goes
        // 3840, 1920, 960 and stops. A shown side of 0 or less counts as 1, leaving at most 2.
        while (own > 2 * std::max<qint64>(shown, 1)) {
            own = (own + 1) / 2;
        }
        return int(own);
    };
    const QSize own = ownSize(source);
    return {side(own.width(), needed.w), side(own.height(), needed.h)};
}

std::optional<QImage> PlaceholderRenderer::renderPlaceholder(const Source& source) const {
    // The own-size draw, with no stop token and no panels.
    return renderPlaceholder(source, ownSize(source));
}

std::optional<QImage> PlaceholderRenderer::renderPlaceholder(const Source& source,
                                                             const QSize& size,
                                                             std::stop_token stop,
                                                             const QList<WallPanel>& panels) const {
    // Unallowed sizes and failed allocations both give nothing rather than an empty image.
    if (!isRasterSizeAllowed(size.width(), size.height())) {
        return std::nullopt;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    const QImage embedded = embeddedImage(source);
    const int rows = bandRows(image.width());
    // The stop is checked before each band, so a stopped draw returns nothing, never a partial
    // picture. The last band is cut to the picture's height.
    for (int top = 0; top < image.height(); top += rows) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        const QRect band = QRect(0, top, image.width(), rows) & image.rect();
        fillBlack(image, band);
        drawStyle(image, band, source, embedded, panels);
    }
    return image;
}

}  // namespace tavorin
