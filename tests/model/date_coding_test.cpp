/*
 * Tests DateCoding's text form of instants. format writes UTC with exactly three fractional digits
 * and a trailing Z, and refuses invalid instants and those outside years 0000 to 9999. parse
 * accepts optional fractional seconds and ±hh:mm offsets, returns UTC, and refuses anything else
 * with one fixed message. The helpers turn a failed Result into a recorded test failure plus a
 * fallback value, so one bad case does not stop the rest of a test.
 */
#include "model/date_coding.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace tavorin;

namespace {

// Builds the instant in UTC so that the expected strings do not depend on the host's time zone.
QDateTime utc(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QString formatted(const QDateTime& instant) {
    const Result<QString> text = DateCoding::format(instant);
    // On failure this records the description and returns an empty string, which then also fails
    // the caller's equality check.
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : qPrintable(text.error().description));
    return text.ok() ? text.value() : QString();
}

// Returns -1 when parsing fails, but -1 is also a real instant (1969-12-31T23:59:59.999Z), so only
// the EXPECT_TRUE inside reports the failure.
qint64 parsedMs(const char* text) {
    const Result<QDateTime> date = DateCoding::parse(QString::fromUtf8(text));
    EXPECT_TRUE(date.ok()) << text;
    return date.ok() ? date.value().toMSecsSinceEpoch() : -1;
}

}  // namespace

TEST(DateCoding, WritesUtcWithThreeFractionalDigitsAndZ) {
    EXPECT_EQ(formatted(utc(1735000000000)), QStringLiteral("2024-12-24T00:26:40.000Z"));
    EXPECT_EQ(formatted(utc(1735000000007)), QStringLiteral("2024-12-24T00:26:40.007Z"));
    EXPECT_EQ(formatted(utc(0)), QStringLiteral("1970-01-01T00:00:00.000Z"));
    // -1 ms must borrow into the previous second and print .999 rather than a negative fraction.
    EXPECT_EQ(formatted(utc(-1)), QStringLiteral("1969-12-31T23:59:59.999Z"));
    EXPECT_EQ(formatted(utc(951782400000)), QStringLiteral("2000-02-29T00:00:00.000Z"));
}

TEST(DateCoding, WritesAnyTimeSpecInUtc) {
    // 7200 seconds is +02:00, and the same instant must still print in UTC.
    const QDateTime plusTwo =
        QDateTime::fromMSecsSinceEpoch(1735000000000, Qt::OffsetFromUTC, 7200);
    EXPECT_EQ(formatted(plusTwo), QStringLiteral("2024-12-24T00:26:40.000Z"));
    EXPECT_EQ(formatted(QDateTime::fromMSecsSinceEpoch(1735000000000, Qt::LocalTime)),
              QStringLiteral("2024-12-24T00:26:40.000Z"));
}

// The year limits are taken through parse, so the test hard-codes no epoch values; one millisecond
// past either end must be refused.
TEST(DateCoding, WritesTheFourDigitYearRangeAndRefusesOthers) {
    const qint64 year0 = parsedMs("0000-01-01T00:00:00.000Z");
    EXPECT_EQ(formatted(utc(year0)), QStringLiteral("0000-01-01T00:00:00.000Z"));
    const qint64 last = parsedMs("9999-12-31T23:59:59.999Z");
    EXPECT_EQ(formatted(utc(last)), QStringLiteral("9999-12-31T23:59:59.999Z"));
    EXPECT_FALSE(DateCoding::format(utc(last + 1)).ok());
    EXPECT_FALSE(DateCoding::format(utc(year0 - 1)).ok());
    // A default QDateTime is invalid and must fail rather than print.
    EXPECT_FALSE(DateCoding::format(QDateTime()).ok());
}

