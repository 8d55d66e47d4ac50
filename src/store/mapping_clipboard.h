#pragma once

#include "model/project.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavorin {

// Mappings as they travel through the system clipboard: JSON text holding the mappings and the
// sources they show, so a selection copied in one window can be pasted in another.
struct MappingClip {
    QString format;
    qint64 version = 0;
    QList<Mapping> mappings;
    QList<Source> sources;
    bool operator==(const MappingClip&) const = default;
};

namespace MappingClipboard {

inline const QString kFormat = QStringLiteral("tavorin.mappings");
inline constexpr qint64 kVersion = 1;

// The mappings of `ids` (in the project's order) and their sources.
MappingClip clip(const Project& project, const QList<QUuid>& ids);
QString encode(const MappingClip& clip);
// Nothing when the text is not a clip of mappings.
std::optional<MappingClip> decode(const QString& text);

// Adds copies of the clip's mappings on top of the canvas `canvasId`, at their places when none
// of those is taken by a mapping with the same rectangle, else moved right and down by `step`
// as often as needed. A source the project has (same id, or same external id) is used; another
// is added, renamed when its name is taken. Returns the new mappings' ids.
QList<QUuid> paste(Project& project, const MappingClip& clip, const QUuid& canvasId, qint64 step);

}  // namespace MappingClipboard
}  // namespace tavorin
