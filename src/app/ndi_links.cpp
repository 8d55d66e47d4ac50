#include "app/ndi_links.h"

namespace tavorin {

QString NDILink::displayForm() const {
    QString path = url.path();
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    return url.host() + path;
}

QList<NDILink> NDILink::required() {
    return {
        {QStringLiteral("NDI Website"), QUrl(QStringLiteral("https://ndi.video/"))},
        {QStringLiteral("NDI Tools Download"), QUrl(QStringLiteral("https://ndi.video/tools/"))},
        {QStringLiteral("Vizrt NDI AB"), QUrl(QStringLiteral("https://www.vizrt.com/"))},
    };
}

}  // namespace tavorin
