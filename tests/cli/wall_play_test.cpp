#include "model/project_file.h"
#include "support/temporary_log.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace tavorin {
namespace {

using testing::TemporaryLog;

constexpr int kGenerousMs = 30000;
constexpr int kCanvasWidth = 64;
constexpr int kCanvasHeight = 36;

// Every pixel of the canvas has a colour of its own, so a crop one pixel off shows.
QRgb canvasColour(int x, int y) {
    return qRgb(200, y * 7, x * 4);
}

QByteArray canvasPng() {
    QImage image(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    for (int y = 0; y < kCanvasHeight; ++y) {
        for (int x = 0; x < kCanvasWidth; ++x) {
            image.setPixel(x, y, canvasColour(x, y));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Output ndiOutput(const QString& name, PixelSize resolution) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = OutputType::ndiOutput;
    output.isLive = true;
    output.resolution = resolution;
    return output;
}

SplitSegment segment(PixelRect rect, const Output& output) {
    return {QUuid::createUuid(), rect, output.id};
}

// A frame as the stand-in wrote it when its sender went away.
struct SentFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    QByteArray pixels;

    QRgb at(int x, int y) const {
        const auto* p = reinterpret_cast<const uchar*>(pixels.constData()) + y * stride + x * 4;
        return qRgba(p[2], p[1], p[0], p[3]);
    }
};

class WallPlayTest : public ::testing::Test {
protected:
    // Plays `project` for a moment; the last frame each NDI output sent, by name.
    QHash<QString, SentFrame> play(const Project& project) {
        QFile file(projectPath_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ProjectFile::encode(project).value());
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), QStringLiteral(NDI_STANDIN_PATH));
        environment.insert(QStringLiteral("NDI_STANDIN_LAST_FRAMES_DIR"), log_.folder());
        environment.insert(QStringLiteral("TAVORIN_LOG_PATH"), log_.path());
        QProcess player;
        player.setProcessEnvironment(environment);
        player.start(QStringLiteral(TAVORIN_CLI_PATH),
                     {QStringLiteral("play"), projectPath_, QStringLiteral("--duration"),
                      QStringLiteral("1.2")});
        EXPECT_TRUE(player.waitForFinished(kGenerousMs));
        EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
        QHash<QString, SentFrame> frames;
        for (const Output& output : project.outputs) {
            QFile sent(log_.folder() + QLatin1Char('/') + output.name + QStringLiteral(".frame"));
            if (!sent.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QList<QByteArray> header = sent.readLine().trimmed().split(' ');
            frames.insert(output.name, {header.value(0).toInt(), header.value(1).toInt(),
                                        header.value(2).toInt(), sent.readAll()});
        }
        return frames;
    }

    TemporaryLog log_;
    QString projectPath_ = log_.folder() + QStringLiteral("/wall.tvrn");
};

// The canvas from `rect`, turned and mirrored as a picture of width × height: target (x, y)
// shows the canvas pixel `from(x, y)` returns.
using PixelOrigin = std::function<QPoint(int x, int y)>;

void expectShows(const SentFrame& frame, int width, int height, const PixelOrigin& from,
                 const QString& name) {
    ASSERT_EQ(frame.width, width) << name.toStdString();
    ASSERT_EQ(frame.height, height) << name.toStdString();
    ASSERT_EQ(frame.pixels.size(), qsizetype(frame.stride) * height) << name.toStdString();
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QPoint origin = from(x, y);
            wrong += frame.at(x, y) != canvasColour(origin.x(), origin.y());
        }
    }
    EXPECT_EQ(wrong, 0) << name.toStdString() << ": pixels that are not the segment's";
}

