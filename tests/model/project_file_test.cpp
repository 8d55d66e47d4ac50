/*
 * Tests ProjectFile's encoding of a Project to JSON bytes and its decoding back, along with
 * json::keyFromSnakeCase, bytesFromBase64 and base64String. Writing tests compare exact text or
 * search it for keys. Reading tests take encoded fixture bytes, change one member with withMember
 * or withRenamedMember, decode, and check either the Project or the error description. Decode
 * errors name the key path of the failing value. A too-new schema version also fills
 * invalidSchemaVersion, which the other failures tested here leave empty.
 */
#include "model/project_file.h"
#include "support/json_edit.h"
#include "model/json_coding.h"
#include "support/project_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

// When encoding fails, records a test failure with the encoder's description, then returns empty
// bytes so the calling test can carry on and fail on its own checks.
QByteArray encoded(const Project& project) {
    const Result<QByteArray> bytes = ProjectFile::encode(project);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : qPrintable(bytes.error().description));
    return bytes.ok() ? bytes.value() : QByteArray();
}

// Same pattern for decoding: a failed decode is recorded and a default Project returned.
Project decoded(const QByteArray& bytes) {
    const Result<Project, ProjectFileError> project = ProjectFile::decode(bytes);
    EXPECT_TRUE(project.ok()) << (project.ok() ? "" : qPrintable(project.error().description));
    return project.ok() ? project.value() : Project{};
}

// Expects the decode to fail and returns its description. If the decode unexpectedly succeeds, it
// returns an empty string, which then mismatches any expected message.
QString readError(const QByteArray& bytes) {
    const Result<Project, ProjectFileError> project = ProjectFile::decode(bytes);
    EXPECT_FALSE(project.ok());
    return project.ok() ? QString() : project.error().description;
}

// Every record, with every optional field set.
Project fullProject() {
    Project p = smallProject();
    // Non-ASCII notes, a second canvas with feet and a non-default rotation, and filled provider,
    // device and port fields make the optional keys appear in the output.
    p.canvases[0].notes = QStringLiteral("Upstage, 4 mm pitch — café");
    p.canvases.append(Canvas{uuid("11111111-2222-4333-8444-000000000002"), QStringLiteral("Side"),
                             1920, 1080, PixelPoint{3840, 0}, Rotation::r270,
                             CanvasScreenMode::grouped, QString(),
                             PhysicalDimensions{10, 5.625, MeasurementUnit::feet}});
    p.sources[0].provider->host = QStringLiteral("studio-mac.local");
    p.sources[0].externalId = QStringLiteral("camera:/dev/video0");
    // An empty but present display name, which reading must keep apart from an absent one.
    p.sources[0].displayName = QString();
    p.sources[1].placeholderImageData = QByteArray();  // present but empty
    p.mappings[0].allowOverflow = true;
    Output& o = p.outputs[0];
    o.displayName = QStringLiteral("Main");
    o.isEnabled = false;
    o.isLive = true;
    o.device = QStringLiteral("DeckLink Duo 2");
    o.port = QStringLiteral("SDI A");
    o.externalId = QStringLiteral("ndi://main");
    o.isPlaceholder = true;
    // A real with many significant digits, so the round trip checks that writing loses no
    // precision.
    o.frameRate = 59.94005994005994;
    o.rotation = Rotation::r270;
    o.mirrorHorizontal = true;
    o.mirrorVertical = true;
    p.splits[0].allowOverlap = true;
    p.splits[0].blend = EdgeBlend{120, 1.8};
    return p;
}

}  // namespace

