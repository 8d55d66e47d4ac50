/*
 * Picks a mapping's colour from a fixed cycle of eight and builds the short texts shown for a
 * mapping: its label, its source type's word, whether its rectangle fits the canvas, and a
 * size-and-position line. The functions are independent and keep no state beyond the
 * function-local colour table.
 */
#include "views/canvas_editor_palette.h"

#include "io/builtin/builtin_technologies.h"
#include "views/canvas_editor_pixel_math.h"

#include <array>

namespace tavorin {

QColor MappingColors::palette(qint64 index) {
    static const std::array<QColor, 8> colours{
        QColor::fromRgbF(0.35f, 0.55f, 1.0f), QColor::fromRgbF(1.0f, 0.4f, 0.4f),
        QColor::fromRgbF(0.3f, 0.85f, 0.5f),  QColor::fromRgbF(1.0f, 0.65f, 0.2f),
        QColor::fromRgbF(0.7f, 0.4f, 1.0f),   QColor::fromRgbF(0.2f, 0.8f, 0.8f),
        QColor::fromRgbF(1.0f, 0.85f, 0.2f),  QColor::fromRgbF(1.0f, 0.5f, 0.7f),
    };
    // The double modulo keeps negative indices in range, because C++ % keeps the dividend's sign:
    // -3 % 8 is -3, then (-3 + 8) % 8 gives 5; index 11 gives 3.
    const qint64 slot = ((index % 8) + 8) % 8;
    return colours[static_cast<size_t>(slot)];
}

QString MappingTexts::label(const Source* source) {
    if (source == nullptr) {
        return QStringLiteral("Source");
    }
    // An empty display name counts as unset, so the plain name shows instead.
    return source->displayName && !source->displayName->isEmpty() ? *source->displayName
                                                                   : source->name;
}

QString MappingTexts::typeWord(SourceType type) {
    // A type with no registered kind yields an empty string.
    const SourceKind* kind = builtinTechnologies().sourceKind(type);
    return kind != nullptr ? kind->word : QString();
}

bool MappingTexts::isInside(const PixelRect& r, const Canvas& canvas) {
    using PixelMath::Wide;
    // The right and bottom sums are formed in 128 bits so a huge x plus w cannot overflow: on a
    // 1920-wide canvas, x 1900 with w 20 reaches 1920 and passes, while w 21 fails.
    return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && Wide(r.x) + r.w <= canvas.pixelWidth &&
           Wide(r.y) + r.h <= canvas.pixelHeight;
}

QString MappingTexts::rectLine(const PixelRect& r) {
    return QStringLiteral("%1\u00d7%2 @ %3,%4").arg(r.w).arg(r.h).arg(r.x).arg(r.y);
}

}  // namespace tavorin
