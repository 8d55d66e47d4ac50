// Native outputs on the screens of a real X server (two screens, 480×270 and 640×480, started by
// this program's main): what the screens show is read back from the server, not from Tavorin.
#include "io/display/display_output_engine.h"
#include "support/event_wait.h"
#include "render/bgra_buffer.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace tavorin {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);

// A picture in four coloured quarters: red, green above blue, white.
QImage quarters(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const int w = width / 2;
    const int h = height / 2;
    painter.fillRect(0, 0, w, h, QColor(kRed));
    painter.fillRect(w, 0, width - w, h, QColor(kGreen));
    painter.fillRect(0, h, w, height - h, QColor(kBlue));
    painter.fillRect(w, h, width - w, height - h, QColor(kWhite));
    return image;
}

class DisplayOutputEngineTest : public ::testing::Test {
protected:
    DisplayOutputEngineTest() { showCanvasOf(320, 180); }

    // The canvas routed to the outputs: `width` × `height`, filled with the quarters.
    void showCanvasOf(int width, int height) {
        canvas_.id = QUuid::createUuid();
        canvas_.name = QStringLiteral("Wall");
        canvas_.pixelWidth = width;
        canvas_.pixelHeight = height;
        Source source;
        source.id = QUuid::createUuid();
        source.name = QStringLiteral("Quarters");
        source.type = SourceType::camera;
        source.pixelWidth = width;
        source.pixelHeight = height;
        Mapping mapping;
        mapping.id = QUuid::createUuid();
        mapping.canvasId = canvas_.id;
        mapping.sourceId = source.id;
        mapping.rect = {0, 0, width, height};
        context_ = {};
        context_.canvases = {canvas_};
        context_.sources = {source};
        context_.mappings = {mapping};
        context_.sourceFrames.insert(source.id, frameOfImage(quarters(width, height)));
    }

    Output nativeOutput(const QString& name, const QString& device,
                        PixelSize resolution = {320, 180}) {
        Output output;
        output.id = QUuid::createUuid();
        output.name = name;
        output.type = OutputType::nativeOutput;
        output.isEnabled = true;
        output.isLive = true;
        output.device = device;
        output.resolution = resolution;
        context_.routes.append({QUuid::createUuid(), canvas_.id, output.id});
        return output;
    }

    static QScreen* screen(int number) { return QGuiApplication::screens().at(number - 1); }
    // What the X server shows on the screen, read from the server.
    static QImage shown(int number) {
        return screen(number)->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000; }

    std::optional<OutputEngineStatus> statusOf(const DisplayOutputEngine& engine,
                                               const Output& output) {
        const auto status = engine.statusByOutputId().constFind(output.id);
        return status == engine.statusByOutputId().constEnd() ? std::nullopt
                                                              : std::optional(*status);
    }
    bool waitForState(const DisplayOutputEngine& engine, const Output& output,
                      OutputEngineState state) {
        return testing::waitUntil([&] {
            const auto status = statusOf(engine, output);
            return status && status->state == state;
        });
    }
    // The picture shows on screen 2 once its centre is the white quarter's.
    static bool waitForPicture(int number, QPoint point, QRgb colour) {
        return testing::waitUntil(
            [&] { return pixel(shown(number), point.x(), point.y()) == colour; });
    }
    static int visibleOutputWindows() {
        int count = 0;
        for (const QWindow* window : QGuiApplication::topLevelWindows()) {
            count += window->isVisible() && window->property("tavorinOutputId").isValid() ? 1 : 0;
        }
        return count;
    }

    Canvas canvas_;
    OutputRenderContext context_;
};

TEST_F(DisplayOutputEngineTest, TheServerHasTwoScreens) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(screen(1)->size(), QSize(480, 270));
    EXPECT_EQ(screen(2)->size(), QSize(640, 480));
}

// The pixel tests run for both ways of presenting, each forced: OpenGL, and shared memory
// (MIT-SHM), which the engine takes by itself where OpenGL is drawn in software, as on Xvfb.
class DisplayPresenterTest : public DisplayOutputEngineTest,
                             public ::testing::WithParamInterface<const char*> {
protected:
    DisplayPresenterTest() { qputenv("TAVORIN_DISPLAY_PRESENTER", GetParam()); }
    ~DisplayPresenterTest() override { qunsetenv("TAVORIN_DISPLAY_PRESENTER"); }

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software renderer keeps memory that LeakSanitizer's fast unwinding cannot trace
        // back to it (the library has no frame pointers), so it cannot be suppressed by name.
        if (std::string(GetParam()) == "opengl") {
            GTEST_SKIP() << "OpenGL is drawn by Mesa's software renderer here";
        }
#endif
    }
};