// The file format, byte for byte: keys sorted at every level, optionals left out, no null,
// upper-case UUIDs, dates with three fractional digits and "Z", Base64 with padding,
// rotation as a number, enumeration raw values.
TEST(ProjectFile, WritesTheExactDocument) {
    // The expected text is the indented layout with four-space steps, ending in a newline. An
    // unsorted key, or an extra or missing optional anywhere, shows up as a text mismatch.
    const QByteArray expected = R"json(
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
            "screen_mode": "edgeBlend"
        }
    ],
    "created_at": "2024-12-24T00:26:40.000Z",
    "id": "0D3C9A4E-5B8F-4E0A-9C1D-2F6B7A8E9D01",
    "mappings": [
        {
            "allow_overflow": false,
            "canvas_id": "11111111-2222-4333-8444-555555555555",
            "id": "CCCCCCCC-0000-4000-8000-000000000001",
            "rect": {
                "h": 1080,
                "w": 1920,
                "x": 0,
                "y": 0
            },
            "source_id": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"
        }
    ],
    "name": "Main Stage",
    "outputs": [
        {
            "frame_rate": 29.97,
            "group": "Stage",
            "id": "DDDDDDDD-0000-4000-8000-000000000001",
            "is_enabled": true,
            "is_live": false,
            "is_placeholder": false,
            "name": "Tavorin Main",
            "resolution": {
                "h": 1080,
                "w": 3840
            },
            "type": "ndi_output"
        }
    ],
    "routes": [
        {
            "canvas_id": "11111111-2222-4333-8444-555555555555",
            "id": "EEEEEEEE-0000-4000-8000-000000000001",
            "output_id": "DDDDDDDD-0000-4000-8000-000000000001"
        }
    ],
    "schema_version": 1,
    "sources": [
        {
            "id": "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE",
            "is_placeholder": false,
            "name": "Camera 1",
            "pixel_height": 1080,
            "pixel_width": 1920,
            "provider": {
                "app_name": "V4L2"
            },
            "type": "camera"
        },
        {
            "display_name": "Logo \"still\"",
            "id": "AAAAAAAA-BBBB-4CCC-8DDD-000000000002",
            "is_placeholder": true,
            "name": "Logo",
            "pixel_height": 360,
            "pixel_width": 640,
            "placeholder_image_data": "UE5HAAE=",
            "placeholder_style": "image",
            "type": "placeholder"
        }
    ],
    "splits": [
        {
            "allow_overlap": false,
            "canvas_id": "11111111-2222-4333-8444-555555555555",
            "id": "FFFFFFFF-0000-4000-8000-000000000001",
            "segments": [
                {
                    "id": "FFFFFFFF-0000-4000-8000-0000000000A1",
                    "output_id": "DDDDDDDD-0000-4000-8000-000000000001",
                    "rect": {
                        "h": 1080,
                        "w": 1920,
                        "x": 0,
                        "y": 0
                    }
                }
            ]
        }
    ],
    "updated_at": "2024-12-24T00:26:40.123Z"
}
)json";
    EXPECT_EQ(QString::fromUtf8(encoded(smallProject())),
              QString::fromUtf8(expected.sliced(1)));  // sliced: the raw string's first newline
}

TEST(ProjectFile, WritesNoNullAndLeavesOutAbsentOptionals) {
    Project p = smallProject();
    // Each reset must remove the key entirely. The null check runs over the whole text, so it
    // would also catch a null written as a value.
    p.canvases[0].physicalDims.reset();
    p.outputs[0].group.reset();
    p.outputs[0].resolution.reset();
    p.outputs[0].frameRate.reset();
    p.sources[1].placeholderImageData.reset();
    p.sources[1].placeholderStyle.reset();
    p.sources[1].displayName.reset();
    const QString text = QString::fromUtf8(encoded(p));
    EXPECT_FALSE(text.contains(QStringLiteral("null")));
    // The list also holds keys of optionals smallProject never sets, such as notes, host and the
    // output mirrors; none may appear.
    for (const char* key :
         {"physical_dims", "group", "resolution", "frame_rate", "placeholder_image_data",
          "placeholder_style", "display_name", "notes", "host", "external_id", "device", "port",
          "mirror_horizontal", "mirror_vertical", "blend"}) {
        EXPECT_FALSE(text.contains(QStringLiteral("\"%1\"").arg(QLatin1StringView(key)))) << key;
    }
    // Keys written always, even at their default.
    for (const char* key : {"screen_mode", "is_enabled", "is_live", "is_placeholder",
                            "allow_overflow", "allow_overlap"}) {
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QLatin1StringView(key)))) << key;
    }
}

// An output's turn and mirrors, and a split's blend, came to the format later: they are left
// out at their neutral values, so files without them read and write exactly as before.
TEST(ProjectFile, WritesOutputTransformsAndBlendsOnlyWhenSet) {
    Project p = smallProject();
    p.outputs[0].rotation = Rotation::r90;
    p.outputs[0].mirrorVertical = true;
    // A default EdgeBlend is still a set blend, so it is written, here with a gamma of 2.2.
    p.splits[0].blend = EdgeBlend{};
    const QString text = QString::fromUtf8(encoded(p));
    // The output's text is cut out between the "outputs" and "routes" keys, which sorted order
    // places next to each other. The fixture canvas also has "rotation": 90, so searching the
    // whole text would pass even if the output's rotation were left out.
    const qsizetype outputs = text.indexOf(QStringLiteral("\"outputs\""));
    const qsizetype routes = text.indexOf(QStringLiteral("\"routes\""));
    const QString outputText = text.mid(outputs, routes - outputs);
    EXPECT_TRUE(outputText.contains(QStringLiteral("\"rotation\": 90"))) << qPrintable(outputText);
    EXPECT_TRUE(outputText.contains(QStringLiteral("\"mirror_vertical\": true")));
    EXPECT_FALSE(outputText.contains(QStringLiteral("mirror_horizontal")));
    // "blend": {\n shows the object was written with members rather than as {}.
    EXPECT_TRUE(text.contains(QStringLiteral("\"blend\": {\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"gamma\": 2.2")));
    EXPECT_EQ(decoded(encoded(p)), p);

    // Bytes without these keys read as no rotation, no mirrors and no blend.
    const Project plain = decoded(encoded(smallProject()));
    EXPECT_EQ(plain.outputs[0].rotation, Rotation::r0);
    EXPECT_FALSE(plain.outputs[0].mirrorHorizontal || plain.outputs[0].mirrorVertical);
    EXPECT_FALSE(plain.splits[0].blend.has_value());
}

