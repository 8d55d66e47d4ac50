#include "app/ndi_licensing_view.h"
#include "app/link_row.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

TEST(NDILicensingView, HasTheFourCardsTheLinksAndTheClosingLine) {
    NDILicensingView view;
    QStringList titles;
    for (const QLabel* title : view.findChildren<QLabel*>("cardTitle")) {
        titles.append(title->text());
    }
    EXPECT_EQ(titles, QStringList({"Trademark Notice", "Embedded Runtime", "SDK License Agreement",
                                   "Required Links"}));
    QStringList links;
    for (const LinkRow* row : view.findChildren<LinkRow*>()) {
        links.append(row->link().title);
    }
    EXPECT_EQ(links, QStringList({"NDI Website", "NDI Tools Download", "Vizrt NDI AB"}));
    EXPECT_EQ(view.findChild<QLabel*>("closingLine")->text(),
              QStringLiteral(
                  "NDI\u00AE is a registered trademark of Vizrt NDI AB. All rights reserved."));
    EXPECT_EQ(view.findChild<QLabel*>("sheetTitle")->text(),
              QStringLiteral("NDI\u00AE Licensing & Attribution"));
    EXPECT_GE(view.minimumWidth(), 560);
    EXPECT_GE(view.minimumHeight(), 520);
}

TEST(NDILicensingView, DoneAsksToClose) {
    NDILicensingView view;
    QSignalSpy done(&view, &NDILicensingView::doneRequested);
    view.findChild<QPushButton*>("doneButton")->click();
    EXPECT_EQ(done.count(), 1);
}

}  // namespace
}  // namespace tavorin