INSTANTIATE_TEST_SUITE_P(Presenters, DisplayPresenterTest, ::testing::Values("opengl", "shm"),
                         [](const auto& info) { return std::string(info.param); });

// A 320 × 180 picture on the 640 × 480 screen: twice as large, 640 × 360, with black bars of
// 60 rows above and below; the first screen is left alone. A new picture replaces it.
TEST_P(DisplayPresenterTest, ShowsTheRoutedCanvasFittedAndLetterboxedOnItsScreen) {
    const QImage before = shown(1);
    DisplayOutputEngine engine;
    const Output output = nativeOutput(QStringLiteral("Right"), QStringLiteral("display:2"));
    engine.syncWithContext({output}, context_);
    ASSERT_TRUE(waitForState(engine, output, OutputEngineState::running));
    ASSERT_TRUE(waitForPicture(2, {480, 330}, kWhite));

    const QImage image = shown(2);
    const struct {
        QPoint point;
        QRgb colour;
    } cases[] = {{{160, 120}, kRed},   {{480, 120}, kGreen}, {{160, 330}, kBlue},
                 {{480, 330}, kWhite}, {{2, 61}, kRed},      {{637, 418}, kWhite},
                 {{320, 0}, kBlack},   {{320, 58}, kBlack},  {{320, 421}, kBlack},
                 {{5, 479}, kBlack}};
    for (const auto& c : cases) {
        EXPECT_EQ(pixel(image, c.point.x(), c.point.y()), c.colour)
            << c.point.x() << "," << c.point.y();
    }
    EXPECT_EQ(shown(1), before);
    EXPECT_EQ(engine.windowFor(output.id)->screen(), screen(2));
    EXPECT_EQ(engine.windowFor(output.id)->geometry(), screen(2)->geometry());

    QImage turned = quarters(320, 180).mirrored(true, true);
    context_.sourceFrames.insert(context_.sources.first().id, frameOfImage(turned));
    engine.syncWithContext({output}, context_);
    ASSERT_TRUE(waitForPicture(2, {480, 330}, kRed));
    const QImage after = shown(2);
    EXPECT_EQ(pixel(after, 160, 120), kWhite);
    EXPECT_EQ(pixel(after, 160, 330), kGreen);
    EXPECT_EQ(pixel(after, 320, 30), kBlack);
    EXPECT_EQ(pixel(after, 320, 450), kBlack);
}

// The same size as the screen: pixel for pixel.
TEST_P(DisplayPresenterTest, AFrameOfTheScreensSizeIsShownPixelForPixel) {
    showCanvasOf(480, 270);
    DisplayOutputEngine engine;
    const Output output =
        nativeOutput(QStringLiteral("Left"), QStringLiteral("display:1"), {480, 270});
    engine.syncWithContext({output}, context_);
    ASSERT_TRUE(waitForPicture(1, {360, 200}, kWhite));
    const QImage image = shown(1);
    EXPECT_EQ(pixel(image, 239, 134), kRed);
    EXPECT_EQ(pixel(image, 240, 134), kGreen);
    EXPECT_EQ(pixel(image, 239, 135), kBlue);
    EXPECT_EQ(pixel(image, 240, 135), kWhite);
    EXPECT_EQ(pixel(image, 0, 0), kRed);
    EXPECT_EQ(pixel(image, 479, 269), kWhite);
}

TEST_F(DisplayOutputEngineTest, AMissingDisplayIsAnErrorAndTheOtherOutputsRunOn) {
    DisplayOutputEngine engine;
    const Output missing = nativeOutput(QStringLiteral("Third"), QStringLiteral("display:3"));
    const Output present = nativeOutput(QStringLiteral("Right"), QStringLiteral("display:2"));
    const Output notADisplay = nativeOutput(QStringLiteral("Odd"), QStringLiteral("HDMI-1"));
    engine.syncWithContext({missing, present, notADisplay}, context_);
    ASSERT_TRUE(waitForState(engine, missing, OutputEngineState::error));
    EXPECT_EQ(statusOf(engine, missing)->detail, QStringLiteral("Display 3 is not connected"));
    ASSERT_TRUE(waitForState(engine, notADisplay, OutputEngineState::error));
    EXPECT_TRUE(
        statusOf(engine, notADisplay)->detail.startsWith(QStringLiteral("No display chosen")));
    ASSERT_TRUE(waitForState(engine, present, OutputEngineState::running));
    EXPECT_TRUE(waitForPicture(2, {480, 330}, kWhite));
    EXPECT_EQ(engine.windowFor(missing.id), nullptr);
}

