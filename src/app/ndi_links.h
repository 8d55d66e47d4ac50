#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace tavorin {

// One link of the NDI attribution sheet.
struct NDILink {
    QString title;
    QUrl url;

    // The address without its scheme, as shown under the title: "ndi.video/tools".
    QString displayForm() const;

    // "NDI Website", "NDI Tools Download" and "Vizrt NDI AB", with the vendor's addresses.
    static QList<NDILink> required();
};

}  // namespace tavorin
