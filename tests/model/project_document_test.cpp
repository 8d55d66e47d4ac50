/*
 * Tests ProjectDocument, which holds a Project and carries it between bytes or files and the
 * ProjectFile encoding. It also tests the integrity check, which encodes a project, decodes it and
 * compares the result. Reading goes through fromRegularContents or readFile and yields either a
 * document or an error with a description and, for a too-new schema, the version found. Writing
 * goes through fileContents or writeFile, which returns no value on success. The integrity check
 * reports passed plus a fixed message, and integrityCheckMessage returns that same message alone.
 */
#include "model/project_document.h"
#include "model/document_file.h"
#include "model/project_integrity_check.h"
#include "support/project_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace tavorin;
using namespace tavorin::testing;

TEST(ProjectDocument, ContentTypesAreTheProjectTypeThenJson) {
    const QStringList expected = {QStringLiteral("com.tavorin.project"),
                                  QStringLiteral("public.json")};
    EXPECT_EQ(ProjectDocument::readableContentTypes(), expected);
    EXPECT_EQ(ProjectDocument::writableContentTypes(), expected);
}

TEST(ProjectDocument, ReadsRegularContents) {
    const QByteArray bytes = ProjectFile::encode(smallProject()).value();
    const auto document = ProjectDocument::fromRegularContents(bytes);
    ASSERT_TRUE(document.ok());
    EXPECT_EQ(document.value().project, smallProject());
    EXPECT_EQ(document.value().fileContents().value(), bytes);
}

TEST(ProjectDocument, NoOrEmptyContentsAreACorruptFile) {
    // No contents at all and an empty byte array both fail with the corrupt-file description
    // rather than a JSON parse message, and neither carries a schema version.
    for (const std::optional<QByteArray>& contents :
         {std::optional<QByteArray>(), std::optional<QByteArray>(QByteArray())}) {
        const auto document = ProjectDocument::fromRegularContents(contents);
        ASSERT_FALSE(document.ok());
        EXPECT_EQ(document.error().description, DocumentFile::corruptFileDescription());
        EXPECT_EQ(document.error().invalidSchemaVersion, std::nullopt);
    }
}

TEST(ProjectDocument, PassesOnReadErrorsAndTheSchemaVersion) {
    // A top-level array gets ProjectFile's own description, not the corrupt-file one, so non-empty
    // contents pass their decode errors through unchanged.
    auto document = ProjectDocument::fromRegularContents(QByteArray("[1]"));
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().description, QStringLiteral("not a JSON object at the top level"));

    Project newer = smallProject();
    // Version 7 encodes without complaint; the refusal comes from decoding, which reports the
    // version it found.
    newer.schemaVersion = 7;
    document = ProjectDocument::fromRegularContents(ProjectFile::encode(newer).value());
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().invalidSchemaVersion, 7);
}

TEST(ProjectDocument, WritesAndReadsFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("show.tvrn"));
    const ProjectDocument document{smallProject()};
    EXPECT_EQ(document.writeFile(path), std::nullopt);
    const auto back = ProjectDocument::readFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), document);

    // Reads the raw file back to check that writeFile stores exactly the bytes fileContents gives,
    // with nothing added.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), document.fileContents().value());
}

TEST(ProjectDocument, AnEncodingErrorWritesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.tvrn"));
    ProjectDocument document{smallProject()};
    // A NaN frame rate makes encoding fail, and the error is prefixed by the key path of the bad
    // value.
    document.project.outputs[0].frameRate = std::numeric_limits<double>::quiet_NaN();
    const std::optional<Error> error = document.writeFile(path);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->description.startsWith(QStringLiteral("outputs[0].frame_rate: ")));
    EXPECT_FALSE(QFile::exists(path));
    // QDir::Hidden also lists dot-files, so any leftover temporary file beside the target would
    // show up in this list.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ProjectDocument, ReadingADirectoryOrAMissingFileFails) {
    QTemporaryDir dir;
    // Reading a directory gives the corrupt-file description. A missing path gives a message
    // naming the missing file, and an empty file counts as corrupt, like empty contents.
    auto document = ProjectDocument::readFile(dir.path());
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().description, DocumentFile::corruptFileDescription());

    document = ProjectDocument::readFile(dir.filePath(QStringLiteral("missing.tvrn")));
    ASSERT_FALSE(document.ok());
    EXPECT_TRUE(document.error().description.contains(QStringLiteral("no such file")));

    const QString empty = dir.filePath(QStringLiteral("empty.tvrn"));
    // Opening for writing creates the file with zero bytes, and the temporary QFile closes it at
    // once.
    QFile(empty).open(QIODevice::WriteOnly);
    document = ProjectDocument::readFile(empty);
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().description, DocumentFile::corruptFileDescription());
}

