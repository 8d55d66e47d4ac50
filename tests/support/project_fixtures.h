/*
 * Builds model test projects from fixed ids and times, so every run yields the same records and
 * round trips can be compared field by field; the time and id helpers feed smallProject, whose
 * records point at each other through those ids.
 */
#pragma once

// Small projects shared by the model tests.

#include "model/project.h"
#include "support/qt_printers.h"

#include <QDateTime>
#include <QUuid>

namespace tavorin::testing {

// QUuid::fromString returns a null id for text it cannot parse, so a mistyped literal here gives a
// null id instead of failing.
inline QUuid uuid(const char* text) {
    return QUuid::fromString(QLatin1StringView(text));
}

// Qt::UTC keeps the time independent of the machine's time zone, so the same milliseconds compare
// equal on any machine.
inline QDateTime utcMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// One record of every kind, with some optional fields set and others left out.
inline Project smallProject() {
    Project p;
    p.id = uuid("0d3c9a4e-5b8f-4e0a-9c1d-2f6b7a8e9d01");
    p.name = QStringLiteral("Main Stage");
    p.schemaVersion = 1;
    p.createdAt = utcMs(1735000000000);  // 2024-12-24T00:26:40.000Z
    // 123 ms after createdAt, so a round trip has to keep milliseconds for the two times to stay
    // apart.
    p.updatedAt = utcMs(1735000000123);

    Canvas c;
    c.id = uuid("11111111-2222-4333-8444-555555555555");
    c.name = QStringLiteral("LED Wall");
    c.pixelWidth = 3840;
    c.pixelHeight = 1080;
    // A negative origin coordinate, plus rotation, screen mode and physical size all set, covers
    // the canvas's optional and signed fields.
    c.origin = {10, -20};
    c.rotation = Rotation::r90;
    c.screenMode = CanvasScreenMode::edgeBlend;
    c.physicalDims = PhysicalDimensions{12.5, 3, MeasurementUnit::meters};
    p.canvases.append(c);

    Source s;
    s.id = uuid("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
    s.name = QStringLiteral("Camera 1");
    s.type = SourceType::camera;
    s.pixelWidth = 1920;
    s.pixelHeight = 1080;
    // The provider's second field is left empty to cover an unset optional inside a set one.
    s.provider = SourceProvider{QStringLiteral("V4L2"), std::nullopt};
    s.isPlaceholder = false;
    p.sources.append(s);

    Source img;
    img.id = uuid("aaaaaaaa-bbbb-4ccc-8ddd-000000000002");
    img.name = QStringLiteral("Logo");
    // The display name holds double quotes, which any text format must escape and restore.
    img.displayName = QStringLiteral("Logo \"still\"");
    img.type = SourceType::placeholder;
    img.pixelWidth = 640;
    img.pixelHeight = 360;
    img.placeholderStyle = PlaceholderStyle::image;
    // The explicit length of 5 keeps the embedded zero byte, which a plain C string would stop at.
    img.placeholderImageData = QByteArray("PNG\x00\x01", 5);
    img.isPlaceholder = true;
    p.sources.append(img);

    Mapping m;
    m.id = uuid("cccccccc-0000-4000-8000-000000000001");
    // The mapping, route and split below refer to the canvas, source and output above only by id,
    // so those ids must stay in step.
    m.canvasId = c.id;
    m.sourceId = s.id;
    m.rect = {0, 0, 1920, 1080};
    p.mappings.append(m);

    Output o;
    o.id = uuid("dddddddd-0000-4000-8000-000000000001");
    o.name = QStringLiteral("Tavorin Main");
    o.type = OutputType::ndiOutput;
    o.isEnabled = true;
    o.isLive = false;
    o.group = QStringLiteral("Stage");
    o.resolution = PixelSize{3840, 1080};
    // A fractional frame rate, to catch a format that rounds it to an integer.
    o.frameRate = 29.97;
    p.outputs.append(o);

    CanvasOutputRoute r;
    r.id = uuid("eeeeeeee-0000-4000-8000-000000000001");
    r.canvasId = c.id;
    r.outputId = o.id;
    p.routes.append(r);

    WallSplit w;
    w.id = uuid("ffffffff-0000-4000-8000-000000000001");
    w.canvasId = c.id;
    w.allowOverlap = false;
    // The one segment covers the left half of the 3840-pixel-wide canvas, 0 to 1920, and sends it
    // to the output above.
    w.segments.append(SplitSegment{uuid("ffffffff-0000-4000-8000-0000000000a1"),
                                   PixelRect{0, 0, 1920, 1080}, o.id});
    p.splits.append(w);
    return p;
}

}  // namespace tavorin::testing
