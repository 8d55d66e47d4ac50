// Validation runs on the main thread after every burst of edits, so its cost must grow
// linearly with the project. Scale 10 holds ten times the canvases of scale 1, with their
// sources, mappings, routes and splits; the run ends with the ratio of the two times.

#include "store/project_validator.h"
#include "store/ready_made_projects.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tavorin::Project;

qint64 recordCount(const Project& project) {
    qint64 count = project.canvases.size() + project.sources.size() + project.mappings.size() +
                   project.outputs.size() + project.routes.size() + project.splits.size();
    for (const tavorin::WallSplit& split : project.splits) {
        count += split.segments.size();
    }
    return count;
}

void validateStressProject(benchmark::State& state) {
    const int scale = int(state.range(0));
    const Project project = tavorin::stressTestProject(4 * scale, 12, 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavorin::ProjectValidator::validate(project));
    }
    state.SetComplexityN(recordCount(project));
    state.counters["records"] = double(recordCount(project));
}
BENCHMARK(validateStressProject)->Arg(1)->Arg(10)->Complexity(benchmark::oN);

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
            GetOutputStream() << "time ratio, scale 10 over scale 1: "
                              << times_.back() / times_.front() << " (goal: at most 12)\n";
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
