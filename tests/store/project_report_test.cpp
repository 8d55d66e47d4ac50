/*
 * Tests ProjectReport, a summary of a project: counts, one row per record with usage counts and
 * names resolved by id, the validation messages and the project's times. make fills it, and encode
 * and prettyJSONString write it as JSON with sorted keys. decode reads it back, and
 * ProjectReportDocument writes and reads it as a file. Fixed ids, times and kGenerated keep the
 * text identical on every run, so whole documents can be compared.
 */
#include "store/project_report.h"
#include "store/wall_builder.h"
#include "model/document_file.h"
#include "model/project_file.h"
#include "store/project_validator.h"
#include "store/ready_made_projects.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace tavorin;

namespace {

// Parses braceless text. Malformed text would give a null QUuid.
QUuid uuid(const char* text) {
    return QUuid::fromString(QLatin1StringView(text));
}
// Built in UTC, so the written times carry the Z suffix along with their milliseconds.
QDateTime utcMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}
const QDateTime kGenerated = utcMs(1735000000456);  // 2024-12-24T00:26:40.456Z

// Fixed id and times, 123 ms apart, so created and updated times can be told apart in the text.
Project emptyProject() {
    Project p;
    p.id = uuid("0D3C9A4E-5B8F-4E0A-9C1D-2F6B7A8E9D01");
    p.name = QStringLiteral("Empty");
    p.createdAt = utcMs(1735000000000);
    p.updatedAt = utcMs(1735000000123);
    return p;
}

// One of each record; the second mapping's source and the route's canvas do not exist.
Project smallProject() {
    Project p = emptyProject();
    p.name = QStringLiteral("Main Stage");
    // missing matches no record. The second mapping's source, the route's canvas and the split
    // segment's output all point at it.
    const QUuid canvasId = uuid("11111111-2222-4333-8444-555555555555");
    const QUuid sourceId = uuid("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    const QUuid outputId = uuid("DDDDDDDD-0000-4000-8000-000000000001");
    const QUuid missing = uuid("99999999-9999-4999-8999-999999999999");
    // 12.5 m by 3 m over 3840x1080 px is what turns segment pixels into millimetres. A segment
    // 1920 px wide gives 1920/3840 of 12500 mm = 6250 mm, and 1080 px high gives 3000 mm.
    p.canvases << Canvas{canvasId,
                         QStringLiteral("LED Wall"),
                         3840,
                         1080,
                         PixelPoint{10, -20},
                         Rotation::r90,
                         CanvasScreenMode::grouped,
                         std::nullopt,
                         PhysicalDimensions{12.5, 3, MeasurementUnit::meters}};
    Source source;
    source.id = sourceId;
    source.name = QStringLiteral("Logo");
    source.displayName = QStringLiteral("Shown Logo");
    source.type = SourceType::placeholder;
    source.pixelWidth = 640;
    source.pixelHeight = 360;
    source.placeholderStyle = PlaceholderStyle::image;
    // The explicit length keeps the embedded NUL. Without it, QByteArray would stop at the first
    // zero byte and hold 3 bytes, not the 5 the report counts.
    source.placeholderImageData = QByteArray("PNG\x00\x01", 5);
    source.externalId = QStringLiteral("ext");
    source.isPlaceholder = true;
    p.sources << source;
    // The second mapping's source does not exist, so the report shows "Unknown Source" but keeps
    // the raw source_id.
    p.mappings << Mapping{uuid("CCCCCCCC-0000-4000-8000-000000000001"), canvasId, sourceId,
                          PixelRect{0, 0, 1920, 1080}, false}
               << Mapping{uuid("CCCCCCCC-0000-4000-8000-000000000002"), canvasId, missing,
                          PixelRect{1920, 0, 1920, 1080}, true};
    Output output;
    output.id = outputId;
    output.name = QStringLiteral("Tavorin Main");
    output.displayName = QStringLiteral("Main (shown)");
    output.type = OutputType::sdiOutput;
    output.device = QStringLiteral("DeckLink Duo 2");
    output.port = QStringLiteral("SDI A");
    output.frameRate = 29.97;
    p.outputs << output;
    // The route names a missing canvas. The output's route_count is therefore 1, while the
    // canvas's stays 0.
    p.routes << CanvasOutputRoute{uuid("EEEEEEEE-0000-4000-8000-000000000001"), missing, outputId};
    // The segment's output is missing, giving "Unknown Output". The canvas still counts the
    // segment; the output does not.
    p.splits << WallSplit{uuid("FFFFFFFF-0000-4000-8000-000000000001"),
                          canvasId,
                          true,
                          {SplitSegment{uuid("FFFFFFFF-0000-4000-8000-0000000000A1"),
                                        PixelRect{0, 0, 1920, 1080}, missing}}};
    return p;
}

// Reparses the pretty bytes so that tests can query single fields.
QJsonObject parsed(const ProjectReport& report) {
    return QJsonDocument::fromJson(report.encode().value()).object();
}

// The prefix is the indent followed by a quote. Deeper members have a space at that position and
// are skipped, so with indent 4 only top-level keys match.
QStringList keysInTextOrder(const QString& text, int indent) {
    // Members of the object at the given indentation, in the order they are written.
    QStringList keys;
    const QString prefix = QString(indent, QLatin1Char(' ')) + QLatin1Char('"');
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix)) {
            // Keeps the text up to the key's closing quote.
            keys << line.mid(prefix.size()).section(QLatin1Char('"'), 0, 0);
        }
    }
    return keys;
}

}  // namespace

