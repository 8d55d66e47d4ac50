/*
 * Copies chosen mappings and their sources into a versioned JSON clip, reads such a clip back from
 * clipboard text, and pastes it onto a canvas. describe lists the clip's four fields, all
 * required, for JSON encoding and decoding. paste picks one offset for the whole clip from
 * freeOffset, then gives each copy a fresh id, the target canvas and a project source from
 * sourceFor.
 */
#include "store/mapping_clipboard.h"

#include "model/project_json.h"
#include "store/project_edits.h"
#include "store/record_lookup.h"

#include <QSet>

#include <limits>

namespace tavorin {

template <class V, RecordRef<MappingClip> C>
void describe(V& v, C& clip) {
    v.required("format", clip.format);
    v.required("version", clip.version);
    v.required("mappings", clip.mappings);
    v.required("sources", clip.sources);
}

namespace MappingClipboard {

namespace {

// Tries this many offsets before giving up on finding a free place.
constexpr int kMaxOffsets = 1000;

qint64 shifted(qint64 value, qint64 by) {
    // Only a positive shift is clamped, e.g. a value of max − 5 shifted by 10 gives max.
    if (by > 0 && value > std::numeric_limits<qint64>::max() - by) {
        return std::numeric_limits<qint64>::max();
    }
    return value + by;
}

PixelRect offsetRect(const PixelRect& rect, qint64 by) {
    return {shifted(rect.x, by), shifted(rect.y, by), rect.w, rect.h};
}

// The smallest multiple of `step` by which every clipped rectangle lands where no mapping of the
// canvas has the same rectangle.
qint64 freeOffset(const Project& project, const MappingClip& clip, const QUuid& canvasId,
                  qint64 step) {
    // Rectangles are compared as "x,y,w,h" text, so only exact matches count as taken. An
    // overlapping but different rectangle leaves the place free, and clipped mappings are not
    // checked against each other.
    QSet<QString> taken;
    const auto key = [](const PixelRect& r) {
        return QStringLiteral("%1,%2,%3,%4").arg(r.x).arg(r.y).arg(r.w).arg(r.h);
    };
    for (const Mapping& m : project.mappings) {
        if (m.canvasId == canvasId) {
            taken.insert(key(m.rect));
        }
    }
    // Offsets 0, step, 2·step … up to 999·step are tried, and offset 0 keeps the original places.
    for (int k = 0; k < kMaxOffsets; ++k) {
        const qint64 by = step * k;
        bool free = true;
        for (const Mapping& m : clip.mappings) {
            free = free && !taken.contains(key(offsetRect(m.rect, by)));
        }
        if (free) {
            return by;
        }
    }
    // When none of the tried offsets is free, the result is one step, even though that place is
    // taken.
    return step;
}

// The project's source for a clipped one, added (renamed when its name is taken) when missing.
QUuid sourceFor(Project& project, const MappingClip& clip, const QUuid& clippedId) {
    // Once a clipped source has been added, later mappings showing it find it here by id, so it is
    // added only once.
    if (findById(project.sources, clippedId) != nullptr) {
        return clippedId;
    }
    const Source* clipped = findById(clip.sources, clippedId);
    if (clipped == nullptr) {
        return clippedId;  // the mapping showed a missing source; it still does
    }
    // Matching by external id is tried only when it is present and non-empty, and the first
    // project source with it is used.
    if (clipped->externalId && !clipped->externalId->isEmpty()) {
        for (const Source& s : project.sources) {
            if (s.externalId == clipped->externalId) {
                return s.id;
            }
        }
    }
    // The added source keeps its clipped id, which the project was just shown not to have.
    Source added = *clipped;
    QStringList names;
    for (const Source& s : project.sources) {
        names.append(s.name);
    }
    added.name = ProjectEdits::uniqueName(names, added.name);
    project.sources.append(added);
    return added.id;
}

}  // namespace

MappingClip clip(const Project& project, const QList<QUuid>& ids) {
    // Mappings are taken in the project's order, not the order of `ids`. Ids matching no mapping
    // are ignored, and each source is added once.
    MappingClip made{kFormat, kVersion, {}, {}};
    for (const Mapping& m : project.mappings) {
        if (!ids.contains(m.id)) {
            continue;
        }
        made.mappings.append(m);
        const Source* source = findById(project.sources, m.sourceId);
        if (source != nullptr && findById(made.sources, source->id) == nullptr) {
            made.sources.append(*source);
        }
    }
    return made;
}

QString encode(const MappingClip& clip) {
    const Result<QByteArray> bytes = json::encodeDocument(clip, true);
    // A failed encoding gives an empty string.
    return bytes ? QString::fromUtf8(bytes.value()) : QString();
}

std::optional<MappingClip> decode(const QString& text) {
    // Text without the format word is rejected before parsing. Parsed clips are rejected for
    // another format or version, or when they hold no mappings.
    if (!text.contains(kFormat)) {
        return std::nullopt;  // plain text, not worth parsing
    }
    const Result<MappingClip> decoded = json::decodeDocument<MappingClip>(text.toUtf8());
    if (!decoded || decoded.value().format != kFormat || decoded.value().version != kVersion ||
        decoded.value().mappings.isEmpty()) {
        return std::nullopt;
    }
    return decoded.value();
}

QList<QUuid> paste(Project& project, const MappingClip& clip, const QUuid& canvasId, qint64 step) {
    // For an unknown canvas the project is left unchanged; otherwise sourceFor may also append
    // sources.
    if (findById(project.canvases, canvasId) == nullptr) {
        return {};
    }
    const qint64 by = freeOffset(project, clip, canvasId, step);
    QList<QUuid> added;
    for (const Mapping& m : clip.mappings) {
        Mapping copy = m;
        copy.id = QUuid::createUuid();
        copy.canvasId = canvasId;
        copy.sourceId = sourceFor(project, clip, m.sourceId);
        copy.rect = offsetRect(m.rect, by);
        project.mappings.append(copy);
        added.append(copy.id);
    }
    return added;
}

}  // namespace MappingClipboard
}  // namespace tavorin
