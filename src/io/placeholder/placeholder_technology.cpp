/*
 * Registers the placeholder source type under one name and symbol, with PlaceholderCaptureBackend
 * for live capture and stills and PlaceholderRenderer::imageProblem for reporting a source's
 * problem.
 */
#include "io/placeholder/placeholder_technology.h"

#include "io/placeholder/placeholder_capture_backend.h"
#include "io/placeholder/placeholder_renderer.h"

namespace tavorin {

Technology placeholderTechnology() {
    return {
        .name = QStringLiteral("Placeholder"),
        .sources = {{SourceType::placeholder, QStringLiteral("Placeholder"),
                     QStringLiteral("checkerboard.rectangle")}},
        .makeCaptureBackend = [] { return std::make_unique<PlaceholderCaptureBackend>(); },
        .stillFrames = PlaceholderCaptureBackend::stillFrames,
        .sourceProblem = PlaceholderRenderer::imageProblem,
    };
}

}  // namespace tavorin
