/*
 * Edits a Project value in place: it creates placeholder outputs with unique names, adds and
 * removes routes between canvases and outputs, removes mappings together with the sources they
 * leave unused, and finds a free spot for a new mapping on a canvas. Two edits cascade. Removing a
 * route can retire its output. Removing a mapping first merges repeated sources and then drops
 * sources that no mapping uses. The helpers in the anonymous namespace serve these two cascades.
 */
#include "store/project_edits.h"

#include "store/record_lookup.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tavorin {

namespace {

bool isRouted(const Project& project, const QUuid& outputId) {
    return std::any_of(
        project.routes.cbegin(), project.routes.cend(),
        [&outputId](const CanvasOutputRoute& route) { return route.outputId == outputId; });
}

// An output that lost its last route: a planned one goes away, a discovered one goes off air.
void retireOutput(Project& project, const QUuid& outputId) {
    const qsizetype index = indexOfId(project.outputs, outputId);
    // An id that matches no output, such as a route to a missing output, leaves the project
    // unchanged.
    if (index < 0) {
        return;
    }
    if (project.outputs[index].isPlaceholder) {
        project.outputs.removeAt(index);
    } else {
        project.outputs[index].isLive = false;
    }
}

QSet<QUuid> mappedSources(const Project& project) {
    QSet<QUuid> used;
    for (const Mapping& mapping : project.mappings) {
        used.insert(mapping.sourceId);
    }
    return used;
}

void noteRepeat(QHash<QString, QUuid>& firstByKey, const QString& key, qsizetype index,
                const QUuid& id, QHash<qsizetype, QUuid>& repeats) {
    // The first id seen for a key is stored. Each later index with that key is recorded as a
    // repeat of the first id, so three sources sharing a key give two entries, both pointing at
    // the first source.
    const auto first = firstByKey.constFind(key);
    if (first != firstByKey.constEnd()) {
        repeats.insert(index, first.value());
    } else {
        firstByKey.insert(key, id);
    }
}

// Sources that repeat an earlier one: the same non-empty external id, or, without an external
// id, the same name and type. Maps the position of each repeat to the id of the first one.
QHash<qsizetype, QUuid> findRepeatedSources(const QList<Source>& sources) {
    QHash<qsizetype, QUuid> repeats;
    QHash<QString, QUuid> firstByExternalId;
    QHash<QString, QUuid> firstByNameAndType;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const Source& source = sources[i];
        if (!source.externalId) {
            // The key joins name and type with '|'. Sources with an external id are kept in a
            // separate table, so they never match a source without one.
            const QString key = source.name + u'|' + rawString(source.type);
            noteRepeat(firstByNameAndType, key, i, source.id, repeats);
        } else if (!source.externalId->isEmpty()) {
            noteRepeat(firstByExternalId, *source.externalId, i, source.id, repeats);
        }
    }
    return repeats;
}

}  // namespace

Output ProjectEdits::placeholderOutput(const QString& name, OutputType type,
                                       const PixelSize& resolution) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = type;
    output.isEnabled = true;
    output.resolution = resolution;
    output.isPlaceholder = true;
    return output;
}

QUuid ProjectEdits::appendNewOutput(Project& project) {
    QStringList names;
    for (const Output& o : project.outputs) {
        names << o.name;
    }
    // Only existing output names count as taken. For example, with "New Output" already present,
    // the new output is named "New Output 2".
    Output output = placeholderOutput(uniqueName(names, QStringLiteral("New Output")),
                                      OutputType::ndiOutput, kDefaultSize);
    output.frameRate = 60.0;
    project.outputs << output;
    return output.id;
}

QUuid ProjectEdits::addRoute(Project& project, const QUuid& canvasId, const QUuid& outputId) {
    for (const CanvasOutputRoute& route : project.routes) {
        if (route.canvasId == canvasId && route.outputId == outputId) {
            // If the pair is already routed, the existing route's id comes back and nothing is
            // appended.
            return route.id;
        }
    }
    const CanvasOutputRoute route{QUuid::createUuid(), canvasId, outputId};
    project.routes << route;
    return route.id;
}

void ProjectEdits::removeRoute(Project& project, const QUuid& routeId) {
    const CanvasOutputRoute* route = findById(project.routes, routeId);
    // The output id is copied before removal, because the route pointer no longer holds valid data
    // once removeById has run.
    const std::optional<QUuid> outputId =
        route != nullptr ? std::optional(route->outputId) : std::nullopt;
    removeById(project.routes, routeId);
    // An unknown route id leaves no output id, so nothing is retired. Only routes are checked, so
    // an output used only by split segments is still retired.
    if (outputId && !isRouted(project, *outputId)) {
        retireOutput(project, *outputId);
    }
}