TEST(ProjectFile, WritesCanvasKeysInAscendingOrder) {
    Project p = smallProject();
    // Notes are set so a "notes" key exists between "name" and "origin".
    p.canvases[0].notes = QStringLiteral("n");
    const QString text = QString::fromUtf8(encoded(p));
    const QStringList keys = {"\"id\"",          "\"name\"",          "\"notes\"",
                              "\"origin\"",      "\"physical_dims\"", "\"pixel_height\"",
                              "\"pixel_width\"", "\"rotation\"",      "\"screen_mode\""};
    // Each key is searched from where the previous one was found, so each index must grow; a key
    // that is missing or out of order gives -1 or an earlier position, and the check fails.
    // Starting from "canvases" makes the first "id" hit the canvas's own id.
    qsizetype last = text.indexOf(QStringLiteral("\"canvases\""));
    for (const QString& key : keys) {
        const qsizetype at = text.indexOf(key, last);
        EXPECT_GT(at, last) << qPrintable(key);
        last = at;
    }
}

TEST(ProjectFile, RoundTripsEveryField) {
    const Project p = fullProject();
    const QByteArray bytes = encoded(p);
    EXPECT_EQ(decoded(bytes), p);
    // Re-encoding the decoded project gives the same bytes, so a read followed by a write leaves a
    // file unchanged.
    EXPECT_EQ(encoded(decoded(bytes)), bytes);
    EXPECT_EQ(decoded(encoded(smallProject())), smallProject());
}

TEST(ProjectFile, RoundTripsAnEmptyProject) {
    // A project with no records, epoch dates and schema version 0 still round-trips.
    Project p;
    p.id = uuid("00000000-0000-0000-0000-000000000000");
    p.createdAt = utcMs(0);
    p.updatedAt = utcMs(0);
    p.schemaVersion = 0;
    EXPECT_EQ(decoded(encoded(p)), p);
}

TEST(ProjectFile, KeepsAbsentAndEmptyOptionalsApart) {
    const Project p = fullProject();
    const Project back = decoded(encoded(p));
    // fullProject set an empty display name and empty image data, and both come back present and
    // empty rather than absent.
    ASSERT_TRUE(back.sources[0].displayName.has_value());
    EXPECT_TRUE(back.sources[0].displayName->isEmpty());
    ASSERT_TRUE(back.sources[1].placeholderImageData.has_value());
    EXPECT_TRUE(back.sources[1].placeholderImageData->isEmpty());
    EXPECT_FALSE(back.outputs[0].resolution == std::nullopt);
    EXPECT_FALSE(decoded(encoded(smallProject())).sources[0].displayName.has_value());
}

TEST(ProjectFile, KeepsSixtyFourBitIntegersExact) {
    Project p = smallProject();
    p.canvases[0].pixelWidth = 9007199254740993;  // 2^53 + 1: not a double
    // The origin takes both qint64 extremes; the maximum, 2^63 − 1, has no exact double, and both
    // must appear digit for digit.
    p.canvases[0].origin = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    const QByteArray bytes = encoded(p);
    EXPECT_TRUE(bytes.contains("\"pixel_width\": 9007199254740993"));
    EXPECT_TRUE(bytes.contains("\"x\": 9223372036854775807"));
    EXPECT_TRUE(bytes.contains("\"y\": -9223372036854775808"));
    const Project back = decoded(bytes);
    EXPECT_EQ(back.canvases[0].pixelWidth, 9007199254740993);
    EXPECT_EQ(back, p);
}

TEST(ProjectFile, ReadsIntegralRealsAndRealsWrittenAsIntegers) {
    const QByteArray base = encoded(smallProject());
    // A JSON integer is accepted for a real field, and an integral real for an integer field or
    // the rotation, read as 1920 and Rotation::r180.
    Project p = decoded(withMember(base, "outputs.0.frame_rate", QJsonValue(qint64(30))));
    EXPECT_EQ(p.outputs[0].frameRate, 30.0);
    p = decoded(withMember(base, "canvases.0.pixel_width", QJsonValue(1920.0)));
    EXPECT_EQ(p.canvases[0].pixelWidth, 1920);
    p = decoded(withMember(base, "canvases.0.rotation", QJsonValue(180.0)));
    EXPECT_EQ(p.canvases[0].rotation, Rotation::r180);
}

