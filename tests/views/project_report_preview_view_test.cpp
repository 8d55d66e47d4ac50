#include "views/project_report_preview_view.h"
#include "store/ready_made_projects.h"
#include "views/report_preview_model.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

class ReportPreviewViewTest : public ::testing::Test {
protected:
    ProjectReport report_ = ProjectReport::make(exampleProject(), {});
    ProjectReportPreviewView view_{report_, report_.prettyJSONString()};

    QString badgeCount(const QString& label) const {
        auto* badge = view_.findChild<QFrame*>("badge_" + label);
        return badge ? badge->findChild<QLabel*>("count")->text() : QString();
    }
    QPushButton* button(const char* name) const { return view_.findChild<QPushButton*>(name); }
};

TEST_F(ReportPreviewViewTest, ShowsTheCountBadgesAndNoEmbeddedImages) {
    EXPECT_EQ(badgeCount("Canvases"), "1");
    EXPECT_EQ(badgeCount("Sources"), "1");
    EXPECT_EQ(badgeCount("Outputs"), "1");
    EXPECT_EQ(badgeCount("Splits"), "1");
    EXPECT_EQ(badgeCount("Issues"), "0");
    EXPECT_EQ(badgeCount("Images"), "0");
    EXPECT_EQ(view_.findChild<QLabel*>("embeddedImageLine")->text(), "Embedded Image Data: None");
    EXPECT_EQ(view_.findChild<QLabel*>("datesLine")->text(),
              ReportPreviewModel::datesLine(report_));
    EXPECT_GE(view_.minimumWidth(), 700);
    EXPECT_GE(view_.minimumHeight(), 480);
}

TEST_F(ReportPreviewViewTest, ShowsTheReportsJsonText) {
    EXPECT_EQ(view_.findChild<QPlainTextEdit*>("jsonText")->toPlainText(),
              report_.prettyJSONString());
}

TEST_F(ReportPreviewViewTest, CopyPutsTheEditedTextOnTheClipboardAndSaysCopiedForAWhile) {
    view_.findChild<QPlainTextEdit*>("jsonText")->setPlainText("{\"edited\": true}");
    EXPECT_EQ(button("copyButton")->text(), "Copy JSON");
    button("copyButton")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "{\"edited\": true}");
    EXPECT_EQ(button("copyButton")->text(), "Copied");
    EXPECT_TRUE(QTest::qWaitFor([this] { return button("copyButton")->text() == "Copy JSON"; },
                                ProjectReportPreviewView::kCopiedMs * 4));
}

TEST_F(ReportPreviewViewTest, ExportAndCloseAskTheWindow) {
    QSignalSpy exports(&view_, &ProjectReportPreviewView::exportRequested);
    QSignalSpy closes(&view_, &ProjectReportPreviewView::closeRequested);
    button("exportButton")->click();
    button("closeButton")->click();
    EXPECT_EQ(exports.count(), 1);
    EXPECT_EQ(closes.count(), 1);
}

}  // namespace
}  // namespace tavorin