// The issue keeps its own message text, which names the canvas by full id rather than by a
// presentation title.
TEST(ProjectReport, WritesTheExactDocument) {
    const ProjectReport report = ProjectReport::make(
        smallProject(),
        {ValidationIssue::canvasMissingOutput(uuid("11111111-2222-4333-8444-555555555555"))},
        kGenerated);
    // Keys are sorted inside every object, and missing ids show fallback names. rotation is
    // written as the number 90, and enum values as snake_case strings. The raw string starts with
    // a newline, which mid(1) drops.
    const QString expected = QString::fromUtf8(R"json(
{
    "canvases": [
        {
            "id": "11111111-2222-4333-8444-555555555555",
            "name": "LED Wall",
            "origin": {
                "x": 10,
                "y": -20
            },
            "physical_dims": {
                "height": 3,
                "unit": "meters",
                "width": 12.5
            },
            "pixel_height": 1080,
            "pixel_width": 3840,
            "rotation": 90,
            "route_count": 0,
            "split_segment_count": 1
        }
    ],
    "counts": {
        "canvases": 1,
        "embedded_image_bytes": 5,
        "embedded_image_sources": 1,
        "mappings": 2,
        "outputs": 1,
        "routes": 1,
        "sources": 1,
        "splits": 1
    },
    "generated_at": "2024-12-24T00:26:40.456Z",
    "mappings": [
        {
            "allow_overflow": false,
            "canvas_id": "11111111-2222-4333-8444-555555555555",
            "canvas_name": "LED Wall",
            "id": "CCCCCCCC-0000-4000-8000-000000000001",
            "rect": {
                "h": 1080,
                "w": 1920,
                "x": 0,
                "y": 0
            },
            "source_id": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE",
            "source_name": "Logo"
        },
        {
            "allow_overflow": true,
            "canvas_id": "11111111-2222-4333-8444-555555555555",
            "canvas_name": "LED Wall",
            "id": "CCCCCCCC-0000-4000-8000-000000000002",
            "rect": {
                "h": 1080,
                "w": 1920,
                "x": 1920,
                "y": 0
            },
            "source_id": "99999999-9999-4999-8999-999999999999",
            "source_name": "Unknown Source"
        }
    ],
    "outputs": [
        {
            "device": "DeckLink Duo 2",
            "frame_rate": 29.97,
            "id": "DDDDDDDD-0000-4000-8000-000000000001",
            "name": "Tavorin Main",
            "port": "SDI A",
            "route_count": 1,
            "split_segment_count": 0,
            "type": "sdi_output"
        }
    ],
    "project_created_at": "2024-12-24T00:26:40.000Z",
    "project_id": "0D3C9A4E-5B8F-4E0A-9C1D-2F6B7A8E9D01",
    "project_name": "Main Stage",
    "project_updated_at": "2024-12-24T00:26:40.123Z",
    "routes": [
        {
            "canvas_id": "99999999-9999-4999-8999-999999999999",
            "canvas_name": "Unknown Canvas",
            "id": "EEEEEEEE-0000-4000-8000-000000000001",
            "output_id": "DDDDDDDD-0000-4000-8000-000000000001",
            "output_name": "Tavorin Main"
        }
    ],
    "schema_version": 1,
    "sources": [
        {
            "id": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE",
            "mapping_count": 1,
            "name": "Logo",
            "pixel_height": 360,
            "pixel_width": 640,
            "placeholder_image_bytes": 5,
            "placeholder_style": "image",
            "type": "placeholder"
        }
    ],
    "splits": [
        {
            "allow_overlap": true,
            "canvas_id": "11111111-2222-4333-8444-555555555555",
            "canvas_name": "LED Wall",
            "id": "FFFFFFFF-0000-4000-8000-000000000001",
            "segments": [
                {
                    "id": "FFFFFFFF-0000-4000-8000-0000000000A1",
                    "output_id": "99999999-9999-4999-8999-999999999999",
                    "output_name": "Unknown Output",
                    "rect": {
                        "h": 1080,
                        "w": 1920,
                        "x": 0,
                        "y": 0
                    },
                    "rect_millimeters": {
                        "h": 3000,
                        "w": 6250,
                        "x": 0,
                        "y": 0
                    }
                }
            ]
        }
    ],
    "validation_issues": [
        "Canvas 11111111-2222-4333-8444-555555555555 has no outputs or split segments assigned."
    ]
}
)json")
                                 .mid(1);
    // Compared as std::string so gtest can print both texts in full on a mismatch.
    EXPECT_EQ(report.prettyJSONString().toStdString(), expected.toStdString());
}