TEST(ProjectFile, RefusesToWriteNonFiniteReals) {
    Project p = smallProject();
    p.outputs[0].frameRate = std::numeric_limits<double>::infinity();
    Result<QByteArray> bytes = ProjectFile::encode(p);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().description,
              QStringLiteral("outputs[0].frame_rate: the value inf is not a finite number and "
                             "cannot be written"));

    p = smallProject();
    // NaN inside the optional physical_dims gives a nested, dotted path in the message.
    p.canvases[0].physicalDims->height = std::nan("");
    bytes = ProjectFile::encode(p);
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(
        bytes.error().description.startsWith(QStringLiteral("canvases[0].physical_dims.height: ")));
}

TEST(ProjectFile, RefusesToWriteUnsetDates) {
    Project p = smallProject();
    // A default-constructed QDateTime is invalid, and encoding refuses it instead of writing any
    // text for it.
    p.updatedAt = QDateTime();
    const Result<QByteArray> bytes = ProjectFile::encode(p);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().description, QStringLiteral("updated_at: the date is not set"));
}

// ---- reading: schema version -----------------------------------------------------------

TEST(ProjectFile, RefusesANewerSchemaVersionWithTheVersionFound) {
    // Only schema_version changes, so the rest still decodes; version 2 is one above what this
    // reader accepts.
    const QByteArray bytes =
        withMember(encoded(smallProject()), "schema_version", QJsonValue(qint64(2)));
    const Result<Project, ProjectFileError> project = ProjectFile::decode(bytes);
    ASSERT_FALSE(project.ok());
    EXPECT_EQ(project.error().invalidSchemaVersion, 2);
    EXPECT_EQ(project.error().description,
              QStringLiteral("unsupported schema version 2 (this version of Tavorin reads schema "
                             "version 1 or lower)"));
    // The whole error value also matches what schemaVersionTooNew(2) builds.
    EXPECT_EQ(project.error(), ProjectFileError::schemaVersionTooNew(2));
}

TEST(ProjectFile, AcceptsOlderSchemaVersionsUnchanged) {
    // Versions 1, 0 and even -3 are read and kept as found, neither raised nor refused.
    for (qint64 version : {qint64(1), qint64(0), qint64(-3)}) {
        const QByteArray bytes =
            withMember(encoded(smallProject()), "schema_version", QJsonValue(version));
        EXPECT_EQ(decoded(bytes).schemaVersion, version);
    }
}

TEST(ProjectFile, OtherReadFailuresCarryNoSchemaVersion) {
    // An empty object fails on its first required key, id, and carries no version.
    const Result<Project, ProjectFileError> project = ProjectFile::decode("{}");
    ASSERT_FALSE(project.ok());
    EXPECT_EQ(project.error().invalidSchemaVersion, std::nullopt);
}

// ---- reading: defaults and key matching ------------------------------------------------

TEST(ProjectFile, ReadsTheDefaultsOfMissingKeys) {
    // withMember with std::nullopt removes the member at the dotted path, and the seven keys are
    // removed one after another from the same bytes.
    QByteArray bytes = encoded(smallProject());
    for (const char* path :
         {"canvases.0.screen_mode", "sources.0.is_placeholder", "sources.1.is_placeholder",
          "mappings.0.allow_overflow", "outputs.0.is_enabled", "outputs.0.is_live",
          "outputs.0.is_placeholder"}) {
        bytes = withMember(bytes, QString::fromLatin1(path), std::nullopt);
    }
    // With is_placeholder gone, a source takes that flag from its type. The other booleans fall
    // back to fixed defaults, with is_enabled falling back to true.
    const Project p = decoded(bytes);
    EXPECT_EQ(p.canvases[0].screenMode, CanvasScreenMode::single);
    EXPECT_FALSE(p.sources[0].isPlaceholder);  // type camera
    EXPECT_TRUE(p.sources[1].isPlaceholder);   // type placeholder
    EXPECT_FALSE(p.mappings[0].allowOverflow);
    EXPECT_TRUE(p.outputs[0].isEnabled);
    EXPECT_FALSE(p.outputs[0].isLive);
    EXPECT_FALSE(p.outputs[0].isPlaceholder);
}

TEST(ProjectFile, ReadsNullLikeAMissingKey) {
    QByteArray bytes = encoded(fullProject());
    // A null for an optional field reads as absent, and a null for a defaulted boolean gives its
    // default. A null for a required key such as name fails as a missing key.
    bytes = withMember(bytes, "canvases.0.notes", QJsonValue::Null);
    bytes = withMember(bytes, "outputs.0.is_enabled", QJsonValue::Null);
    bytes = withMember(bytes, "sources.0.provider.host", QJsonValue::Null);
    const Project p = decoded(bytes);
    EXPECT_EQ(p.canvases[0].notes, std::nullopt);
    EXPECT_TRUE(p.outputs[0].isEnabled);
    EXPECT_EQ(p.sources[0].provider->host, std::nullopt);
    EXPECT_EQ(readError(withMember(bytes, "name", QJsonValue::Null)),
              QStringLiteral("missing key \"name\""));
}

