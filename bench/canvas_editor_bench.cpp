// One pointer move of a body drag in the canvas editor on a canvas with 1,000 mappings: the
// snap against every other mapping plus the repaint of what changed, offscreen. The baseline,
// measured in the same run, is one full repaint of the same editor. Goal: a move under 4 ms.

#include "store/project_store.h"
#include "views/canvas_editor_area.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace tavorin;

Project thousandMappings(QUuid& canvasId) {
    Project project;
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = QStringLiteral("Wall");
    canvas.pixelWidth = 7680;
    canvas.pixelHeight = 4320;
    canvasId = canvas.id;
    project.canvases = {canvas};
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Feed");
    source.pixelWidth = 1920;
    source.pixelHeight = 1080;
    project.sources = {source};
    for (int i = 0; i < 1000; ++i) {
        // A 40 × 25 grid of tiles with odd sizes, so the snap targets are all different.
        const qint64 x = (i % 40) * 192 + i % 7;
        const qint64 y = (i / 40) * 172 + i % 5;
        project.mappings.append({QUuid::createUuid(), canvas.id, source.id, {x, y, 150 + i % 13, 120 + i % 11}, false});
    }
    return project;
}

struct Editor {
    QUuid canvasId;
    ProjectStore store{thousandMappings(canvasId)};
    CanvasEditorArea area{store};

    Editor() {
        area.resize(1400, 800);
        area.setCanvasId(canvasId);
        area.show();
        QApplication::processEvents();
    }

    void send(QEvent::Type type, const QPointF& at) {
        QMouseEvent event(type, at, area.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &event);
    }
};

Editor& editor() {
    static Editor instance;
    return instance;
}

void fullRepaint(benchmark::State& state) {
    Editor& e = editor();
    for (auto _ : state) {
        e.area.repaint();
    }
}
BENCHMARK(fullRepaint)->Unit(benchmark::kMillisecond);

void dragMove(benchmark::State& state) {
    Editor& e = editor();
    const QRectF first = e.area.metrics().viewRect(e.store.project().mappings[420].rect);
    const QPointF start = first.center();
    e.send(QEvent::MouseButtonPress, start);
    int step = 0;
    for (auto _ : state) {
        // Sweeps 60 points right and back, one point per move: every move lands somewhere new.
        ++step;
        const double dx = 3 + (step % 120 < 60 ? step % 60 : 60 - step % 60);
        e.send(QEvent::MouseMove, start + QPointF(dx, dx / 2));
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    e.send(QEvent::MouseButtonRelease, start);
}
BENCHMARK(dragMove)->Unit(benchmark::kMillisecond);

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
            GetOutputStream() << "one drag move over one full repaint: " << times_.back() / times_.front()
                              << "; drag move " << times_.back() << " ms (goal: under 4 ms)\n";
        }
    }

private:
    std::vector<double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
