#include "session/document_session.h"

#include "capture/render_context_builder.h"
#include "render/needed_frame_sizes.h"
#include "render/raster_size.h"

#include <algorithm>

namespace tavorin {

namespace {

// Every picture of a canvas that may be drawn: each output's frame and its editor preview, or
// for an output that a wall segment drives, the whole canvas it is cut from.
QList<CanvasTarget> shownPictures(const Project& project) {
    const OutputRenderContext feeds = RenderContextBuilder::build(project, {});
    QList<CanvasTarget> pictures;
    for (const Output& output : project.outputs) {
        const std::optional<Canvas> canvas = feeds.canvasForOutput(output.id);
        if (!canvas) {
            continue;
        }
        if (feeds.feedOf(output.id)->segment) {
            pictures.append({canvas->id, {canvas->pixelWidth, canvas->pixelHeight}});
            continue;
        }
        pictures.append({canvas->id, outputTargetSize(output)});
        pictures.append({canvas->id, outputPreviewSize(output, *canvas)});
    }
    return pictures;
}

// The largest size each source is shown at: in those pictures, and in the editor's preview of
// the source itself.
QHash<QUuid, PixelSize> shownSizes(const Project& project) {
    QHash<QUuid, PixelSize> sizes = NeededFrameSizes::of(project, shownPictures(project));
    for (const Source& source : project.sources) {
        const QSize own(int(std::clamp<qint64>(source.pixelWidth, 1, kMaxRasterSide)),
                        int(std::clamp<qint64>(source.pixelHeight, 1, kMaxRasterSide)));
        const QSize preview = own.scaled(kPreviewBox, Qt::KeepAspectRatio);
        PixelSize& size = sizes[source.id];
        size = {std::max<qint64>(size.w, preview.width()), std::max<qint64>(size.h, preview.height())};
    }
    return sizes;
}

}  // namespace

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
    const Project& project = store_.project();
    sourceCapture_.setShownSizes(shownSizes(project));
    sourceCapture_.setWallPanels(wallPanelsBySource(project));
    sourceCapture_.syncSources(project.sources);
    outputEngines_->syncWithContext(project.outputs, buildRenderContext());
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
    return RenderContextBuilder::build(store_.project(), sourceCapture_.frames(),
                                       sourceCapture_.sourcesAwaitingFrames());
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
// frames. Synchronising the outputs hands every session the context too. A change that only
// moves mappings or edits canvases gives the outputs a new context and restarts nothing.
void DocumentSession::followProjectChange(const ProjectChange& change) {
    if (!isStarted_) {
        return;
    }
    const bool sources = !change.sources.isEmpty();
    const bool outputs = !change.outputs.isEmpty();
    const bool splits = !change.splits.isEmpty();
    if (!sources && !outputs && !splits && !change.drawing()) {
        return;
    }
    const Project& project = store_.project();
    sourceCapture_.setShownSizes(shownSizes(project));
    sourceCapture_.setWallPanels(wallPanelsBySource(project));
    if (sources) {
        sourceCapture_.syncSources(project.sources);
    }
    if (outputs) {
        outputEngines_->syncWithContext(project.outputs, buildRenderContext());
    } else {
        outputEngines_->updateRenderContext(buildRenderContext());
    }
}

}  // namespace tavorin