TEST(ProjectFile, MatchesCamelCaseAndOddlyCasedKeysAndIgnoresUnknownOnes) {
    const QByteArray base = encoded(fullProject());
    // Each renamed key still reads as its field. pixelWidth and externalId are camel-case forms,
    // IS_LIVE and Canvas_ID differ only in letter case, and created__at has a doubled underscore,
    // which keyFromSnakeCase treats as one, as with "a__b".
    QByteArray bytes = withRenamedMember(base, "canvases.0.pixel_width", "pixelWidth");
    bytes = withRenamedMember(bytes, "sources.0.external_id", "externalId");
    bytes = withRenamedMember(bytes, "outputs.0.is_live", "IS_LIVE");
    bytes = withRenamedMember(bytes, "mappings.0.canvas_id", "Canvas_ID");
    bytes = withRenamedMember(bytes, "created_at", "created__at");
    // Unknown members, a string in a source and an object at the top level, are skipped without
    // error.
    bytes = withMember(bytes, "sources.0.color", QJsonValue(QStringLiteral("red")));
    bytes = withMember(bytes, "future_feature", QJsonObject{{"a", 1}});
    EXPECT_EQ(decoded(bytes), fullProject());

    // A field name written as such but with different letter case does not match.
    bytes = withRenamedMember(base, "canvases.0.pixel_width", "PixelWidth");
    // keyFromSnakeCase leaves a key without underscores unchanged, as with "ID", so PixelWidth
    // keeps its capital. It also keeps a leading underscore, as with "_a_b_", so _pixel_width
    // keeps it. Neither then equals pixelWidth.
    EXPECT_EQ(readError(bytes), QStringLiteral("canvases[0]: missing key \"pixel_width\""));
    bytes = withRenamedMember(base, "canvases.0.pixel_width", "_pixel_width");
    EXPECT_EQ(readError(bytes), QStringLiteral("canvases[0]: missing key \"pixel_width\""));
}

TEST(ProjectFile, SnakeCaseKeyConversion) {
    // Each underscore and the letter after it become one upper-case letter, and the rest is
    // lower-cased, so "PIXEL_WIDTH" becomes "pixelWidth". A key with no underscore is left
    // unchanged, "ID" included. Runs of underscores act as one, and leading and trailing
    // underscores stay, so "_a_b_" becomes "_aB_" and "___" is kept.
    EXPECT_EQ(json::keyFromSnakeCase(QStringLiteral("pixel_width")), QStringLiteral("pixelWidth"));
    EXPECT_EQ(json::keyFromSnakeCase(QStringLiteral("PIXEL_WIDTH")), QStringLiteral("pixelWidth"));
    EXPECT_EQ(json::keyFromSnakeCase(QStringLiteral("pixelWidth")), QStringLiteral("pixelWidth"));
    EXPECT_EQ(json::keyFromSnakeCase(QStringLiteral("ID")), QStringLiteral("ID"));
    EXPECT_EQ(json::keyFromSnakeCase(QStringLiteral("a__b")), QStringLiteral("aB"));
    EXPECT_EQ(json::keyFromSnakeCase(QStringLiteral("_a_b_")), QStringLiteral("_aB_"));
    EXPECT_EQ(json::keyFromSnakeCase(QStringLiteral("___")), QStringLiteral("___"));
    EXPECT_EQ(json::keyFromSnakeCase(QString()), QString());
}

TEST(ProjectFile, ReadsASourceWithoutIsPlaceholderFromItsType) {
    // With is_placeholder removed, the type alone decides: camera reads false and placeholder
    // reads true. Removing type as well then fails as a missing key.
    const QByteArray base =
        withMember(encoded(smallProject()), "sources.0.is_placeholder", std::nullopt);
    EXPECT_FALSE(decoded(base).sources[0].isPlaceholder);
    EXPECT_TRUE(
        decoded(withMember(base, "sources.0.type", QJsonValue(QStringLiteral("placeholder"))))
            .sources[0]
            .isPlaceholder);
    EXPECT_EQ(readError(withMember(base, "sources.0.type", std::nullopt)),
              QStringLiteral("sources[0]: missing key \"type\""));
}

TEST(ProjectFile, AcceptsLowerCaseUuidsAndWritesThemUpperCase) {
    const QByteArray bytes =
        withMember(encoded(smallProject()), "id",
                   QJsonValue(QStringLiteral("0d3c9a4e-5b8f-4e0a-9c1d-2f6b7a8e9d01")));
    const Project p = decoded(bytes);
    EXPECT_EQ(p.id, smallProject().id);
    EXPECT_TRUE(encoded(p).contains("\"id\": \"0D3C9A4E-5B8F-4E0A-9C1D-2F6B7A8E9D01\""));
}

TEST(ProjectFile, ReadsDatesWithoutFractionalSeconds) {
    // A date with no fractional part is read, and the writer adds ".000" when writing it back.
    const QByteArray bytes = withMember(encoded(smallProject()), "created_at",
                                        QJsonValue(QStringLiteral("2024-12-24T00:26:40Z")));
    EXPECT_EQ(decoded(bytes).createdAt, utcMs(1735000000000));
}

