/*
 * These tests check PlaceholderRenderer's pictures pixel by pixel. Each style is rendered for a
 * small source and sampled at points whose colours follow from the pattern's layout, and text is
 * checked by counting bright pixels in an area. Further tests cover the wall test card built from
 * a WallSpec, the embedded-image style with its fallback to colour bars and its log line, and the
 * limits for empty and oversized sources. The render helper also checks that each picture comes in
 * premultiplied ARGB32.
 */
#include "io/placeholder/placeholder_renderer.h"
#include "store/wall_builder.h"
#include "support/temporary_log.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>

using namespace tavorin;

// fontconfig, which Qt uses to find fonts for the resolution card, keeps a few hundred bytes of
// its configuration unreachable until the process ends; LeakSanitizer reads this list when the
// tests are built with AddressSanitizer.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

using Rgb = std::array<int, 3>;

// The style is optional, so passing nullopt tests the renderer's default; the type is left at its
// default.
Source placeholder(qint64 width, qint64 height, std::optional<PlaceholderStyle> style) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = "Stage Left";
    source.pixelWidth = width;
    source.pixelHeight = height;
    source.placeholderStyle = style;
    source.isPlaceholder = true;
    return source;
}

// A missing picture is recorded as a test failure and turned into a null QImage, so the caller's
// comparisons fail instead of stopping the test.
QImage render(const Source& source) {
    const std::optional<QImage> image = PlaceholderRenderer().renderPlaceholder(source);
    EXPECT_TRUE(image.has_value());
    EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    return image.value_or(QImage());
}

