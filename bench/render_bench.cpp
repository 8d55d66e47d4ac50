// An output session composites its canvas 30 times a second; a show sends several 4K canvases.
// The stress-test grid (twelve 1920×1080 frames at 960×540 on a 3840×2160 canvas) is composited
// into a 3840×2160 BGRA buffer, next to one memcpy of such a buffer measured in the same run,
// plain libyuv scaling per tile and QPainter's smooth drawing. "Fresh" frames change every
// render (live sources); "repeated" frames stay the same (placeholders, still sources). Then one
// fresh 1920×1080 source in 10,000 and in 100,000 small mappings on the 4K canvas, next to the
// same source in one mapping over the whole canvas. The run ends with each median over the
// memcpy median (and the same for the processor time of all threads, steadier on a busy
// machine), and the many-mapping medians over the one-mapping median.

#include "render/bgra_buffer.h"
#include "render/canvas_renderer.h"
#include "render/scaled_frame_cache.h"

#include <QPainter>

#include <benchmark/benchmark.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tavorin;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kTiles = 12;
constexpr int kTileWidth = 960;
constexpr int kTileHeight = 540;

QPoint tileOrigin(int index) {
    return {(index % 4) * kTileWidth, (index / 4) * kTileHeight};
}

QImage noiseFrame(int seed) {
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = state | 0xff000000u;
        }
    }
    return frame;
}

// Two sets of twelve frames: alternating them makes every render see frames that the previous
// render did not use, as with live sources, and keeps them out of the processor's caches.
struct Scene {
    std::vector<QImage> frames[2];
    CanvasRenderer::RenderInput inputs[2];

    Scene() {
        Canvas canvas;
        canvas.id = QUuid::createUuid();
        canvas.pixelWidth = kWidth;
        canvas.pixelHeight = kHeight;
        for (int set = 0; set < 2; ++set) {
            inputs[set].canvas = canvas;
            for (int i = 0; i < kTiles; ++i) {
                frames[set].push_back(noiseFrame(set * kTiles + i));
                Mapping mapping;
                mapping.id = QUuid::createUuid();
                mapping.canvasId = canvas.id;
                mapping.sourceId = QUuid::createUuid();
                const QPoint origin = tileOrigin(i);
                mapping.rect = {origin.x(), origin.y(), kTileWidth, kTileHeight};
                inputs[set].mappings.append(mapping);
                inputs[set].sourceFrames.insert(mapping.sourceId, frameOfImage(frames[set].back()));
            }
        }
    }
};

const Scene& scene() {
    static const Scene instance;
    return instance;
}

// Written once before timing, so that no run pays for the system's first touch of its pages.
BgraBuffer targetBuffer() {
    BgraBuffer buffer = BgraBuffer::allocate(kWidth, kHeight).value();
    std::memset(buffer.bits(), 0, std::size_t(buffer.sizeInBytes()));
    return buffer;
}

