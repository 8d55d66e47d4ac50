// `tavorin-cli fix` must cost about one validation a round, so that its time grows linearly with
// the issues it mends. A 1920 x 1080 wall with 200, then 2,000 mappings sticking out of its
// right edge is fixed in full; the run ends with the ratio of the two times.

#include "cli/fix_command.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace tavorin;

Project wallWithMappingsOutOfBounds(int count) {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Bench");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    project.updatedAt = project.createdAt;
    Canvas canvas{QUuid::createUuid(), QStringLiteral("Wall"),   1920,         1080,        {},
                  Rotation::r0,        CanvasScreenMode::single, std::nullopt, std::nullopt};
    Output output;
    output.id = QUuid::createUuid();
    output.name = QStringLiteral("Projector");
    output.resolution = PixelSize{1920, 1080};
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Feed");
    source.type = SourceType::ndi;
    source.pixelWidth = 1920;
    source.pixelHeight = 1080;
    project.canvases << canvas;
    project.outputs << output;
    project.sources << source;
    project.routes << CanvasOutputRoute{QUuid::createUuid(), canvas.id, output.id};
    for (int i = 0; i < count; ++i) {
        project.mappings << Mapping{QUuid::createUuid(), canvas.id, source.id,
                                    PixelRect{1900, i % 1000, 100, 50}, false};
    }
    return project;
}

void fixMappingsOutOfBounds(benchmark::State& state) {
    const Project project = wallWithMappingsOutOfBounds(int(state.range(0)));
    for (auto _ : state) {
        const cli::FixOutcome outcome = cli::fixProject(project);
        if (!outcome.remainingIssues.isEmpty()) {
            state.SkipWithError("issues left");
        }
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(fixMappingsOutOfBounds)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// The console output, followed by the time of the largest project over that of the smallest.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times_.push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (times_.size() >= 2) {
            GetOutputStream() << "time ratio, 2000 mappings over 200: "
                              << times_.back() / times_.front() << " (goal: under 10)\n";
        }
    }

private:
    std::vector<double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
