#include "model/wall_panels.h"

#include <cmath>

namespace tavorin {

namespace {

const WallSplit* firstSplitOf(const Project& project, const QUuid& canvasId) {
    for (const WallSplit& split : project.splits) {
        if (split.canvasId == canvasId) {
            return &split;
        }
    }
    return nullptr;
}

QString outputName(const Project& project, const QUuid& outputId, int number) {
    for (const Output& output : project.outputs) {
        if (output.id == outputId) {
            return output.label();
        }
    }
    return QStringLiteral("Panel %1").arg(number);
}

// `position` along a mapping `mappedFrom`..+`mappedSize` long, in a source `sourceSize` long.
qint64 toSource(qint64 position, qint64 mappedFrom, qint64 mappedSize, qint64 sourceSize) {
    return qint64(
        std::llround(double(position - mappedFrom) * double(sourceSize) / double(mappedSize)));
}

QList<WallPanel> panelsThrough(const Project& project, const WallSplit& split,
                               const Mapping& mapping, const Source& source) {
    QList<WallPanel> panels;
    const PixelRect& m = mapping.rect;
    for (qsizetype i = 0; i < split.segments.size(); ++i) {
        const PixelRect& s = split.segments[i].rect;
        const qint64 left = toSource(s.x, m.x, m.w, source.pixelWidth);
        const qint64 top = toSource(s.y, m.y, m.h, source.pixelHeight);
        const qint64 right = toSource(s.x + s.w, m.x, m.w, source.pixelWidth);
        const qint64 bottom = toSource(s.y + s.h, m.y, m.h, source.pixelHeight);
        const int number = int(i + 1);
        panels.append({PixelRect{left, top, right - left, bottom - top},
                       outputName(project, split.segments[i].outputId, number), number});
    }
    return panels;
}

}  // namespace

WallPanelTable wallPanelsBySource(const Project& project) {
    QHash<QUuid, const Source*> cards;
    for (const Source& source : project.sources) {
        if (source.placeholderStyle == PlaceholderStyle::wallTest && source.pixelWidth > 0 &&
            source.pixelHeight > 0) {
            cards.insert(source.id, &source);
        }
    }
    WallPanelTable panels;
    for (const Mapping& mapping : project.mappings) {
        const Source* card = cards.value(mapping.sourceId);
        if (card == nullptr || panels.contains(card->id) || mapping.rect.w <= 0 ||
            mapping.rect.h <= 0) {
            continue;
        }
        if (const WallSplit* split = firstSplitOf(project, mapping.canvasId)) {
            panels.insert(card->id, panelsThrough(project, *split, mapping, *card));
        }
    }
    return panels;
}

}  // namespace tavorin