// Alpha is dropped, so the probes compare colour only.
Rgb rgbAt(const QImage& image, int x, int y) {
    const QRgb pixel = image.pixel(x, y);
    return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

struct Probe {
    int x;
    int y;
    Rgb colour;
};

// Each failure prints the probe's coordinates, because one expectation covers many points.
void expectProbes(const QImage& image, std::initializer_list<Probe> probes) {
    for (const Probe& probe : probes) {
        EXPECT_EQ(rgbAt(image, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
    }
}

// Encodes into memory, so the tests can set encoded bytes as a source's embedded image data.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// QRect's right() and bottom() are the last pixel inside the rectangle, so the loops use <= to
// cover exactly width × height pixels.
int brightPixelsIn(const QImage& image, const QRect& area, int level) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += qGray(image.pixel(x, y)) >= level ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

// 700 pixels make seven bars of 100: x 0–99 is white, 100–199 yellow, and x 250, 350, 450, 550 and
// 699 fall inside bars three to seven. A source with no style gets the same bars.
TEST(PlaceholderRenderer, ColorBarsAreSevenEqualBarsAlsoWithoutStyle) {
    for (const auto style :
         {std::optional(PlaceholderStyle::colorBars), std::optional<PlaceholderStyle>()}) {
        const QImage image = render(placeholder(700, 10, style));
        ASSERT_EQ(image.size(), QSize(700, 10));
        expectProbes(image, {{0, 0, {255, 255, 255}},
                             {99, 9, {255, 255, 255}},
                             {100, 0, {255, 255, 0}},
                             {250, 5, {0, 255, 255}},
                             {350, 5, {0, 255, 0}},
                             {450, 5, {255, 0, 255}},
                             {550, 5, {255, 0, 0}},
                             {699, 9, {0, 0, 255}}});
    }
}

// 140×80 in 14×8 cells gives 10-pixel squares. The cell at column c and row r is dark when c + r
// is even: (15,15) is cell (1,1) and dark, (139,79) is cell (13,7) and dark, (139,0) is cell
// (13,0) and light.
TEST(PlaceholderRenderer, CheckerHasFourteenByEightCells) {
    const QImage image = render(placeholder(140, 80, PlaceholderStyle::checker));
    const Rgb dark{38, 38, 38};
    const Rgb light{217, 217, 217};
    expectProbes(image, {{0, 0, dark},
                         {9, 9, dark},
                         {10, 0, light},
                         {0, 10, light},
                         {15, 15, dark},
                         {139, 79, dark},
                         {139, 0, light}});
}

// The probes place the band edges at 100 pixels high: rows 0–66 are the top bars at level 191,
// rows 67–74 the middle band and rows 75–99 the bottom band of near-black steps, grey and white.
// Each of the seven top bars is 100 pixels wide.
TEST(PlaceholderRenderer, SmpteBarsHaveThreeBands) {
    const QImage image = render(placeholder(700, 100, PlaceholderStyle::smpte));
    const Rgb black{0, 0, 0};
    expectProbes(image, {
                            {50, 10, {191, 191, 191}},
                            {150, 66, {191, 191, 0}},
                            {250, 10, {0, 191, 191}},
                            {650, 10, {0, 0, 191}},
                            {50, 67, {0, 0, 191}},
                            {150, 70, black},
                            {450, 74, {0, 191, 191}},
                            {650, 70, {191, 191, 191}},
                            {50, 75, {5, 5, 10}},
                            {150, 99, {255, 255, 255}},
                            {250, 90, black},
                            {310, 90, {5, 5, 5}},
                            {350, 90, black},
                            {380, 90, {10, 10, 10}},
                            {400, 90, black},
                            {550, 90, {128, 128, 128}},
                            {699, 90, {254, 254, 254}},
                        });
}

TEST(PlaceholderRenderer, GradientRunsFromBlackToWhite) {
    const QImage image = render(placeholder(256, 4, PlaceholderStyle::gradient));
    expectProbes(image, {{0, 0, {0, 0, 0}}, {128, 3, {128, 128, 128}}, {255, 2, {255, 255, 255}}});
    // A source one pixel wide gets only the black end of the ramp.
    EXPECT_EQ(rgbAt(render(placeholder(1, 3, PlaceholderStyle::gradient)), 0, 2), (Rgb{0, 0, 0}));
}

TEST(PlaceholderRenderer, CrosshatchHasGridCirclesAndDiagonals) {
    const QImage image = render(placeholder(200, 100, PlaceholderStyle::crosshatch));
    const Rgb white{255, 255, 255};
    const Rgb black{0, 0, 0};
    // Row 33 is a white horizontal grid line across the whole width and column 45 a vertical one
    // from top to bottom; (25,33) and (45,35) show that the lines are thin.
    expectProbes(image, {{0, 33, white},
                         {20, 33, white},
                         {199, 33, white},
                         {45, 30, white},
                         {45, 99, white},
                         {25, 33, black},
                         {45, 35, black},
                         {155, 65, black}});
    EXPECT_GE(qGray(image.pixel(100, 15)), 200);  // top of the centre circle
    EXPECT_GE(qGray(image.pixel(67, 33)), 100);   // on the diagonal from the top-left corner
    EXPECT_GE(qGray(image.pixel(10, 25)), 100);   // bottom of the top-left corner circle
}

TEST(PlaceholderRenderer, SolidStylesFillThePicture) {
    const std::pair<PlaceholderStyle, Rgb> cases[] = {
        {PlaceholderStyle::solidWhite, {255, 255, 255}},
        {PlaceholderStyle::solidBlack, {0, 0, 0}},
        {PlaceholderStyle::solidRed, {255, 0, 0}},
        {PlaceholderStyle::solidGreen, {0, 255, 0}},
        {PlaceholderStyle::solidBlue, {0, 0, 255}}};
    for (const auto& [style, colour] : cases) {
        const QImage image = render(placeholder(30, 20, style));
        // The two corners and the centre cover the whole area for each solid colour.
        expectProbes(image, {{0, 0, colour}, {29, 19, colour}, {15, 10, colour}});
    }
}

TEST(PlaceholderRenderer, ResolutionCardShowsSizeAboveCentreAndNameBelow) {
    Source source = placeholder(1920, 1080, PlaceholderStyle::resolution);
    const QImage image = render(source);
    const Rgb background{20, 20, 26};
    const Rgb border{128, 128, 128};
    const Rgb centreLine{77, 77, 77};
    // The border is four pixels wide: columns 0–3 and 1916–1919 are grey and column 4 is
    // background again. The centre lines run through x 960 and y 540, half of 1920 and 1080.
    expectProbes(image, {{100, 100, background},
                         {0, 500, border},
                         {3, 500, border},
                         {1916, 500, border},
                         {500, 1079, border},
                         {4, 500, background},
                         {960, 100, centreLine},
                         {100, 540, centreLine}});
    EXPECT_GT(brightPixelsIn(image, QRect(500, 300, 920, 235), 200), 1000);  // 1920×1080
    EXPECT_GT(brightPixelsIn(image, QRect(700, 545, 520, 100), 120), 100);   // the name
    // The top-left area holds neither text nor lines, so no pixel there is bright.
    EXPECT_EQ(brightPixelsIn(image, QRect(100, 100, 300, 300), 120), 0);

    source.displayName = QString("Main Camera Feed");
    // Setting displayName changes the picture, so the text below the centre follows it.
    EXPECT_NE(render(source), image);
}

// A 2 × 2 wall of 192×108 panels over 110×62 mm with gaps of 17 and 20 mm: gaps of 30 and
// 35 pixels, a canvas of 414×251 and a grid step of 108 ÷ 9 = 12 pixels.
TEST(PlaceholderRenderer, WallTestCardFramesPanelsAndRunsDiagonalsOnAcrossTheBezels) {
    WallSpec spec;
    spec.name = QStringLiteral("Lobby");
    spec.panel = {192, 108};
    spec.panelMillimetres = WallSpec::PanelMillimetres{110, 62};
    spec.gap = WallSpec::GapMillimetres{17, 20};
    const auto wall = WallBuilder::build(spec, {32768, qint64(1) << 28});
    ASSERT_TRUE(wall.ok());
    Project project;
    wall.value().appendTo(project);
    const Source& card = wall.value().testCard;
    const QList<WallPanel> panels = wallPanelsBySource(project).value(card.id);
    ASSERT_EQ(panels.size(), 4);
    // Panel 4 sits at 192 + 30 = 222 across and 108 + 35 = 143 down, after one panel and one gap
    // on each axis.
    EXPECT_EQ(panels[3], (WallPanel{{222, 143, 192, 108}, QStringLiteral("Lobby R2C2"), 4}));

    const std::optional<QImage> image =
        PlaceholderRenderer().renderPlaceholder(card, QSize(414, 251), {}, panels);
    ASSERT_TRUE(image);
    const Rgb edge{48, 192, 255};
    const Rgb diagonal{255, 192, 0};
    const Rgb grid{96, 96, 96};
    // Hidden is the colour behind the bezels, inside the gaps between panels.
    const Rgb hidden{0, 0, 0};
    const Rgb ground{32, 32, 32};
    for (const WallPanel& panel : panels) {
        const PixelRect& r = panel.rect;
        const qint64 right = r.x + r.w - 1;
        const qint64 bottom = r.y + r.h - 1;
        expectProbes(*image, {{int(r.x), int(r.y), edge},
                              {int(right), int(r.y), edge},
                              {int(r.x), int(bottom), edge},
                              {int(right), int(bottom), edge}});
        // A 30×20 box around each panel's centre must hold enough bright pixels for the panel's
        // number.
        const QRect centre(int(r.x + r.w / 2 - 15), int(r.y + r.h / 2 - 10), 30, 20);
        EXPECT_GT(brightPixelsIn(*image, centre, 200), 20) << panel.number;  // its number
    }
    // Grid probes sit on multiples of the 12-pixel step (36, 216, 132), and (200,50) and (50,125)
    // lie in the vertical and horizontal gaps.
    expectProbes(*image, {// x − y = 144: across panel 1, the gap, panel 2 and on below
                          {164, 20, diagonal},
                          {206, 62, diagonal},
                          {244, 100, diagonal},
                          {264, 120, diagonal},
                          {294, 150, diagonal},
                          // x + y = 240: across panel 2, the gap and panel 1
                          {230, 10, diagonal},
                          {210, 30, diagonal},
                          {180, 60, diagonal},
                          // grid lines, in the panels and behind the bezels
                          {36, 5, grid},
                          {216, 80, grid},
                          {100, 132, grid},
                          // plain panel and bezel pixels
                          {30, 91, ground},
                          {200, 50, hidden},
                          {50, 125, hidden}});
}

TEST(PlaceholderRenderer, ZeroSizedSourceGivesOnePixelForEveryStyle) {
    // Every style, including image with no data, gives a 1×1 picture for a 0×0 source, so there is
    // always a pixel to show.
    for (const PlaceholderStyle style : allCases<PlaceholderStyle>()) {
        EXPECT_EQ(render(placeholder(0, 0, style)).size(), QSize(1, 1)) << rawString(style).data();
    }
    // A negative width becomes 1 while the valid height of 3 is kept.
    EXPECT_EQ(render(placeholder(-4, 3, std::nullopt)).size(), QSize(1, 3));
}

TEST(PlaceholderRenderer, ImageStyleStretchesTheEmbeddedImage) {
    QImage quadrants(2, 2, QImage::Format_RGB32);
    quadrants.setPixel(0, 0, qRgb(255, 0, 0));
    quadrants.setPixel(1, 0, qRgb(0, 255, 0));
    quadrants.setPixel(0, 1, qRgb(0, 0, 255));
    quadrants.setPixel(1, 1, qRgb(255, 255, 255));
    Source source = placeholder(100, 80, PlaceholderStyle::image);
    source.placeholderImageData = encoded(quadrants, "PNG");
    const QImage image = render(source);
    // Stretched to 100×80, each source pixel fills a quarter; the probes stay 5 pixels in from the
    // corners, well inside each quarter.
    expectProbes(image, {{5, 5, {255, 0, 0}},
                         {95, 5, {0, 255, 0}},
                         {5, 75, {0, 0, 255}},
                         {95, 75, {255, 255, 255}}});
}

// Bytes that do not decode, or announce an absurd size, give the colour bars and never crash.
TEST(PlaceholderRenderer, UndecodableImageGivesColorBars) {
    const QImage bars = render(placeholder(70, 7, PlaceholderStyle::colorBars));
    QByteArray hugeBitmap = encoded(QImage(4, 4, QImage::Format_RGB32), "BMP");
    // In a BMP file the header holds the width at byte 18 and the height at byte 22, so this
    // bitmap claims 60000 × 60000 pixels while carrying data for 4 × 4.
    qToLittleEndian<qint32>(60000, hugeBitmap.data() + 18);  // width
    qToLittleEndian<qint32>(60000, hugeBitmap.data() + 22);  // height
    const QByteArray png = encoded(QImage(64, 64, QImage::Format_RGB32), "PNG");
    // Covers no data, text that is not an image, empty bytes, a PNG cut in half and the bitmap
    // with its oversized header.
    for (const std::optional<QByteArray>& bytes :
         {std::optional<QByteArray>(), std::optional(QByteArray("not an image at all")),
          std::optional(QByteArray()), std::optional(png.left(png.size() / 2)),
          std::optional(hugeBitmap)}) {
        Source source = placeholder(70, 7, PlaceholderStyle::image);
        source.placeholderImageData = bytes;
        EXPECT_EQ(render(source), bars);
    }
}

// 8192 × 8192 is within the decode limit (2^26 pixels), though past Qt's default allocation
// limit of 128 MB for a decoded image.
TEST(PlaceholderRenderer, ImageStyleDecodesAnImageAsLargeAsTheLimitAllows) {
    QImage large(8192, 8192, QImage::Format_ARGB32);
    large.fill(qRgba(10, 200, 30, 255));
    Source source = placeholder(16, 16, PlaceholderStyle::image);
    source.placeholderImageData = encoded(large, "PNG");
    // Drops the test's own 256 MiB of pixels (8192 × 8192 × 4 bytes) before the renderer decodes
    // its copy.
    large = QImage();
    expectProbes(render(source), {{0, 0, {10, 200, 30}}, {15, 15, {10, 200, 30}}});
}

// The log names the source and the reason.
TEST(PlaceholderRenderer, UndecodableImageIsLoggedWithTheSource) {
    tavorin::testing::TemporaryLog log;
    QByteArray png = encoded(QImage(64, 64, QImage::Format_RGB32), "PNG");
    const qsizetype idat = png.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    // Renaming the IDAT chunk leaves the PNG's header readable but takes away its image data, so
    // decoding fails only after the size is known.
    png.replace(idat, 4, "I\x01AT");
    Source source = placeholder(70, 7, PlaceholderStyle::image);
    source.placeholderImageData = png;
    const QImage image = render(source);
    EXPECT_EQ(image, render(placeholder(70, 7, PlaceholderStyle::colorBars)));
    // Exactly one line is logged for the failed image.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith(
        QStringLiteral("[Capture] Source \"Stage Left\": embedded image not shown: ")))
        << log.messages().first().toStdString();
}

TEST(PlaceholderRenderer, OversizedSourceGivesNoPicture) {
    // 100000 × 100000 is ten billion pixels; instead of colour bars or one pixel, no picture is
    // made at all.
    EXPECT_FALSE(PlaceholderRenderer()
                     .renderPlaceholder(placeholder(100000, 100000, PlaceholderStyle::checker))
                     .has_value());
}