// Empty lists are still written as keys, and counts as zeros, rather than being left out.
TEST(ProjectReport, AnEmptyProjectHasZeroCountsAndEmptyLists) {
    const ProjectReport report = ProjectReport::make(emptyProject(), {}, kGenerated);
    EXPECT_EQ(report.counts, ProjectReport::Counts{});
    EXPECT_TRUE(report.canvases.isEmpty());
    EXPECT_TRUE(report.validationIssues.isEmpty());
    EXPECT_EQ(report.prettyJSONString().toStdString(), R"json({
    "canvases": [
    ],
    "counts": {
        "canvases": 0,
        "embedded_image_bytes": 0,
        "embedded_image_sources": 0,
        "mappings": 0,
        "outputs": 0,
        "routes": 0,
        "sources": 0,
        "splits": 0
    },
    "generated_at": "2024-12-24T00:26:40.456Z",
    "mappings": [
    ],
    "outputs": [
    ],
    "project_created_at": "2024-12-24T00:26:40.000Z",
    "project_id": "0D3C9A4E-5B8F-4E0A-9C1D-2F6B7A8E9D01",
    "project_name": "Empty",
    "project_updated_at": "2024-12-24T00:26:40.123Z",
    "routes": [
    ],
    "schema_version": 1,
    "sources": [
    ],
    "splits": [
    ],
    "validation_issues": [
    ]
}
)json");
}

TEST(ProjectReport, TopLevelKeysAreSortedBeginningWithCanvasesAndCounts) {
    const QString text = ProjectReport::make(smallProject(), {}, kGenerated).prettyJSONString();
    // Indent 4 picks out only the top-level members.
    const QStringList keys = keysInTextOrder(text, 4);
    const QStringList expected = {
        "canvases",           "counts",     "generated_at", "mappings",           "outputs",
        "project_created_at", "project_id", "project_name", "project_updated_at", "routes",
        "schema_version",     "sources",    "splits",       "validation_issues"};
    EXPECT_EQ(keys, expected);
}

