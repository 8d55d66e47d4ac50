/*
 * Checks IssuePresentation, which turns each ValidationIssue into a list group, a title naming the
 * affected record and a detail sentence. A title uses the record's name when its id is found in
 * the project. Otherwise it uses a kind word plus the first six hex digits of the id in upper
 * case, so 1A2B3C4D-0000-… gives "Canvas 1A2B3C". Details embed the sizes carried by the issue.
 * For a mapping out of bounds, the detail also names the canvas, looked up in the project.
 */
#include "store/issue_presentation.h"
#include "store/ready_made_projects.h"

#include "support/store_fixtures.h"

#include <gtest/gtest.h>

using namespace tavorin;
using namespace tavorin::testing;

using Issue = ValidationIssue;
using Group = IssuePresentation::Group;

TEST(IssuePresentation, TitlesAndDetailsOfEachCase) {
    const Project sample = exampleProject();
    const QUuid canvas = sample.canvases[0].id;
    const QUuid output = sample.outputs[0].id;
    // An id that matches no record of exampleProject, so every title built from it takes the
    // short-id form.
    const QUuid id = uuid("1A2B3C4D-0000-4000-8000-000000000000");
    // One row per issue factory. The canvas, the first source and the output are real records of
    // the sample project, so they give their names instead of short ids. For
    // splitSegmentMissingOutput the title "Split Segment 1A2B3C" comes from the middle argument,
    // even though the other two name a real output.
    const struct {
        Issue issue;
        Group group;
        const char* title;
        const char* detail;
    } cases[] = {
        {Issue::canvasDimensionNonPositive(canvas, 0, 1080), Group::canvases, "Main Wall",
         "Canvas has invalid dimensions (0x1080)."},
        {Issue::canvasMissingOutput(id), Group::canvases, "Canvas 1A2B3C",
         "Canvas has no outputs or split segments assigned."},
        {Issue::sourceDimensionNonPositive(sample.sources[0].id, -1, 0), Group::sources,
         "Resolume Output", "Source has invalid dimensions (-1x0)."},
        {Issue::sourcePlaceholderImageMissing(id), Group::sources, "Source 1A2B3C",
         "Source expects an embedded image placeholder but none is attached."},
        {Issue::mappingMissingCanvas(id, id), Group::mappings, "Mapping 1A2B3C",
         "Mapping references a missing canvas."},
        {Issue::mappingMissingSource(id, id), Group::mappings, "Mapping 1A2B3C",
         "Mapping references a missing source."},
        {Issue::mappingRectInvalid(id, {0, 0, 0, 720}), Group::mappings, "Mapping 1A2B3C",
         "Mapping rect is invalid (0x720)."},
        {Issue::mappingOutOfBounds(id, canvas, {1, 0, 7680, 2160}, {7680, 2160}),
         Group::mappings, "Mapping 1A2B3C", "Mapping is outside canvas Main Wall (7680x2160)."},
        {Issue::splitMissingCanvas(id, id), Group::splits, "Split 1A2B3C",
         "Split references a missing canvas."},
        {Issue::splitSegmentMissingOutput(output, id, output), Group::splits,
         "Split Segment 1A2B3C", "Segment references a missing output."},
        {Issue::splitSegmentOutOfBounds(output, id, {}, {1920, 1080}), Group::splits,
         "Split Segment 1A2B3C", "Segment is outside its canvas (1920x1080)."},
        {Issue::splitSegmentsOverlap(id, output, output), Group::splits, "Split 1A2B3C",
         "Split segments overlap."},
        {Issue::routeMissingCanvas(id, id), Group::routes, "Route 1A2B3C",
         "Route references a missing canvas."},
        {Issue::routeMissingOutput(id, id), Group::routes, "Route 1A2B3C",
         "Route references a missing output."},
        {Issue::outputResolutionInvalid(id, 0, 0), Group::outputs, "Output 1A2B3C",
         "Output has invalid resolution (0x0)."},
        {Issue::outputResolutionMismatch(output, {7680, 2160}, {3840, 2160}), Group::outputs,
         "BMD UltraStudio 4K - SDI A", "Output resolution 3840x2160 should match 7680x2160."},
    };
    // SCOPED_TRACE prints the issue's own message beside any failing expectation, so a failure
    // shows which row it came from.
    for (const auto& [issue, group, title, detail] : cases) {
        SCOPED_TRACE(issue.message().toStdString());
        EXPECT_EQ(IssuePresentation::groupOf(issue.kind), group);
        EXPECT_EQ(IssuePresentation::title(issue, sample), QString::fromUtf8(title));
        EXPECT_EQ(IssuePresentation::detail(issue, sample), QString::fromUtf8(detail));
    }
}

// Once the canvas is removed, its real id falls back to the short-id title, just like an id that
// never existed.
TEST(IssuePresentation, ADeletedCanvasIsNamedByItsShortId) {
    Project sample = exampleProject();
    const QUuid canvas = sample.canvases[0].id;
    sample.canvases.clear();
    EXPECT_EQ(IssuePresentation::title(Issue::canvasMissingOutput(canvas), sample), "Canvas B63D1C");
}

// groups() fixes the section order, with outputs before routes and splits. Each group's title is
// its plural heading.
TEST(IssuePresentation, GroupsInListOrder) {
    QStringList titles;
    for (const Group group : IssuePresentation::groups()) {
        titles << IssuePresentation::groupTitle(group);
    }
    EXPECT_EQ(titles, (QStringList{"Canvases", "Sources", "Mappings", "Outputs", "Routes", "Splits"}));
}