// ---- reading: failures ------------------------------------------------------------------

struct ReadFailure {
    const char* path;                 // member to change, dotted
    std::optional<QJsonValue> value;  // new value; none removes the member
    const char* description;          // the whole error description
};

// Runs each ReadFailure row as its own test instance.
class ProjectFileReadFailure : public ::testing::TestWithParam<ReadFailure> {};

// Rows cover UUIDs in braces, without dashes or with a non-hex digit, and dates with a space,
// without a zone or given as a number. They also cover Base64 without padding, with padding
// inside, with a space or line break, in the URL-safe alphabet, or as padding alone. Each of these
// is refused outright.
TEST_P(ProjectFileReadFailure, FailsTheWholeReadNamingTheKeyPath) {
    const ReadFailure& c = GetParam();
    // Starts from fullProject so optional members such as notes, the second canvas and the image
    // data exist to be changed.
    const QByteArray bytes =
        withMember(encoded(fullProject()), QString::fromLatin1(c.path), c.value);
    EXPECT_EQ(readError(bytes), QString::fromUtf8(c.description));
}

// S, I, D and B wrap a string, integer, real or boolean as a row's new value, while kRemoved makes
// withMember delete the member instead.
const auto S = [](const char* text) { return std::optional<QJsonValue>(QString::fromUtf8(text)); };
const auto I = [](qint64 v) { return std::optional<QJsonValue>(QJsonValue(v)); };
const auto D = [](double v) { return std::optional<QJsonValue>(QJsonValue(v)); };
const auto B = [](bool v) { return std::optional<QJsonValue>(QJsonValue(v)); };
const std::optional<QJsonValue> kRemoved = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, ProjectFileReadFailure,
    ::testing::Values(
        ReadFailure{"canvases.0.screen_mode", S("edge_blend"),
                    "canvases[0].screen_mode: unknown value \"edge_blend\""},
        ReadFailure{"sources.1.pixel_width", kRemoved, "sources[1]: missing key \"pixel_width\""},
        ReadFailure{"outputs.0.is_live", S("yes"), "outputs[0].is_live: expected a boolean"},
        ReadFailure{"outputs.0.is_enabled", I(1), "outputs[0].is_enabled: expected a boolean"},
        ReadFailure{"sources.0.pixel_width", D(1.5), "sources[0].pixel_width: expected an integer"},
        ReadFailure{"sources.0.pixel_width", S("1920"),
                    "sources[0].pixel_width: expected an integer"},
        ReadFailure{"sources.0.pixel_height", D(1e19),
                    "sources[0].pixel_height: integer out of range"},
        ReadFailure{"canvases.0.origin.x", D(-1e30), "canvases[0].origin.x: integer out of range"},
        ReadFailure{"id", S("\x01\x1b[2J\n"), "id: malformed UUID \"\\u0001\\u001b[2J\\u000a\""},
        ReadFailure{"canvases.0.screen_mode", S("edge\tblend"),
                    "canvases[0].screen_mode: unknown value \"edge\\u0009blend\""},
        ReadFailure{"created_at", S("2024\r12"),
                    "created_at: Invalid ISO-8601 date: 2024\\u000d12"},
        ReadFailure{"canvases.0.rotation", I(45), "canvases[0].rotation: unknown value 45"},
        ReadFailure{"canvases.0.rotation", S("90"), "canvases[0].rotation: expected an integer"},
        ReadFailure{"canvases.0.origin", kRemoved, "canvases[0]: missing key \"origin\""},
        ReadFailure{"canvases.0.origin.y", D(0.25), "canvases[0].origin.y: expected an integer"},
        ReadFailure{"canvases.0.physical_dims.unit", S("inches"),
                    "canvases[0].physical_dims.unit: unknown value \"inches\""},
        ReadFailure{"canvases.1.physical_dims.width", S("10"),
                    "canvases[1].physical_dims.width: expected a number"},
        ReadFailure{"canvases.0.notes", I(3), "canvases[0].notes: expected a string"},
        ReadFailure{"id", S("not-a-uuid"), "id: malformed UUID \"not-a-uuid\""},
        ReadFailure{"id", S("{0D3C9A4E-5B8F-4E0A-9C1D-2F6B7A8E9D01}"),
                    "id: malformed UUID \"{0D3C9A4E-5B8F-4E0A-9C1D-2F6B7A8E9D01}\""},
        ReadFailure{"id", S("0D3C9A4E5B8F4E0A9C1D2F6B7A8E9D01"),
                    "id: malformed UUID \"0D3C9A4E5B8F4E0A9C1D2F6B7A8E9D01\""},
        ReadFailure{
            "mappings.0.source_id", S("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEG"),
            "mappings[0].source_id: malformed UUID \"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEG\""},
        ReadFailure{"routes.0.output_id", I(7), "routes[0].output_id: expected a UUID string"},
        ReadFailure{"created_at", S("2024-12-24 00:26:40"),
                    "created_at: Invalid ISO-8601 date: 2024-12-24 00:26:40"},
        ReadFailure{"updated_at", S("2024-12-24T00:26:40"),
                    "updated_at: Invalid ISO-8601 date: 2024-12-24T00:26:40"},
        ReadFailure{"updated_at", I(1735000000), "updated_at: expected a date string"},
        ReadFailure{"sources.1.placeholder_image_data", S("UE5HAAE"),
                    "sources[1].placeholder_image_data: malformed Base64"},
        ReadFailure{"sources.1.placeholder_image_data", S("UE5HAA=E"),
                    "sources[1].placeholder_image_data: malformed Base64"},
        ReadFailure{"sources.1.placeholder_image_data", S("UE5=HAE="),
                    "sources[1].placeholder_image_data: malformed Base64"},
        ReadFailure{"sources.1.placeholder_image_data", S("UE5H AE="),
                    "sources[1].placeholder_image_data: malformed Base64"},
        ReadFailure{"sources.1.placeholder_image_data", S("UE5H\nAAE="),
                    "sources[1].placeholder_image_data: malformed Base64"},
        ReadFailure{"sources.1.placeholder_image_data", S("UE5H-_E="),
                    "sources[1].placeholder_image_data: malformed Base64"},
        ReadFailure{"sources.1.placeholder_image_data", S("===="),
                    "sources[1].placeholder_image_data: malformed Base64"},
        ReadFailure{"sources.1.placeholder_style", S("smpte"),
                    "sources[1].placeholder_style: unknown value \"smpte\""},
        ReadFailure{"sources.0.type", S("NDI"), "sources[0].type: unknown value \"NDI\""},
        ReadFailure{"sources.0.provider", S("V4L2"), "sources[0].provider: expected an object"},
        ReadFailure{"sources.0.provider.app_name", kRemoved,
                    "sources[0].provider: missing key \"app_name\""},
        ReadFailure{"outputs.0.type", S("ndiOutput"),
                    "outputs[0].type: unknown value \"ndiOutput\""},
        ReadFailure{"outputs.0.frame_rate", S("30"), "outputs[0].frame_rate: expected a number"},
        ReadFailure{"outputs.0.resolution.h", kRemoved, "outputs[0].resolution: missing key \"h\""},
        ReadFailure{"splits.0.allow_overlap", kRemoved, "splits[0]: missing key \"allow_overlap\""},
        ReadFailure{"splits.0.segments.0.rect.w", B(true),
                    "splits[0].segments[0].rect.w: expected an integer"},
        ReadFailure{"splits.0.segments.0", S("segment"),
                    "splits[0].segments[0]: expected an object"},
        ReadFailure{"canvases", std::optional<QJsonValue>(QJsonObject{}),
                    "canvases: expected an array"},
        ReadFailure{"mappings.0", I(5), "mappings[0]: expected an object"},
        ReadFailure{"routes", kRemoved, "missing key \"routes\""},
        ReadFailure{"schema_version", kRemoved, "missing key \"schema_version\""},
        ReadFailure{"schema_version", D(1.5), "schema_version: expected an integer"},
        ReadFailure{"name", B(false), "name: expected a string"}));

