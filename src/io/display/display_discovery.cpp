/*
 * Turns the screens of the running GUI application into native outputs, numbered from 1 in the
 * order listed, with sizes in device pixels. Without a GUI application, or on the offscreen and
 * minimal platforms, it lists none.
 */
#include "io/display/display_discovery.h"
#include "model/external_id.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tavorin {
namespace {

bool hasRealScreens() {
    // A plain QCoreApplication fails the cast, so a run without a GUI reports no displays.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

QList<DisplayDiscovery::Display> DisplayDiscovery::systemDisplays() {
    if (!hasRealScreens()) {
        return {};
    }
    QList<Display> displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Logical size times the pixel ratio, rounded: 1280 by 720 at ratio 1.5 gives 1920 by
        // 1080.
        const double ratio = screen->devicePixelRatio();
        displays.append({screen->name(),
                         {qint64(std::lround(screen->size().width() * ratio)),
                          qint64(std::lround(screen->size().height() * ratio))}});
    }
    return displays;
}

DisplayDiscovery::DisplayDiscovery(DisplayList listDisplays)
    : listDisplays_(std::move(listDisplays)) {}

QList<DetectedOutput> DisplayDiscovery::outputs(RefreshMode) {
    QList<DetectedOutput> outputs;
    const QList<Display> displays = listDisplays_();
    for (qsizetype index = 0; index < displays.size(); ++index) {
        const Display& display = displays[index];
        // Index 0 becomes "display:1"; the same id serves as the output's id and its device. The
        // refresh mode is ignored.
        const QString id = ExternalId::make(u"display", QString::number(index + 1));
        outputs.append({
            .id = id,
            .name = QStringLiteral("Display %1").arg(index + 1),
            .type = OutputType::nativeOutput,
            .device = id,
            .port = display.name,
            .resolution = display.size,
        });
    }
    return outputs;
}

}  // namespace tavorin