// The screen list is the seam: display 2 is taken out of it and put back, as a screen that is
// unplugged and plugged in again.
TEST_F(DisplayOutputEngineTest, AnUnpluggedDisplayIsAnErrorUntilItComesBack) {
    auto screens = std::make_shared<QList<QScreen*>>(QGuiApplication::screens());
    DisplayOutputEngine engine([screens] { return *screens; }, QString());
    const Output output = nativeOutput(QStringLiteral("Right"), QStringLiteral("display:2"));
    engine.syncWithContext({output}, context_);
    ASSERT_TRUE(waitForState(engine, output, OutputEngineState::running));
    ASSERT_TRUE(waitForPicture(2, {480, 330}, kWhite));

    screens->removeLast();
    engine.screensChanged();
    ASSERT_TRUE(waitForState(engine, output, OutputEngineState::error));
    EXPECT_EQ(statusOf(engine, output)->detail, QStringLiteral("Display 2 is not connected"));
    EXPECT_EQ(engine.windowFor(output.id), nullptr);
    EXPECT_EQ(visibleOutputWindows(), 0);

    *screens = QGuiApplication::screens();
    engine.screensChanged();
    ASSERT_TRUE(waitForState(engine, output, OutputEngineState::running));
    EXPECT_TRUE(waitForPicture(2, {480, 330}, kWhite));
}

// A stray key, or a close asked of the window itself, must not blank a screen of the show;
// stopping the output from Tavorin takes the window down at once.
TEST_F(DisplayOutputEngineTest, EscapeLeavesTheWindowUpAndStoppingTakesItDown) {
    DisplayOutputEngine engine;
    const Output output = nativeOutput(QStringLiteral("Right"), QStringLiteral("display:2"));
    engine.syncWithContext({output}, context_);
    ASSERT_TRUE(waitForPicture(2, {480, 330}, kWhite));
    QWindow* window = engine.windowFor(output.id);
    ASSERT_NE(window, nullptr);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    QCoreApplication::sendEvent(window, &altF4);
    EXPECT_FALSE(window->close());
    testing::processEventsFor(200);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(pixel(shown(2), 480, 330), kWhite);

    engine.stopAll();
    EXPECT_EQ(visibleOutputWindows(), 0);
    EXPECT_TRUE(engine.statusByOutputId().isEmpty());
    EXPECT_TRUE(waitForPicture(2, {480, 330}, kBlack));
}

TEST_F(DisplayOutputEngineTest, TwoOutputsForOneDisplayShowTheFirst) {
    DisplayOutputEngine engine;
    const Output first = nativeOutput(QStringLiteral("First"), QStringLiteral("display:2"));
    const Output second = nativeOutput(QStringLiteral("Second"), QStringLiteral("display:2"));
    engine.syncWithContext({first, second}, context_);
    ASSERT_TRUE(waitForState(engine, first, OutputEngineState::running));
    ASSERT_TRUE(waitForState(engine, second, OutputEngineState::error));
    EXPECT_EQ(statusOf(engine, second)->detail, QStringLiteral("Display 2 already shows First"));
    EXPECT_EQ(visibleOutputWindows(), 1);
}

TEST_F(DisplayOutputEngineTest, WithoutADisplayServerEveryOutputSaysSo) {
    const QString reason = QStringLiteral("No display server: DISPLAY is not set");
    DisplayOutputEngine engine([] { return QList<QScreen*>{}; }, reason);
    const Output output = nativeOutput(QStringLiteral("Right"), QStringLiteral("display:2"));
    engine.syncWithContext({output}, context_);
    ASSERT_TRUE(waitForState(engine, output, OutputEngineState::error));
    EXPECT_EQ(statusOf(engine, output)->detail, reason);
    EXPECT_EQ(visibleOutputWindows(), 0);
}

}  // namespace
}  // namespace tavorin