// A 2×2 wall of NDI outputs and, on a second split, a turned and two mirrored outputs of a
// segment across the wall's middle; an output that a route feeds keeps showing the route's
// canvas although a segment names it too.
TEST_F(WallPlayTest, EachOutputSendsItsSegmentTurnedAndMirroredAsItSays) {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Wall");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    project.updatedAt = project.createdAt;
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = QStringLiteral("Wall");
    canvas.pixelWidth = kCanvasWidth;
    canvas.pixelHeight = kCanvasHeight;
    Source picture;
    picture.id = QUuid::createUuid();
    picture.name = QStringLiteral("Coordinates");
    picture.pixelWidth = kCanvasWidth;
    picture.pixelHeight = kCanvasHeight;
    picture.placeholderStyle = PlaceholderStyle::image;
    picture.placeholderImageData = canvasPng();
    picture.isPlaceholder = true;
    project.canvases = {canvas};
    project.sources = {picture};
    project.mappings = {Mapping{QUuid::createUuid(), canvas.id, picture.id,
                                PixelRect{0, 0, kCanvasWidth, kCanvasHeight}, false}};

    const Output r1c1 = ndiOutput(QStringLiteral("Wall R1C1"), {32, 18});
    const Output r1c2 = ndiOutput(QStringLiteral("Wall R1C2"), {32, 18});
    const Output r2c1 = ndiOutput(QStringLiteral("Wall R2C1"), {32, 18});
    const Output r2c2 = ndiOutput(QStringLiteral("Wall R2C2"), {32, 18});
    Output turned = ndiOutput(QStringLiteral("Turned"), {18, 32});
    turned.rotation = Rotation::r90;
    Output mirrored = ndiOutput(QStringLiteral("Mirrored"), {32, 18});
    mirrored.mirrorHorizontal = true;
    Output upsideDown = ndiOutput(QStringLiteral("Turned Mirrored"), {18, 32});
    upsideDown.rotation = Rotation::r270;
    upsideDown.mirrorVertical = true;
    const Output whole = ndiOutput(QStringLiteral("Whole"), {kCanvasWidth, kCanvasHeight});
    project.outputs = {r1c1, r1c2, r2c1, r2c2, turned, mirrored, upsideDown, whole};
    project.routes = {CanvasOutputRoute{QUuid::createUuid(), canvas.id, whole.id}};
    const PixelRect middle{16, 9, 32, 18};
    project.splits = {
        WallSplit{QUuid::createUuid(), canvas.id, false,
                  {segment({0, 0, 32, 18}, r1c1), segment({32, 0, 32, 18}, r1c2),
                   segment({0, 18, 32, 18}, r2c1), segment({32, 18, 32, 18}, r2c2)},
                  std::nullopt},
        WallSplit{QUuid::createUuid(), canvas.id, true,
                  {segment(middle, turned), segment(middle, mirrored),
                   segment(middle, upsideDown), segment(middle, whole)},
                  std::nullopt},
    };

    const QHash<QString, SentFrame> frames = play(project);
    ASSERT_EQ(frames.size(), project.outputs.size());
    const struct {
        const Output& output;
        QPoint corner;
    } wall[] = {{r1c1, {0, 0}}, {r1c2, {32, 0}}, {r2c1, {0, 18}}, {r2c2, {32, 18}}};
    for (const auto& panel : wall) {
        expectShows(frames[panel.output.name], 32, 18,
                    [&](int x, int y) { return panel.corner + QPoint(x, y); }, panel.output.name);
    }
    // Clockwise by 90: the segment's left column becomes the top row, read from the bottom up.
    expectShows(frames[turned.name], 18, 32,
                [&](int x, int y) { return QPoint(middle.x + y, middle.y + 17 - x); },
                turned.name);
    expectShows(frames[mirrored.name], 32, 18,
                [&](int x, int y) { return QPoint(middle.x + 31 - x, middle.y + y); },
                mirrored.name);
    // Turned by 270 (the top row becomes the left column, read from the bottom up), then
    // mirrored top to bottom: the top row on the left, read from the top down.
    expectShows(frames[upsideDown.name], 18, 32,
                [&](int x, int y) { return QPoint(middle.x + y, middle.y + x); },
                upsideDown.name);
    expectShows(frames[whole.name], kCanvasWidth, kCanvasHeight,
                [](int x, int y) { return QPoint(x, y); }, whole.name);
    // Spot checks that do not depend on the formulas above: corners and the lines where the
    // panels meet.
    EXPECT_EQ(frames[r1c2.name].at(0, 0), canvasColour(32, 0));
    EXPECT_EQ(frames[r1c1.name].at(31, 17), canvasColour(31, 17));
    EXPECT_EQ(frames[r2c2.name].at(31, 17), canvasColour(63, 35));
    EXPECT_EQ(frames[r2c1.name].at(0, 0), canvasColour(0, 18));
    EXPECT_EQ(frames[turned.name].at(17, 0), canvasColour(16, 9));
    EXPECT_EQ(frames[turned.name].at(0, 0), canvasColour(16, 26));
}

}  // namespace
}  // namespace tavorin