TEST(ProjectReport, CountsUsageAndResolvesNamesWithFallbacks) {
    const ProjectReport report = ProjectReport::make(smallProject(), {}, kGenerated);
    // The 2 is the mapping count and the final 5 the embedded image bytes; every other kind of
    // record has exactly one.
    EXPECT_EQ(report.counts, (ProjectReport::Counts{1, 1, 2, 1, 1, 1, 1, 5}));
    ASSERT_EQ(report.canvases.size(), 1);
    EXPECT_EQ(report.canvases[0].routeCount, 0);  // the only route names a missing canvas
    EXPECT_EQ(report.canvases[0].splitSegmentCount, 1);
    EXPECT_EQ(report.sources[0].mappingCount, 1);
    EXPECT_EQ(report.sources[0].placeholderImageBytes, 5);
    EXPECT_EQ(report.outputs[0].routeCount, 1);
    EXPECT_EQ(report.outputs[0].splitSegmentCount, 0);
    EXPECT_EQ(report.mappings[0].sourceName, QStringLiteral("Logo"));  // name, not displayName
    EXPECT_EQ(report.mappings[1].sourceName, QStringLiteral("Unknown Source"));
    EXPECT_EQ(report.mappings[1].sourceId, uuid("99999999-9999-4999-8999-999999999999"));
    EXPECT_EQ(report.mappings[1].canvasName, QStringLiteral("LED Wall"));
    EXPECT_EQ(report.routes[0].canvasName, QStringLiteral("Unknown Canvas"));
    EXPECT_EQ(report.routes[0].outputName, QStringLiteral("Tavorin Main"));
    EXPECT_EQ(report.splits[0].segments[0].outputName, QStringLiteral("Unknown Output"));
}

TEST(ProjectReport, EmptyAndAbsentImageBuffers) {
    Project p = emptyProject();
    Source withEmpty;
    withEmpty.id = QUuid::createUuid();
    withEmpty.name = QStringLiteral("Empty image");
    // An empty but present buffer is reported as 0 bytes and written out, yet it does not count as
    // an embedded image. The reset buffer leaves the key out entirely.
    withEmpty.placeholderImageData = QByteArray();
    Source without = withEmpty;
    without.id = QUuid::createUuid();
    without.placeholderImageData.reset();
    p.sources << withEmpty << without;

    const ProjectReport report = ProjectReport::make(p, {}, kGenerated);
    EXPECT_EQ(report.counts.embeddedImageSources, 0);
    EXPECT_EQ(report.counts.embeddedImageBytes, 0);
    EXPECT_EQ(report.sources[0].placeholderImageBytes, 0);
    EXPECT_EQ(report.sources[1].placeholderImageBytes, std::nullopt);

    const QJsonArray sources = parsed(report)[QStringLiteral("sources")].toArray();
    EXPECT_TRUE(sources[0].toObject().contains(QStringLiteral("placeholder_image_bytes")));
    EXPECT_EQ(sources[0].toObject()[QStringLiteral("placeholder_image_bytes")].toInteger(-1), 0);
    EXPECT_FALSE(sources[1].toObject().contains(QStringLiteral("placeholder_image_bytes")));
    // Absent fields are omitted, never written as null.
    EXPECT_FALSE(report.prettyJSONString().contains(QStringLiteral("null")));
}