TEST(DateCoding, ReadsWithAndWithoutFractionalSeconds) {
    EXPECT_EQ(parsedMs("2024-12-24T00:26:40Z"), 1735000000000);
    EXPECT_EQ(parsedMs("2024-12-24T00:26:40.000Z"), 1735000000000);
    EXPECT_EQ(parsedMs("2024-12-24T00:26:40.5Z"), 1735000000500);
    EXPECT_EQ(parsedMs("2024-12-24T00:26:40.05Z"), 1735000000050);
    // More than three digits keep whole milliseconds (the rest is dropped).
    EXPECT_EQ(parsedMs("2024-12-24T00:26:40.123456789Z"), 1735000000123);
    // .9999 gives 999 ms: extra digits are truncated, not rounded up into the next second.
    EXPECT_EQ(parsedMs("2024-12-24T00:26:40.9999Z"), 1735000000999);
    EXPECT_EQ(parsedMs("2024-02-29T00:00:00Z"), 1709164800000);
}

TEST(DateCoding, ReadsZoneOffsets) {
    EXPECT_EQ(parsedMs("2024-12-24T01:26:40.000+01:00"), 1735000000000);
    EXPECT_EQ(parsedMs("2024-12-23T19:56:40-04:30"), 1735000000000);
    // +00:01 means local time runs a minute ahead, so 00:01 local is 00:00 UTC, the very first
    // instant still in range; the same offset on 00:00 is refused in the table below.
    EXPECT_EQ(formatted(utc(parsedMs("0000-01-01T00:01:00+00:01"))),
              QStringLiteral("0000-01-01T00:00:00.000Z"));
}

TEST(DateCoding, ReadResultIsUtcAndRoundTrips) {
    const Result<QDateTime> date = DateCoding::parse(u"2024-12-24T00:26:40.123Z");
    ASSERT_TRUE(date.ok());
    // The parsed value must carry Qt::UTC, not merely an equal instant in another spec.
    EXPECT_EQ(date.value().timeSpec(), Qt::UTC);
    EXPECT_EQ(formatted(date.value()), QStringLiteral("2024-12-24T00:26:40.123Z"));
}

class DateCodingRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(DateCodingRejects, WithTheInvalidDateText) {
    const QString text = QString::fromUtf8(GetParam());
    const Result<QDateTime> date = DateCoding::parse(text);
    ASSERT_FALSE(date.ok());
    // The message is the fixed prefix followed by the whole input, unchanged.
    EXPECT_EQ(date.error().description, QStringLiteral("Invalid ISO-8601 date: ") + text);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, DateCodingRejects,
    ::testing::Values(
        "2024-12-24 00:26:40",        // space instead of T
        "2024-12-24T00:26:40",        // no zone
        "2024-12-24T00:26:40.000",    // no zone
        "2024-12-24",                 // date only
        "2024-12-24T00:26Z",          // no seconds
        "24-12-24T00:26:40Z",         // two-digit year
        "+2024-12-24T00:26:40Z",      // signed year
        "2024-2-24T00:26:40Z",        // one-digit month
        "2024-13-01T00:00:00Z",       // month 13
        "2024-00-01T00:00:00Z",       // month 0
        "2023-02-29T00:00:00Z",       // not a leap year
        "2024-04-31T00:00:00Z",       // April has 30 days
        "2024-12-24T24:00:00Z",       // hour 24
        "2024-12-24T00:60:00Z",       // minute 60
        "2024-12-24T00:26:60Z",       // leap second
        "2024-12-24T00:26:40.Z",      // point without digits
        "2024-12-24T00:26:40,000Z",   // comma
        "2024-12-24T00:26:40.000z",   // lower-case zone
        "2024-12-24t00:26:40.000Z",   // lower-case T
        "2024-12-24T00:26:40+0100",   // offset without colon
        "2024-12-24T00:26:40+24:00",  // offset hour 24
        "0000-01-01T00:00:00+00:01",  // before year 0000 in UTC
        "9999-12-31T23:59:59-00:01",  // after year 9999 in UTC
        "2024-12-24T00:26:40.000ZZ",  // trailing text
        " 2024-12-24T00:26:40Z",      // leading space
        "2024-12-24T00:26:40Z ",      // trailing space
        "\xef\xbc\x92\xef\xbc\x90\xef\xbc\x92\xef\xbc\x94-12-24T00:26:40Z",  // full-width digits
        ""));
