#pragma once

#include "capture/source_capture_service.h"
#include "io/builtin/builtin_technologies.h"
#include "model/project.h"
#include "outputs/output_engine_registry.h"
#include "render/output_render_context.h"
#include "store/project_store.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace tavorin {

// Everything a document window owns and runs apart from its views: the project store, the
// source capture service and the output engines, the frame-refresh tick that reads the capture
// slots and hands the outputs a fresh render context 30 times a second, and the wiring that
// keeps capture and outputs in step with the store's project. The desktop window owns one per
// open document; the command-line player runs one without a window. Lives on the main thread.
class DocumentSession : public QObject {
    Q_OBJECT

public:
    static constexpr int kFrameRefreshIntervalMs = 33;

    explicit DocumentSession(
        Project project,
        std::unique_ptr<OutputEngineRegistry> outputEngines = builtinTechnologies().outputEngines(),
        std::unique_ptr<CaptureRegistry> captureBackends = builtinTechnologies().captureRegistry(),
        QObject* parent = nullptr);
    // Shuts down, then stops every output and joins its thread.
    ~DocumentSession() override;

    ProjectStore& store() { return store_; }
    const ProjectStore& store() const { return store_; }
    const SourceCaptureService& sourceCapture() const { return sourceCapture_; }
    const OutputEngineRegistry& outputEngines() const { return *outputEngines_; }

    // Hands the sources to capture, synchronises the output engines with the outputs and
    // starts the tick. From then on until shutdown, every change of the store's project reaches
    // capture and outputs at once.
    void start();
    // Stops the tick and capture and stops following the store. Output sessions run on until
    // the session is destroyed; they are told of nothing more.
    void shutdown();
    bool isStarted() const { return isStarted_; }

    // The newest frame of every source with copies of the project's canvases, mappings,
    // sources and routes.
    OutputRenderContext buildRenderContext() const;

    void startFrameRefreshTimer();
    void stopFrameRefreshTimer();
    bool isFrameRefreshRunning() const { return frameRefreshTimer_.isActive(); }

private:
    void refreshFrames();
    void followProjectChange(const ProjectChange& change);

    ProjectStore store_;
    SourceCaptureService sourceCapture_;
    std::unique_ptr<OutputEngineRegistry> outputEngines_;
    QTimer frameRefreshTimer_;
    bool isStarted_ = false;
};

}  // namespace tavorin