TEST(ProjectReport, OutputUsedByTwoRoutesAndThreeSegmentsOfTwoSplits) {
    Project p = emptyProject();
    Output output;
    output.id = QUuid::createUuid();
    output.name = QStringLiteral("Out");
    p.outputs << output;
    Canvas a{QUuid::createUuid(), QStringLiteral("A"), 100, 100, {}, Rotation::r0, {}, {}, {}};
    Canvas b = a;
    b.id = QUuid::createUuid();
    p.canvases << a << b;
    p.routes << CanvasOutputRoute{QUuid::createUuid(), a.id, output.id}
             << CanvasOutputRoute{QUuid::createUuid(), b.id, output.id};
    const auto segment = [&](const QUuid& outputId) {
        return SplitSegment{QUuid::createUuid(), PixelRect{0, 0, 50, 50}, outputId};
    };
    // Canvas A's split has two segments on the output and one on an unknown id. Canvas B's split
    // adds one more on the output.
    p.splits << WallSplit{QUuid::createUuid(),
                          a.id,
                          false,
                          {segment(output.id), segment(output.id), segment(QUuid::createUuid())}}
             << WallSplit{QUuid::createUuid(), b.id, false, {segment(output.id)}};

    const ProjectReport report = ProjectReport::make(p, {}, kGenerated);
    // Both routes count for the output, as do the three matching segments across the two splits.
    // The segment with the unknown output counts only for canvas A, giving A 3.
    EXPECT_EQ(report.outputs[0].routeCount, 2);
    EXPECT_EQ(report.outputs[0].splitSegmentCount, 3);
    EXPECT_EQ(report.canvases[0].routeCount, 1);
    EXPECT_EQ(report.canvases[0].splitSegmentCount, 3);
    EXPECT_EQ(report.canvases[1].splitSegmentCount, 1);
}

TEST(ProjectReport, TwoSplitsOnOneCanvasCountTheFirst) {
    Project p = emptyProject();
    p.canvases << Canvas{
        QUuid::createUuid(), QStringLiteral("A"), 100, 100, {}, Rotation::r0, {}, {}, {}};
    const SplitSegment segment{QUuid::createUuid(), PixelRect{0, 0, 1, 1}, QUuid::createUuid()};
    p.splits << WallSplit{QUuid::createUuid(), p.canvases[0].id, false, {segment, segment}}
             << WallSplit{QUuid::createUuid(), p.canvases[0].id, false, {segment}};
    const ProjectReport report = ProjectReport::make(p, {}, kGenerated);
    // Only the first split found for the canvas supplies its segment count, giving 2 rather than
    // 3. Both splits still get rows.
    EXPECT_EQ(report.canvases[0].splitSegmentCount, 2);
    EXPECT_EQ(report.splits.size(), 2);
}

