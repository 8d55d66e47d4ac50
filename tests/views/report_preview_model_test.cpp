#include "views/report_preview_model.h"
#include "store/ready_made_projects.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

ProjectReport reportOf(const Project& project, const QList<ValidationIssue>& issues = {}) {
    return ProjectReport::make(project, issues, QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC));
}

TEST(ReportPreviewModel, BadgesCountEveryListThenIssuesAndImages) {
    const ProjectReport report = reportOf(
        stressTestProject(4, 12, 8), {ValidationIssue::canvasMissingOutput(QUuid::createUuid())});
    const QList<ReportBadge> expected{{4, "Canvases"}, {48, "Sources"}, {48, "Mappings"},
                                      {8, "Outputs"},  {32, "Routes"},  {4, "Splits"},
                                      {1, "Issues"},   {0, "Images"}};
    EXPECT_EQ(ReportPreviewModel::badges(report), expected);
}

TEST(ReportPreviewModel, NoEmbeddedImagesReadNone) {
    EXPECT_EQ(ReportPreviewModel::embeddedImageLine(reportOf(exampleProject())),
              "Embedded Image Data: None");
}

TEST(ReportPreviewModel, EmbeddedImagesShowTheirSize) {
    Project project = exampleProject();
    project.sources[0].placeholderImageData = QByteArray(2500, 'x');
    const ProjectReport report = reportOf(project);
    EXPECT_EQ(ReportPreviewModel::badges(report).last(), (ReportBadge{1, "Images"}));
    EXPECT_EQ(ReportPreviewModel::embeddedImageLine(report, QLocale(QLocale::English)),
              "Embedded Image Data: 2.5 kB");
}

TEST(ReportPreviewModel, DatesAreAbbreviatedWithAShortTime) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    const QDateTime local = time.toLocalTime();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString expected = english.toString(local.date(), "MMM d, yyyy") + ", " +
                             english.toString(local.time(), QLocale::ShortFormat);
    EXPECT_EQ(ReportPreviewModel::abbreviatedDateTime(time, english), expected);
    const ProjectReport report = reportOf(exampleProject());
    EXPECT_EQ(ReportPreviewModel::datesLine(report, english),
              QStringLiteral("Created: %1 \u00B7 Updated: %1").arg(expected));
    EXPECT_EQ(ReportPreviewModel::generatedLine(report, english), "Generated: " + expected);
}

}  // namespace
}  // namespace tavorin