// ---- integrity check ----------------------------------------------------------

TEST(IntegrityCheck, SucceedsForAProjectThatRoundTrips) {
    const IntegrityCheckResult result = runIntegrityCheck(smallProject());
    EXPECT_TRUE(result.passed);
    EXPECT_EQ(result.message,
              QStringLiteral("Round-trip encode/decode succeeded. No data loss detected."));
    EXPECT_EQ(integrityCheckMessage(smallProject()), result.message);
}

TEST(IntegrityCheck, DatesInOtherTimeSpecsStillPass) {
    Project p = smallProject();
    // The dates carry local and fixed-offset time specs, while the file writes dates with "Z". The
    // check must therefore compare instants to the millisecond, not time specs.
    p.updatedAt = QDateTime::fromMSecsSinceEpoch(1735000000999, Qt::LocalTime);
    p.createdAt = QDateTime::fromMSecsSinceEpoch(1735000000001, Qt::OffsetFromUTC, -3600);
    EXPECT_EQ(integrityCheckMessage(p),
              QStringLiteral("Round-trip encode/decode succeeded. No data loss detected."));
}

TEST(IntegrityCheck, ReportsAnEncodingFailure) {
    Project p = smallProject();
    p.outputs[0].frameRate = std::numeric_limits<double>::infinity();
    // An infinite frame rate fails encoding, and the message is that encoding error prefixed by
    // "Integrity check failed: ".
    EXPECT_FALSE(runIntegrityCheck(p).passed);
    EXPECT_EQ(integrityCheckMessage(p),
              QStringLiteral("Integrity check failed: outputs[0].frame_rate: the value inf is not "
                             "a finite number and cannot be written"));
}

TEST(IntegrityCheck, ReportsADecodingFailure) {
    Project p = smallProject();
    // Version 2 encodes fine but decoding refuses it, so this exercises the decode half of the
    // round trip.
    p.schemaVersion = 2;
    EXPECT_EQ(integrityCheckMessage(p),
              QStringLiteral("Integrity check failed: unsupported schema version 2 (this version "
                             "of Tavorin reads schema version 1 or lower)"));
}

TEST(IntegrityCheck, ComparesEveryFieldButDatesOnlyToTheMillisecond) {
    const Project p = smallProject();
    Project other = p;
    // The same instant in a different time spec counts as equal.
    other.updatedAt =
        QDateTime::fromMSecsSinceEpoch(p.updatedAt.toMSecsSinceEpoch(), Qt::LocalTime);
    EXPECT_EQ(compareRoundTrip(p, other).message,
              QStringLiteral("Round-trip encode/decode succeeded. No data loss detected."));
    // One extra byte in the image data is enough for a mismatch.
    other.sources[1].placeholderImageData->append('x');
    EXPECT_FALSE(compareRoundTrip(p, other).passed);
    EXPECT_EQ(
        compareRoundTrip(p, other).message,
        QStringLiteral("Round-trip mismatch detected. Please export and re-import to verify."));
    other = p;
    // Sets a present but empty display name where the fixture has none, so the comparison must
    // tell absent and empty apart.
    other.outputs[0].displayName = QString();
    EXPECT_EQ(
        compareRoundTrip(p, other).message,
        QStringLiteral("Round-trip mismatch detected. Please export and re-import to verify."));
}

TEST(IntegrityCheck, LoneSurrogatesSurviveTheRoundTrip) {
    Project p = smallProject();
    // A lone high surrogate at the end of the name must be written and read back unchanged for the
    // comparison to pass.
    p.name = QStringLiteral("Show ") + QChar(0xD800);
    EXPECT_EQ(integrityCheckMessage(p),
              QStringLiteral("Round-trip encode/decode succeeded. No data loss detected."));
}