void memcpyOfOneFrame(benchmark::State& state) {
    BgraBuffer source = targetBuffer();
    BgraBuffer target = targetBuffer();
    std::memset(source.bits(), 7, std::size_t(source.sizeInBytes()));
    for (auto _ : state) {
        std::memcpy(target.bits(), source.constBits(), std::size_t(source.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}

void renderIntoFreshFrames(benchmark::State& state) {
    const CanvasRenderer renderer;
    ScaledFrameCache cache;
    BgraBuffer target = targetBuffer();
    int set = 0;
    for (auto _ : state) {
        renderer.renderInto(scene().inputs[set], target.view(), &cache);
        set = 1 - set;
    }
}

void renderIntoRepeatedFrames(benchmark::State& state) {
    const CanvasRenderer renderer;
    ScaledFrameCache cache;
    BgraBuffer target = targetBuffer();
    for (auto _ : state) {
        renderer.renderInto(scene().inputs[0], target.view(), &cache);
    }
}

void renderIntoWithoutCache(benchmark::State& state) {
    const CanvasRenderer renderer;
    BgraBuffer target = targetBuffer();
    int set = 0;
    for (auto _ : state) {
        renderer.renderInto(scene().inputs[set], target.view());
        set = 1 - set;
    }
}

// One source whose frames change every render, mapped `columns` × `rows` times in a grid over
// the whole canvas, which is drawn at 3840×2160.
struct SharedSourceScene {
    static constexpr int kCell = 1000;
    QImage frames[2] = {noiseFrame(100), noiseFrame(101)};
    CanvasRenderer::RenderInput inputs[2];

    SharedSourceScene(int columns, int rows) {
        Canvas canvas;
        canvas.id = QUuid::createUuid();
        canvas.pixelWidth = columns * kCell;
        canvas.pixelHeight = rows * kCell;
        const QUuid sourceId = QUuid::createUuid();
        QList<Mapping> mappings;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                Mapping mapping;
                mapping.id = QUuid::createUuid();
                mapping.canvasId = canvas.id;
                mapping.sourceId = sourceId;
                mapping.rect = {column * kCell, row * kCell, kCell, kCell};
                mappings.append(mapping);
            }
        }
        for (int set = 0; set < 2; ++set) {
            inputs[set].canvas = canvas;
            inputs[set].mappings = mappings;
            inputs[set].sourceFrames.insert(sourceId, frameOfImage(frames[set]));
        }
    }
};

void renderSharedSource(benchmark::State& state, const SharedSourceScene& scene) {
    const CanvasRenderer renderer;
    ScaledFrameCache cache;
    BgraBuffer target = targetBuffer();
    int set = 0;
    for (auto _ : state) {
        renderer.renderInto(scene.inputs[set], target.view(), &cache);
        set = 1 - set;
    }
}

void oneMappingOfAFreshSource(benchmark::State& state) {
    static const SharedSourceScene scene(1, 1);
    renderSharedSource(state, scene);
}

void manyMappings10000OfAFreshSource(benchmark::State& state) {
    static const SharedSourceScene scene(125, 80);
    renderSharedSource(state, scene);
}

void manyMappings100000OfAFreshSource(benchmark::State& state) {
    static const SharedSourceScene scene(400, 250);
    renderSharedSource(state, scene);
}

void libyuvScalePerTile(benchmark::State& state) {
    BgraBuffer target = targetBuffer();
    int set = 0;
    for (auto _ : state) {
        libyuv::ARGBRect(target.bits(), int(target.bytesPerLine()), 0, 0, kWidth, kHeight,
                         0xff000000u);
        for (int i = 0; i < kTiles; ++i) {
            const QImage& frame = scene().frames[set][i];
            const QPoint origin = tileOrigin(i);
            libyuv::ARGBScale(frame.constBits(), int(frame.bytesPerLine()), frame.width(),
                              frame.height(), target.view().pixel(origin.x(), origin.y()),
                              int(target.bytesPerLine()), kTileWidth, kTileHeight,
                              libyuv::kFilterBox);
        }
        set = 1 - set;
    }
}

void qpainterSmoothDrawing(benchmark::State& state) {
    BgraBuffer target = targetBuffer();
    QImage image(target.bits(), kWidth, kHeight, target.bytesPerLine(),
                 QImage::Format_ARGB32_Premultiplied);
    int set = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(image.rect(), Qt::black);
        for (int i = 0; i < kTiles; ++i) {
            painter.drawImage(QRect(tileOrigin(i), QSize(kTileWidth, kTileHeight)),
                              scene().frames[set][i]);
        }
        set = 1 - set;
    }
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->MinTime(0.3)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(memcpyOfOneFrame)->Apply(configure);
BENCHMARK(renderIntoFreshFrames)->Apply(configure);
BENCHMARK(renderIntoRepeatedFrames)->Apply(configure);
BENCHMARK(renderIntoWithoutCache)->Apply(configure);
BENCHMARK(oneMappingOfAFreshSource)->Apply(configure);
BENCHMARK(manyMappings10000OfAFreshSource)->Apply(configure);
BENCHMARK(manyMappings100000OfAFreshSource)->Apply(configure);
BENCHMARK(libyuvScalePerTile)->Apply(configure);
BENCHMARK(qpainterSmoothDrawing)->Apply(configure);

// The console output, followed by every median over the memcpy median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.push_back(
                    {run.run_name.function_name, run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()});
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (medians_.empty() || medians_.front().name != "memcpyOfOneFrame") {
            return;
        }
        const Median& baseline = medians_.front();
        double oneMapping = 0;
        for (const Median& median : medians_) {
            GetOutputStream() << median.name << ": median " << median.realMs << " ms, "
                              << median.realMs / baseline.realMs << " x memcpy (processor time "
                              << median.cpuMs / baseline.cpuMs << " x)";
            if (median.name == "oneMappingOfAFreshSource") {
                oneMapping = median.realMs;
            } else if (median.name.starts_with("manyMappings") && oneMapping > 0) {
                GetOutputStream() << ", " << median.realMs / oneMapping << " x one mapping";
            }
            GetOutputStream() << "\n";
        }
        GetOutputStream() << "goals: fresh frames at most 2.5 x memcpy, repeated frames at most 1 x;"
                             " 10,000 mappings at most 10 x one mapping, 100,000 at most 100 x\n";
    }

private:
    struct Median {
        std::string name;
        double realMs;
        double cpuMs;  // all threads of the process
    };
    std::vector<Median> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    scene();  // built before timing starts
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