void ProjectEdits::removeMapping(Project& project, const QUuid& mappingId) {
    removeById(project.mappings, mappingId);
    removeOrphanedSources(project);
}

void ProjectEdits::removeOrphanedSources(Project& project) {
    const QHash<qsizetype, QUuid> repeats = findRepeatedSources(project.sources);
    QHash<QUuid, QUuid> replacement;
    for (auto it = repeats.cbegin(); it != repeats.cend(); ++it) {
        // Maps each repeat's own id to the id of the first source of its kind.
        replacement.insert(project.sources[it.key()].id, it.value());
    }
    // Mappings are repointed before `used` is computed. For example, with sources A and B sharing
    // a name and type and a mapping on B, the mapping moves to A, B is dropped as a repeat, and A
    // is kept as used.
    for (Mapping& mapping : project.mappings) {
        mapping.sourceId = replacement.value(mapping.sourceId, mapping.sourceId);
    }
    const QSet<QUuid> used = mappedSources(project);
    QList<Source> kept;
    for (qsizetype i = 0; i < project.sources.size(); ++i) {
        if (!repeats.contains(i) && used.contains(project.sources[i].id)) {
            kept << project.sources[i];
        }
    }
    project.sources = std::move(kept);
}

QString ProjectEdits::uniqueName(const QStringList& taken, const QString& base) {
    if (!taken.contains(base)) {
        return base;
    }
    // Counting starts at 2. If "Screen" and "Screen 2" are both taken, the result is "Screen 3".
    // The loop ends because `taken` is finite.
    for (qint64 n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(base).arg(n);
        if (!taken.contains(candidate)) {
            return candidate;
        }
    }
}

PixelRect ProjectEdits::freePlace(const Project& project, const QUuid& canvasId,
                                  const PixelSize& size) {
    const Canvas* canvas = findById(project.canvases, canvasId);
    if (canvas == nullptr) {
        // An unknown canvas gives the requested size at the origin.
        return {0, 0, size.w, size.h};
    }
    // Sums of two coordinates are formed in 128 bits: a loaded layout may hold any values.
    __extension__ using Wide = __int128;
    const Wide W = canvas->pixelWidth;
    const Wide H = canvas->pixelHeight;
    QList<PixelRect> others;
    QList<qint64> xs{0};
    QList<qint64> ys{0};
    for (const Mapping& m : project.mappings) {
        const Wide right = Wide(m.rect.x) + m.rect.w;
        const Wide bottom = Wide(m.rect.y) + m.rect.h;
        // Only mappings on this canvas that have a positive size and reach into the canvas take
        // part. Their right and bottom edges are clipped to the canvas and become candidate x and
        // y positions.
        if (m.canvasId == canvasId && m.rect.w > 0 && m.rect.h > 0 && right > 0 && bottom > 0 &&
            m.rect.x < W && m.rect.y < H) {
            others.append(m.rect);
            xs.append(static_cast<qint64>(std::min(right, W)));
            ys.append(static_cast<qint64>(std::min(bottom, H)));
        }
    }
    // Sorting makes the scan run row by row from the top, and left to right within a row.
    // Duplicate positions are simply tried again.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    const auto overlaps = [&others](Wide x, Wide y, Wide w, Wide h) {
        return std::any_of(others.cbegin(), others.cend(), [&](const PixelRect& o) {
            // The comparisons are strict, so rectangles that only share an edge do not overlap.
            return x < Wide(o.x) + o.w && Wide(o.x) < x + w && y < Wide(o.y) + o.h &&
                   Wide(o.y) < y + h;
        });
    };
    // Example: on a 1920 x 1080 canvas holding one mapping at 0,0 of size 960 x 1080, a 960 x 540
    // request gives xs {0, 960} and ys {0, 1080}. Position (0,0) overlaps the mapping, and (960,0)
    // fits.
    for (qint64 y : ys) {
        for (qint64 x : xs) {
            if (Wide(x) + size.w <= W && Wide(y) + size.h <= H &&
                !overlaps(x, y, size.w, size.h)) {
                return {x, y, size.w, size.h};
            }
        }
    }
    // When the size is larger than the canvas, the centred origin is negative. For example, a
    // width of 2000 on a 1920-wide canvas gives x = -40.
    return {static_cast<qint64>((W - size.w) / 2), static_cast<qint64>((H - size.h) / 2), size.w,
            size.h};
}

}  // namespace tavorin