TEST(ProjectFile, ReportsTheFirstFailureInKeyTableOrder) {
    QByteArray bytes = encoded(fullProject());
    // The canvas error is reported although a source error also exists: canvases are read before
    // sources, and only the first failure is reported.
    bytes = withMember(bytes, "sources.0.type", S("bogus"));
    bytes = withMember(bytes, "canvases.1.name", std::nullopt);
    EXPECT_EQ(readError(bytes), QStringLiteral("canvases[1]: missing key \"name\""));
}

// Two members that read as the same field: the file is refused rather than one of them lost.
TEST(ProjectFile, RefusesDuplicateKeysNamingThePath) {
    const QByteArray base = encoded(fullProject());
    // Inserts the extra text just before the first occurrence of member, so the added key becomes
    // the earlier of the two. If member is not found, the result is empty and would fail as
    // invalid JSON instead.
    const auto withAfterFirst = [&](const QByteArray& member, const QByteArray& extra) {
        QByteArray bytes = base;
        const qsizetype at = bytes.indexOf(member);
        return at < 0 ? QByteArray() : bytes.insert(at, extra);
    };
    // The first "name": " in the text is the canvas's, since keys are sorted and canvases come
    // first.
    EXPECT_EQ(readError(withAfterFirst("\"name\": \"", "\"name\": \"Other\", ")),
              QStringLiteral("canvases[0]: duplicate key \"name\""));
    // A camel-case spelling and a key containing an escaped character both read as pixel_width, so
    // each clashes with it, and the error names the field's snake-case key.
    EXPECT_EQ(readError(withAfterFirst("\"pixel_width\"", "\"pixelWidth\": 7, ")),
              QStringLiteral("canvases[0]: duplicate key \"pixel_width\""));
    EXPECT_EQ(readError(withAfterFirst("\"pixel_width\"", "\"pixel_\\u0077idth\": 7, ")),
              QStringLiteral("canvases[0]: duplicate key \"pixel_width\""));
    // Two identical unknown keys containing a NUL are caught too, and the message escapes the NUL.
    EXPECT_EQ(readError(withAfterFirst("\"canvases\"", "\"x\\u0000\": 1, \"x\\u0000\": 2, ")),
              QStringLiteral("duplicate key \"x\\u0000\""));
}

