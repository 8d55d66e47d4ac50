/*
 * Checks two small app models. NDILink::required() must give exactly three https links in a fixed
 * order with fixed titles, and displayForm() must show host and path without the scheme.
 * UpdateChecker's message must embed the build's TAVORIN_VERSION, and its detail must point to the
 * package manager.
 */
#include "app/ndi_links.h"
#include "app/update_checker.h"
#include "support/output_status_test_projects.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::makeOutput;

TEST(NDILinks, AreTheThreeRequiredLinksOnTheVendorsSites) {
    const QList<NDILink> links = NDILink::required();
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0].title, "NDI Website");
    EXPECT_EQ(links[0].url, QUrl("https://ndi.video/"));
    EXPECT_EQ(links[1].title, "NDI Tools Download");
    EXPECT_EQ(links[1].url, QUrl("https://ndi.video/tools/"));
    EXPECT_EQ(links[2].title, "Vizrt NDI AB");
    for (const NDILink& link : links) {
        EXPECT_EQ(link.url.scheme(), "https");
    }
}

TEST(NDILinks, DisplayFormIsHostAndPathWithoutTheScheme) {
    EXPECT_EQ(NDILink::required()[0].displayForm(), "ndi.video");
    EXPECT_EQ(NDILink::required()[1].displayForm(), "ndi.video/tools");
    EXPECT_EQ(NDILink::required()[2].displayForm(), "www.vizrt.com");
}

TEST(UpdateChecker, TellsTheRunningVersionAndWhereUpdatesComeFrom) {
    EXPECT_EQ(UpdateChecker::message(),
              QStringLiteral("You are running Tavorin %1.").arg(QStringLiteral(TAVORIN_VERSION)));
    EXPECT_TRUE(UpdateChecker::detail().contains("package manager"));
}

}  // namespace
}  // namespace tavorin