TEST(ProjectReport, TheSampleProjectWithItsOneIssue) {
    const Project sample = exampleProject();
    const QList<ValidationIssue> issues = ProjectValidator::validate(sample);
    // The sample project validates with exactly one issue, an output resolution mismatch.
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].kind, ValidationIssue::Kind::outputResolutionMismatch);
    // Called without a time, make stamps the current one, so only the other fields are compared.
    const ProjectReport report = ProjectReport::make(sample, issues);
    // Six kinds of record with one each, and no embedded image.
    EXPECT_EQ(report.counts, (ProjectReport::Counts{1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(report.canvases[0].routeCount, 1);
    EXPECT_EQ(report.canvases[0].splitSegmentCount, 1);
    EXPECT_EQ(report.validationIssues, QStringList{issues[0].message()});
    EXPECT_EQ(report.projectName, sample.name);
    EXPECT_EQ(report.projectCreatedAt, sample.createdAt);
}

TEST(ProjectReport, GeneratedAtIsNow) {
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const ProjectReport report = ProjectReport::make(emptyProject(), {});
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // Bracketing make between two clock reads shows the default generated time is taken during the
    // call.
    EXPECT_LE(before, report.generatedAt);
    EXPECT_LE(report.generatedAt, after);
}

TEST(ProjectReport, SegmentsOfAWallWithPhysicalSizeGiveTheirMillimetres) {
    WallSpec spec;
    spec.panelMillimetres = WallSpec::PanelMillimetres{1100, 620};
    spec.gap = WallSpec::GapMillimetres{17, 20};
    Project project = emptyProject();
    // WallBuilder appends a canvas with a four-segment split for this spec of 1100x620 mm panels
    // with 17 mm and 20 mm gaps.
    WallBuilder::build(spec, {32768, qint64(1) << 28}).value().appendTo(project);
    const QJsonArray segments =
        parsed(ProjectReport::make(project, {}, kGenerated))["splits"][0]["segments"].toArray();
    ASSERT_EQ(segments.size(), 4);
    const QJsonObject last = segments[3].toObject();
    // The fourth segment sits at 1950,1115 and is 1920x1080 px.
    EXPECT_EQ(last["rect"].toObject(),
              (QJsonObject{{"x", 1950}, {"y", 1115}, {"w", 1920}, {"h", 1080}}));
    // 3870 px over 2217 mm and 2195 px over 1260 mm, to the 0.01 mm the report gives.
    EXPECT_EQ(last["rect_millimeters"].toObject(),
              (QJsonObject{{"x", 1117.09}, {"y", 640.05}, {"w", 1099.91}, {"h", 619.95}}));

    // Without physical dimensions there is nothing to scale by, so rect_millimeters is left out.
    project.canvases[0].physicalDims.reset();
    const QJsonObject plain =
        parsed(ProjectReport::make(project, {}, kGenerated))["splits"][0]["segments"][0].toObject();
    EXPECT_FALSE(plain.contains("rect_millimeters"));
}

TEST(ProjectReport, AReportThatCannotBeWrittenIsEmptyBracesAndAnError) {
    Project p = smallProject();
    // JSON has no infinity, so this value cannot be written.
    p.outputs[0].frameRate = std::numeric_limits<double>::infinity();
    const ProjectReport report = ProjectReport::make(p, {}, kGenerated);
    // prettyJSONString reduces the failure to {}. encode returns the error instead, prefixed with
    // the JSON path of the bad value.
    EXPECT_EQ(report.prettyJSONString(), QStringLiteral("{}"));
    const Result<QByteArray> bytes = report.encode();
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(bytes.error().description.startsWith(QStringLiteral("outputs[0].frame_rate: ")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.json"));
    // writeFile reports the same error and creates no file.
    const std::optional<Error> error = ProjectReportDocument{report}.writeFile(path);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->description, bytes.error().description);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ProjectReport, CompactWritingHasTheSameContent) {
    const ProjectReport report = ProjectReport::make(smallProject(), {}, kGenerated);
    // Passing false selects compact output.
    const QByteArray compact = report.encode(false).value();
    EXPECT_FALSE(compact.contains('\n'));
    // Once parsed, both forms are the same document.
    EXPECT_EQ(QJsonDocument::fromJson(compact), QJsonDocument::fromJson(report.encode().value()));
}

TEST(ProjectReport, CanBeReadBack) {
    const ProjectReport report = ProjectReport::make(
        smallProject(), {ValidationIssue::canvasMissingOutput(QUuid())}, kGenerated);
    const Result<ProjectReport> back = ProjectReport::decode(report.encode().value());
    ASSERT_TRUE(back.ok()) << back.error().description.toStdString();
    // Every field, times included, survives encode followed by decode.
    EXPECT_EQ(back.value(), report);
}

TEST(ProjectReportDocument, WritesAndReadsPlainJson) {
    // Plain JSON is the only content type, for reading and writing alike.
    EXPECT_EQ(ProjectReportDocument::readableContentTypes(), QStringList{"public.json"});
    EXPECT_EQ(ProjectReportDocument::writableContentTypes(), QStringList{"public.json"});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Main_Stage_report.json"));
    const ProjectReportDocument document{ProjectReport::make(smallProject(), {}, kGenerated)};
    // nullopt means the write succeeded.
    ASSERT_EQ(document.writeFile(path), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds exactly the pretty text.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), document.report.prettyJSONString());
    const Result<ProjectReportDocument> back = ProjectReportDocument::readFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), document);

    // Having no contents at all gives the generic corrupt-file description.
    const auto none = ProjectReportDocument::fromRegularContents(std::nullopt);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().description, DocumentFile::corruptFileDescription());
    // Valid JSON without report fields fails with an error naming the missing key generated_at.
    const auto notReport = ProjectReportDocument::fromRegularContents(QByteArray("{}"));
    ASSERT_FALSE(notReport.ok());
    EXPECT_EQ(notReport.error().description, QStringLiteral("missing key \"generated_at\""));
}