TEST(ProjectFile, RefusesADuplicateKeyInALargeObject) {
    QByteArray extra;
    // A hundred unknown members, then a repeat of one of them, so detection must hold in an object
    // far larger than any record.
    for (int i = 0; i < 100; ++i) {
        extra += "\"unknown_" + QByteArray::number(i) + "\": 0, ";
    }
    QByteArray bytes = encoded(fullProject());
    bytes.insert(bytes.indexOf("\"canvases\""), extra + "\"unknown_42\": 1, ");
    EXPECT_EQ(readError(bytes), QStringLiteral("duplicate key \"unknown_42\""));
}

TEST(ProjectFile, FailsOnTextThatIsNotAJsonObject) {
    // Empty text, cut-off JSON, bytes that are not UTF-8 and trailing text after the object all
    // fail as parse errors, while a valid array fails as a non-object.
    EXPECT_TRUE(readError("").startsWith(QStringLiteral("not valid JSON: ")));
    EXPECT_TRUE(readError("{\"id\": ").startsWith(QStringLiteral("not valid JSON: ")));
    EXPECT_TRUE(readError("\xff\xfe{}").startsWith(QStringLiteral("not valid JSON: ")));
    EXPECT_EQ(readError("[]"), QStringLiteral("not a JSON object at the top level"));
    EXPECT_EQ(readError("{}"), QStringLiteral("missing key \"id\""));
    const QByteArray trailing = encoded(smallProject()) + "x";
    EXPECT_TRUE(readError(trailing).startsWith(QStringLiteral("not valid JSON: ")));
}

TEST(ProjectFile, ReadsIntegersOutsideTheDoubleRangeExactly) {
    QByteArray bytes = encoded(smallProject());
    // The literal must be read as an integer, since 2^53 + 1 would round to 2^53 through a double.
    // Next, 2^63 is one past qint64's maximum and the 20-digit negative is below its minimum, and
    // both give out of range.
    bytes.replace("\"pixel_width\": 3840", "\"pixel_width\": 9007199254740993");
    EXPECT_EQ(decoded(bytes).canvases[0].pixelWidth, 9007199254740993);
    bytes.replace("\"pixel_width\": 9007199254740993", "\"pixel_width\": 9223372036854775808");
    EXPECT_EQ(readError(bytes), QStringLiteral("canvases[0].pixel_width: integer out of range"));
    bytes.replace("\"pixel_width\": 9223372036854775808", "\"pixel_width\": -99999999999999999999");
    EXPECT_EQ(readError(bytes), QStringLiteral("canvases[0].pixel_width: integer out of range"));
}

TEST(Base64, StrictReading) {
    // Padded Base64 of 1, 2 and 3 bytes is read, and "+/" belong to the standard alphabet. Missing
    // padding, three padding characters, data after padding and a non-ASCII character are all
    // refused.
    EXPECT_EQ(bytesFromBase64(u""), QByteArray(""));
    EXPECT_EQ(bytesFromBase64(u"QQ=="), QByteArray("A"));
    EXPECT_EQ(bytesFromBase64(u"QUI="), QByteArray("AB"));
    EXPECT_EQ(bytesFromBase64(u"QUJD"), QByteArray("ABC"));
    EXPECT_EQ(bytesFromBase64(u"+/+/"), QByteArray("\xfb\xff\xbf"));
    EXPECT_EQ(bytesFromBase64(u"QQ"), std::nullopt);
    EXPECT_EQ(bytesFromBase64(u"Q==="), std::nullopt);
    EXPECT_EQ(bytesFromBase64(u"QQ==QQ=="), std::nullopt);
    EXPECT_EQ(bytesFromBase64(u"QU\u00e9="), std::nullopt);
    // Lengths 0 to 39 cover all three remainders modulo 3, so each padding form goes through
    // base64String and back. Bytes are i * 37 + n truncated to char, so the data also differ from
    // one length to the next.
    for (int n = 0; n < 40; ++n) {
        QByteArray data;
        for (int i = 0; i < n; ++i) {
            data.append(char(i * 37 + n));
        }
        EXPECT_EQ(bytesFromBase64(base64String(data)), data) << n;
    }
}
