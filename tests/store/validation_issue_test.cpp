/*
 * Checks the text every ValidationIssue factory produces and checks issue equality. Ids go in as
 * lower-case UUIDs and are expected back in upper case. The expected strings use <A>, <B> and <C>
 * placeholders that are filled in with those upper-case spellings.
 */
#include "store/validation_issue.h"

#include "support/store_fixtures.h"

#include <gtest/gtest.h>

using namespace tavorin;
using tavorin::testing::uuid;

namespace {

// Ids are written in lower case so the tests show that message() prints them in upper case. kTextA
// to kTextC are the upper-case spellings expected in the text.
const QUuid kA = uuid("aaaaaaaa-1111-4111-8111-1111111111aa");
const QUuid kB = uuid("bbbbbbbb-2222-4222-8222-2222222222bb");
const QUuid kC = uuid("cccccccc-3333-4333-8333-3333333333cc");
const char* const kTextA = "AAAAAAAA-1111-4111-8111-1111111111AA";
const char* const kTextB = "BBBBBBBB-2222-4222-8222-2222222222BB";
const char* const kTextC = "CCCCCCCC-3333-4333-8333-3333333333CC";

struct MessageCase {
    ValidationIssue issue;
    QString expected;
};

// Replaces each placeholder with its upper-case id, so the expected messages stay short enough to
// read.
QString text(const char* format) {
    return QString::fromLatin1(format)
        .replace("<A>", kTextA)
        .replace("<B>", kTextB)
        .replace("<C>", kTextC);
}

}  // namespace

TEST(ValidationIssue, MessagesSpellOutEveryCaseWithUpperCaseIds) {
    // The rect has a negative y and is larger than the canvas. The out-of-bounds messages print it
    // size first, then position: "2000x1200 at 100,-50".
    const PixelRect rect{100, -50, 2000, 1200};
    const PixelSize canvas{1920, 1080};
    // Some messages drop values they were given. mappingRectInvalid prints only the size (0x100),
    // not the position 5,6. outputResolutionMismatch takes the expected size before the actual one
    // but prints the actual size first.
    const QList<MessageCase> cases = {
        {ValidationIssue::canvasDimensionNonPositive(kA, 0, -5),
         text("Canvas <A> has non-positive dimensions (0x-5).")},
        {ValidationIssue::sourceDimensionNonPositive(kA, 1920, 0),
         text("Source <A> has non-positive dimensions (1920x0).")},
        {ValidationIssue::sourcePlaceholderImageMissing(kA),
         text("Source <A> uses an image placeholder but has no embedded image.")},
        {ValidationIssue::mappingMissingCanvas(kA, kB),
         text("Mapping <A> references missing canvas <B>.")},
        {ValidationIssue::mappingMissingSource(kA, kB),
         text("Mapping <A> references missing source <B>.")},
        {ValidationIssue::mappingRectInvalid(kA, {5, 6, 0, 100}),
         text("Mapping <A> has invalid rect (0x100).")},
        {ValidationIssue::mappingOutOfBounds(kA, kB, rect, canvas),
         text("Mapping <A> is out of bounds for canvas <B> (rect 2000x1200 at 100,-50; "
              "canvas 1920x1080).")},
        {ValidationIssue::canvasMissingOutput(kA),
         text("Canvas <A> has no outputs or split segments assigned.")},
        {ValidationIssue::splitMissingCanvas(kA, kB),
         text("Split <A> references missing canvas <B>.")},
        {ValidationIssue::splitSegmentMissingOutput(kA, kB, kC),
         text("Split <A> segment <B> references missing output <C>.")},
        {ValidationIssue::splitSegmentOutOfBounds(kA, kB, rect, canvas),
         text("Split <A> segment <B> is out of bounds (rect 2000x1200 at 100,-50; canvas "
              "1920x1080).")},
        {ValidationIssue::splitSegmentsOverlap(kA, kB, kC),
         text("Split <A> segments <B> and <C> overlap.")},
        {ValidationIssue::routeMissingCanvas(kA, kB),
         text("Route <A> references missing canvas <B>.")},
        {ValidationIssue::routeMissingOutput(kA, kB),
         text("Route <A> references missing output <B>.")},
        {ValidationIssue::outputResolutionInvalid(kA, 0, 1080),
         text("Output <A> has invalid resolution (0x1080).")},
        {ValidationIssue::outputResolutionMismatch(kA, {7680, 2160}, {3840, 2160}),
         text("Output <A> resolution 3840x2160 does not match or scale from 7680x2160.")},
    };
    // EXPECT rather than ASSERT, so every case is reported even when an earlier one fails.
    for (const MessageCase& c : cases) {
        EXPECT_EQ(c.issue.message(), c.expected);
    }
}

TEST(ValidationIssue, EqualWhenSameCaseAndValues) {
    EXPECT_EQ(ValidationIssue::routeMissingCanvas(kA, kB),
              ValidationIssue::routeMissingCanvas(kA, kB));
    // The same ids with a different kind must not compare equal.
    EXPECT_NE(ValidationIssue::routeMissingCanvas(kA, kB),
              ValidationIssue::routeMissingOutput(kA, kB));
    // Only the rect's x differs here, so equality also compares the payload values.
    EXPECT_NE(ValidationIssue::mappingRectInvalid(kA, {0, 0, 0, 1}),
              ValidationIssue::mappingRectInvalid(kA, {1, 0, 0, 1}));
}
