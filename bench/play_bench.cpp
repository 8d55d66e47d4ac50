// Plays the stress-test project (4 canvases of 12 sources, 8 outputs at 3840 × 2160) with every
// output live, through the stand-in NDI runtime, as `tavorin-cli play` would, and reports per
// output the frames per second that reached the runtime and the CPU time the whole process
// used per second of wall time. The sources are placeholders, so nothing changes between
// frames. The stand-in keeps no copy of the pixels, so that the figures are Tavorin's own.
//
//   play_bench [SECONDS]   (default 30, after a warm-up of 3 seconds)

#include "session/document_session.h"
#include "store/ready_made_projects.h"
#include "support/ndi_standin/ndi_standin_probe.h"
#include "support/output_engines.h"

#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace tavorin;

namespace {

constexpr double kTargetFps = 30000.0 / 1001.0;
constexpr double kFpsTolerance = 0.01;
constexpr double kCpuBudgetCores = 0.5;
constexpr int kWarmUpMs = 3000;

using Clock = std::chrono::steady_clock;

struct Sample {
    Clock::time_point at;
    double cpuSeconds = 0;
    std::map<std::string, std::int64_t> frames;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QStringLiteral("unknown");
}

Project liveStressTestProject() {
    Project project = stressTestProject(4, 12, 8);
    for (Output& output : project.outputs) {
        output.isLive = true;
    }
    for (Source& source : project.sources) {
        source.isPlaceholder = true;
    }
    return project;
}

Sample sample(const NDIStandinProbe& probe, const QList<Output>& outputs) {
    Sample result{Clock::now(), cpuSeconds(), {}};
    for (const Output& output : outputs) {
        result.frames[output.name.toStdString()] = probe.frameCount(output.name.toStdString());
    }
    return result;
}

int report(const Sample& start, const Sample& end, const QString& loadBefore) {
    const double wall = std::chrono::duration<double>(end.at - start.at).count();
    bool holdsRate = true;
    std::printf("Measured %.1f s; load average before: %s, after: %s\n", wall,
                qPrintable(loadBefore), qPrintable(loadAverage()));
    for (const auto& [name, frames] : end.frames) {
        const double fps = double(frames - start.frames.at(name)) / wall;
        const bool ok = fps >= kTargetFps * (1 - kFpsTolerance);
        holdsRate = holdsRate && ok;
        std::printf("  %-10s %7.3f fps%s\n", name.c_str(), fps, ok ? "" : "  (below target)");
    }
    const double cores = (end.cpuSeconds - start.cpuSeconds) / wall;
    std::printf("CPU: %.3f s per second (budget %.2f)\n", cores, kCpuBudgetCores);
    std::printf("Every output within 1%% of %.3f fps: %s; CPU within budget: %s\n", kTargetFps,
                holdsRate ? "yes" : "no", cores <= kCpuBudgetCores ? "yes" : "no");
    return holdsRate && cores <= kCpuBudgetCores ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TAVORIN_LOG_PATH", "/dev/null");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 30;

    NDIStandinProbe probe(NDI_STANDIN_PATH);
    probe.setKeepsPixels(false);
    const NDILoader loader({QStringLiteral(NDI_STANDIN_PATH)});
    DocumentSession session(liveStressTestProject(), tavorin::testing::ndiEngines(loader));
    const QList<Output> outputs = session.store().project().outputs;
    const QString loadBefore = loadAverage();
    std::printf("Playing %lld outputs for %d s\n", static_cast<long long>(outputs.size()), seconds);
    session.start();

    Sample start;
    QTimer::singleShot(kWarmUpMs, [&] { start = sample(probe, outputs); });
    QTimer::singleShot(kWarmUpMs + seconds * 1000, [&] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const Sample end = sample(probe, outputs);
    return report(start, end, loadBefore);
}
