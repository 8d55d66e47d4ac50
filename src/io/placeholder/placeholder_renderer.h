#pragma once

#include "model/pixel_geometry.h"
#include "model/source.h"
#include "model/wall_panels.h"

#include <QImage>

#include <optional>
#include <stop_token>

namespace tavorin {

// Draws the test pattern a placeholder source shows, at the source's pixel size (each side at
// least 1) or at a size given, in QImage::Format_ARGB32_Premultiplied. Works without a display; the resolution
// card's text needs a QGuiApplication for its fonts and is left out without one.
class PlaceholderRenderer {
public:
    // Patterns larger than this many pixels are drawn a band of rows of at most this many at
    // a time, so that a stop is noticed between bands; smaller ones are drawn in one go.
    static constexpr qint64 kBandPixels = qint64(1) << 24;

    // The pattern of the source's style (colour bars when it has none); nothing when a picture
    // of that size cannot be allocated.
    std::optional<QImage> renderPlaceholder(const Source& source) const;
    // The pattern drawn at `size` instead; nothing also when stopped before it was finished.
    // A wall test card draws `panels` (in the source's own pixels; see wallPanelsBySource).
    std::optional<QImage> renderPlaceholder(const Source& source, const QSize& size,
                                            std::stop_token stop = {},
                                            const QList<WallPanel>& panels = {}) const;

    // The source's pixel size, each side at least 1.
    static QSize ownSize(const Source& source);
    // The size a pattern is drawn at when it is shown at most `needed` large: its own size,
    // each side halved (rounded up) for as long as it is more than twice the side needed, as
    // the renderer would halve it before scaling.
    static QSize drawnSize(const Source& source, const PixelSize& needed);

    // Why the pattern of a source in the image style shows colour bars instead of its embedded
    // image: the reason its bytes do not decode. Empty when the image decodes, when there are no
    // bytes (that is a validation issue) and for every other style.
    static QString imageProblem(const Source& source);
};

}  // namespace tavorin
