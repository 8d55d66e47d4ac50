#pragma once

#include "model/canvas.h"
#include "model/mapping.h"
#include "model/source.h"

#include <QColor>
#include <QString>

namespace tavorin {

// The eight mapping colours and the texts the editor and the workspace show for a mapping.
// A mapping's colour is the entry (its position among its canvas's mappings) mod 8.
namespace MappingColors {

QColor palette(qint64 index);

}  // namespace MappingColors

namespace MappingTexts {

// The source's display name when set, else its name; "Source" without a source.
QString label(const Source* source);
// "Syphon", "NDI", "Camera", "Placeholder" or "DeckLink".
QString typeWord(SourceType type);
// The mapping lies fully inside the canvas with a positive size.
bool isInside(const PixelRect& rect, const Canvas& canvas);
// "«w»×«h» @ «x»,«y»"
QString rectLine(const PixelRect& rect);

}  // namespace MappingTexts
}  // namespace tavorin
