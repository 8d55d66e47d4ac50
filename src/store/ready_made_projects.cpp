#include "store/ready_made_projects.h"

#include <algorithm>

namespace tavorin {

namespace {

constexpr qint64 kStressCanvasWidth = 3840;
constexpr qint64 kStressCanvasHeight = 2160;
constexpr qint64 kStressCanvasSpacing = 4000;
constexpr qint64 kStressTileWidth = 960;
constexpr qint64 kStressTileHeight = 540;
constexpr int kStressTilesPerRow = 4;
constexpr int kStressOutputsInGroupA = 4;

Project emptyProject(const QString& name) {
    Project project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.createdAt = QDateTime::currentDateTimeUtc();
    project.updatedAt = project.createdAt;
    return project;
}

Canvas stressCanvas(int number) {
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = QStringLiteral("Canvas %1").arg(number);
    canvas.pixelWidth = kStressCanvasWidth;
    canvas.pixelHeight = kStressCanvasHeight;
    canvas.origin = {(number - 1) * kStressCanvasSpacing, 0};
    return canvas;
}

Output stressOutput(int number) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = QStringLiteral("Output %1").arg(number);
    output.type = OutputType::ndiOutput;
    output.isEnabled = true;
    output.isLive = false;
    output.group = number <= kStressOutputsInGroupA ? QStringLiteral("A") : QStringLiteral("B");
    output.device = QStringLiteral("NDI");
    output.resolution = PixelSize{kStressCanvasWidth, kStressCanvasHeight};
    output.frameRate = 60.0;
    return output;
}

Source stressSource(int canvasNumber, int sourceNumber) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Source %1-%2").arg(canvasNumber).arg(sourceNumber);
    source.type = SourceType::ndi;
    source.pixelWidth = 1920;
    source.pixelHeight = 1080;
    source.provider = SourceProvider{QStringLiteral("NDI"), std::nullopt};
    source.isPlaceholder = false;
    return source;
}

// Tiles fill the canvas four across, row by row.
PixelRect stressTile(int sourceNumber) {
    const int index = sourceNumber - 1;
    return {(index % kStressTilesPerRow) * kStressTileWidth,
            (index / kStressTilesPerRow) * kStressTileHeight, kStressTileWidth, kStressTileHeight};
}

// Equal strips across the canvas, the last one reaching the right edge.
WallSplit stressSplit(const Canvas& canvas, const QList<Output>& outputs) {
    WallSplit split{QUuid::createUuid(), canvas.id, false, {}};
    const qint64 count = outputs.size();
    const qint64 width = count > 0 ? std::max<qint64>(1, canvas.pixelWidth / count) : 0;
    for (qint64 l = 0; l < count; ++l) {
        const qint64 x = l * width;
        const qint64 w = l == count - 1 ? canvas.pixelWidth - x : width;
        split.segments << SplitSegment{QUuid::createUuid(), PixelRect{x, 0, w, canvas.pixelHeight},
                                       outputs[l].id};
    }
    return split;
}

QUuid uuid(const char* text) {
    return QUuid::fromString(QLatin1StringView(text));
}

Canvas exampleCanvas(const QUuid& id) {
    Canvas canvas;
    canvas.id = id;
    canvas.name = QStringLiteral("Main Wall");
    canvas.pixelWidth = 7680;
    canvas.pixelHeight = 2160;
    canvas.notes = QStringLiteral("Center stage wall");
    canvas.physicalDims = PhysicalDimensions{12.0, 3.375, MeasurementUnit::meters};
    return canvas;
}

Source exampleSource(const QUuid& id) {
    Source source;
    source.id = id;
    source.name = QStringLiteral("Resolume Output");
    source.type = SourceType::ndi;
    source.pixelWidth = 3840;
    source.pixelHeight = 2160;
    source.provider = SourceProvider{QStringLiteral("Resolume"), QStringLiteral("Playback-Mac")};
    source.isPlaceholder = false;
    return source;
}

Output exampleOutput(const QUuid& id) {
    Output output;
    output.id = id;
    output.name = QStringLiteral("BMD UltraStudio 4K - SDI A");
    output.type = OutputType::sdiOutput;
    output.isEnabled = true;
    output.isLive = false;
    output.device = QStringLiteral("Blackmagic UltraStudio 4K");
    output.port = QStringLiteral("SDI A");
    output.resolution = PixelSize{3840, 2160};
    output.frameRate = 60.0;
    return output;
}

}  // namespace

Project blankProject() {
    return emptyProject(QStringLiteral("Untitled Project"));
}

Project exampleProject() {
    const QUuid canvasId = uuid("B63D1C2E-6E1B-4C1D-A3B0-6F32C1B21E45");
    const QUuid sourceId = uuid("B80F4D1E-26DF-4F8D-A7C1-7E5EFA1A61A1");
    const QUuid outputId = uuid("CB63F01E-2CB4-46F5-9442-1E3B9C05DAF0");
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    Project project;
    project.id = uuid("9D0DDE7D-1A03-4F2B-B92A-5DA7D5B0D11A");
    project.name = QStringLiteral("Tour A - Main Stage");
    project.createdAt = date;
    project.updatedAt = date;
    project.canvases << exampleCanvas(canvasId);
    project.sources << exampleSource(sourceId);
    project.mappings << Mapping{uuid("82E0F58D-0EAC-4AB7-AC1C-7D7C6D2D7F3A"), canvasId, sourceId,
                                PixelRect{0, 0, 3840, 2160}, false};
    project.outputs << exampleOutput(outputId);
    project.routes << CanvasOutputRoute{uuid("1960871F-9B3D-4B23-9B86-12DE9D74C8A4"), canvasId,
                                        outputId};
    const SplitSegment segment{uuid("7E4EEA1E-25E2-45D0-A306-20F0D10B3E0B"),
                               PixelRect{0, 0, 3840, 2160}, outputId};
    project.splits << WallSplit{
        uuid("E1CBEBA4-A031-4C1C-AD6A-8B2F1F1D4E39"), canvasId, false, {segment}};
    return project;
}

Project stressTestProject(int canvasCount, int sourcesPerCanvas, int outputsPerCanvas) {
    Project project = emptyProject(QStringLiteral("Stress Test Project"));
    for (int i = 1; i <= canvasCount; ++i) {
        project.canvases << stressCanvas(i);
    }
    for (int j = 1; j <= outputsPerCanvas; ++j) {
        project.outputs << stressOutput(j);
    }
    for (const Canvas& canvas : project.canvases) {
        for (const Output& output : project.outputs) {
            project.routes << CanvasOutputRoute{QUuid::createUuid(), canvas.id, output.id};
        }
    }
    for (int k = 1; k <= canvasCount; ++k) {
        for (int b = 1; b <= sourcesPerCanvas; ++b) {
            const Source source = stressSource(k, b);
            project.sources << source;
            project.mappings << Mapping{QUuid::createUuid(), project.canvases[k - 1].id, source.id,
                                        stressTile(b), false};
        }
    }
    for (const Canvas& canvas : project.canvases) {
        project.splits << stressSplit(canvas, project.outputs);
    }
    return project;
}

}  // namespace tavorin
