// ProjectFile::decode and ::encode against Qt's own JSON parsing and writing of the same
// bytes, on a large project: 40 canvases x 100 sources with one mapping each, outputs,
// routes and splits, plus one source with 20 MB of embedded image bytes (27 MB of Base64).
// The argument of each benchmark says whether the image source is included (1) or not (0).
// Goal: decode at most 2x the plain QJsonDocument::fromJson of the same bytes.

#include "model/project_file.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace tavorin;

namespace {

Project largeProject(bool withImage) {
    Project p;
    p.id = QUuid::createUuid();
    p.name = QStringLiteral("Large Project");
    p.createdAt = QDateTime::fromMSecsSinceEpoch(1735000000000, Qt::UTC);
    p.updatedAt = p.createdAt;
    for (int c = 0; c < 40; ++c) {
        Canvas canvas;
        canvas.id = QUuid::createUuid();
        canvas.name = QStringLiteral("Canvas %1").arg(c + 1);
        canvas.pixelWidth = 3840;
        canvas.pixelHeight = 2160;
        canvas.origin = {c * 3840, 0};
        canvas.physicalDims = PhysicalDimensions{12.0, 6.75, MeasurementUnit::meters};
        p.canvases << canvas;

        Output output;
        output.id = QUuid::createUuid();
        output.name = QStringLiteral("Output %1").arg(c + 1);
        output.type = OutputType::ndiOutput;
        output.resolution = PixelSize{3840, 2160};
        output.frameRate = 59.94;
        p.outputs << output;
        p.routes << CanvasOutputRoute{QUuid::createUuid(), canvas.id, output.id};
        WallSplit split{QUuid::createUuid(), canvas.id, false, {}};
        for (int s = 0; s < 4; ++s) {
            split.segments << SplitSegment{QUuid::createUuid(), PixelRect{s * 960, 0, 960, 2160},
                                           output.id};
        }
        p.splits << split;

        for (int s = 0; s < 100; ++s) {
            Source source;
            source.id = QUuid::createUuid();
            source.name = QStringLiteral("Source %1-%2").arg(c + 1).arg(s + 1);
            source.type = s % 2 ? SourceType::ndi : SourceType::placeholder;
            source.pixelWidth = 1920;
            source.pixelHeight = 1080;
            source.provider =
                SourceProvider{QStringLiteral("NDI Tools"), QStringLiteral("host-%1").arg(s)};
            source.placeholderStyle = PlaceholderStyle::colorBars;
            source.isPlaceholder = s % 2 == 0;
            p.sources << source;
            p.mappings << Mapping{QUuid::createUuid(), canvas.id, source.id,
                                  PixelRect{(s % 10) * 384, (s / 10) * 216, 384, 216}, false};
        }
    }
    if (withImage) {
        QByteArray image(20 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(42);
        generator.fillRange(reinterpret_cast<quint32*>(image.data()), image.size() / 4);
        Source source;
        source.id = QUuid::createUuid();
        source.name = QStringLiteral("Big Image");
        source.type = SourceType::placeholder;
        source.pixelWidth = 3840;
        source.pixelHeight = 2160;
        source.placeholderStyle = PlaceholderStyle::image;
        source.placeholderImageData = image;
        source.isPlaceholder = true;
        p.sources << source;
    }
    return p;
}

const Project& project(bool withImage) {
    static const Project withImageProject = largeProject(true);
    static const Project withoutImageProject = largeProject(false);
    return withImage ? withImageProject : withoutImageProject;
}

const QByteArray& fileBytes(bool withImage) {
    static const auto encode = [](bool image) {
        Result<QByteArray> bytes = ProjectFile::encode(project(image));
        if (!bytes) {
            std::abort();
        }
        return bytes.value();
    };
    static const QByteArray withImageBytes = encode(true);
    static const QByteArray withoutImageBytes = encode(false);
    return withImage ? withImageBytes : withoutImageBytes;
}

void BM_ProjectFileDecode(benchmark::State& state) {
    const QByteArray& bytes = fileBytes(state.range(0) != 0);
    for (auto _ : state) {
        Result<Project, ProjectFileError> project = ProjectFile::decode(bytes);
        if (!project) {
            state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(project);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_QJsonDocumentFromJson(benchmark::State& state) {
    const QByteArray& bytes = fileBytes(state.range(0) != 0);
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ProjectFileEncode(benchmark::State& state) {
    const Project& p = project(state.range(0) != 0);
    for (auto _ : state) {
        Result<QByteArray> bytes = ProjectFile::encode(p);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(state.range(0) != 0).size());
}

void BM_QJsonDocumentToJson(benchmark::State& state) {
    const QJsonDocument document = QJsonDocument::fromJson(fileBytes(state.range(0) != 0));
    for (auto _ : state) {
        QByteArray bytes = document.toJson(QJsonDocument::Indented);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(state.range(0) != 0).size());
}

}  // namespace

BENCHMARK(BM_ProjectFileDecode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QJsonDocumentFromJson)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectFileEncode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QJsonDocumentToJson)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
