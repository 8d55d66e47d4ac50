#include "session/document_session.h"

#include "capture/render_context_builder.h"
#include "session/project_change.h"

namespace tavorin {

DocumentSession::DocumentSession(Project project,
                                 std::unique_ptr<OutputEngineRegistry> outputEngines,
                                 std::unique_ptr<CaptureRegistry> captureBackends, QObject* parent)
    : QObject(parent),
      store_(std::move(project)),
      sourceCapture_(std::move(captureBackends)),
      outputEngines_(std::move(outputEngines)) {
    frameRefreshTimer_.setTimerType(Qt::PreciseTimer);
    frameRefreshTimer_.setInterval(kFrameRefreshIntervalMs);
    connect(&frameRefreshTimer_, &QTimer::timeout, this, &DocumentSession::refreshFrames);
    connect(&store_, &ProjectStore::projectChanged, this, &DocumentSession::followProjectChange);
}

DocumentSession::~DocumentSession() {
    shutdown();
}

void DocumentSession::start() {
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    lastSeenProject_ = store_.project();
    sourceCapture_.syncSources(lastSeenProject_.sources);
    outputEngines_->syncWithContext(lastSeenProject_.outputs, buildRenderContext());
    startFrameRefreshTimer();
}

void DocumentSession::shutdown() {
    if (!isStarted_) {
        return;
    }
    isStarted_ = false;
    stopFrameRefreshTimer();
    sourceCapture_.stopAll();
}

OutputRenderContext DocumentSession::buildRenderContext() const {
    return RenderContextBuilder::build(store_.project(), sourceCapture_.frames());
}

void DocumentSession::startFrameRefreshTimer() {
    frameRefreshTimer_.start();
}

void DocumentSession::stopFrameRefreshTimer() {
    frameRefreshTimer_.stop();
}

void DocumentSession::refreshFrames() {
    sourceCapture_.readSlots();
    outputEngines_->updateRenderContext(buildRenderContext());
}

// Capture follows first, so that the context handed to the outputs holds the new sources'
// frames. Synchronising the outputs hands every session the context too.
void DocumentSession::followProjectChange() {
    if (!isStarted_) {
        return;
    }
    const Project& project = store_.project();
    const ProjectChange change = ProjectChange::between(lastSeenProject_, project);
    lastSeenProject_ = project;
    if (change.sources) {
        sourceCapture_.syncSources(project.sources);
    }
    if (change.outputs) {
        outputEngines_->syncWithContext(project.outputs, buildRenderContext());
    } else if (change.sources || change.drawing) {
        outputEngines_->updateRenderContext(buildRenderContext());
    }
}

}  // namespace tavorin
