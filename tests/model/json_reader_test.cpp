/*
 * Tests the project JSON reader. Document::parse builds a tree that is walked through Node values,
 * using firstChild and next until a node of type missing. decodeDocument reads a record through
 * its describe function by matching snake_case keys. The tests fix the accepted grammar, the
 * integer and real conversions, string escapes and UTF-8 checks, exact error texts with byte
 * offsets, the nesting limit, and key matching, where the first duplicate wins.
 */
#include "model/json_reader.h"
#include "model/json_coding.h"
#include "support/qt_printers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavorin;
using namespace tavorin::json;

namespace {

// Parses and keeps the document alive for the test's nodes.
struct Parsed {
    // root() calls value() without checking, so call it only after ok(); error() gives an empty
    // string on success, so it can be streamed into any assertion message.
    explicit Parsed(const QByteArray& text) : result(Document::parse(text)) {}
    bool ok() const { return result.ok(); }
    Node root() const { return result.value().root(); }
    QString error() const { return result.ok() ? QString() : result.error().description; }
    Result<Document> result;
};

// A linear scan that compares each child's key with the Latin-1 text; if no key matches it returns
// a default-constructed Node.
Node member(const Node& object, const char* key) {
    for (Node n = object.firstChild(); n.type() != Node::Type::missing; n = n.next()) {
        if (n.key() == QLatin1StringView(key)) {
            return n;
        }
    }
    return {};
}

}  // namespace

TEST(JsonReader, ReadsEveryKindOfValue) {
    const Parsed p(R"({"a": [1, -2, 3.5, true, false, null, "x"], "b": {}, "c": []})");
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    const Node root = p.root();
    EXPECT_EQ(root.type(), Node::Type::object);
    EXPECT_EQ(root.childCount(), 3);
    const Node a = member(root, "a");
    ASSERT_EQ(a.type(), Node::Type::array);
    ASSERT_EQ(a.childCount(), 7);
    Node e = a.firstChild();
    EXPECT_EQ(e.toInteger(), 1);
    e = e.next();
    EXPECT_EQ(e.toInteger(), -2);
    e = e.next();
    EXPECT_EQ(e.type(), Node::Type::real);
    EXPECT_EQ(e.toDouble(), 3.5);
    EXPECT_EQ(e.toInteger(), std::nullopt);
    e = e.next();
    EXPECT_TRUE(e.toBool());
    e = e.next();
    EXPECT_EQ(e.type(), Node::Type::boolean);
    EXPECT_FALSE(e.toBool());
    e = e.next();
    // null counts as missing-or-null, yet still reports its own type, null.
    EXPECT_TRUE(e.isMissingOrNull());
    EXPECT_EQ(e.type(), Node::Type::null);
    e = e.next();
    EXPECT_EQ(e.toString(), QStringLiteral("x"));
    EXPECT_EQ(e.next().type(), Node::Type::missing);
    EXPECT_EQ(member(root, "b").childCount(), 0);
    // An empty object has no children and firstChild is missing, so the usual walk loop runs zero
    // times.
    EXPECT_EQ(member(root, "b").firstChild().type(), Node::Type::missing);
    EXPECT_EQ(member(root, "c").type(), Node::Type::array);
}

TEST(JsonReader, IntegersFollowQJsonValueToInteger) {
    // 9007199254740993 is 2^53+1, which no double holds, so it must come back exact; one past the
    // qint64 maximum gives nullopt; 3.0, 1e2 and 0.1e1 are whole numbers and give 3, 100 and 1,
    // while 1.5 and 1e19 give nullopt.
    const Parsed p(R"([9007199254740993, 9223372036854775807, -9223372036854775808,
                      9223372036854775808, 3.0, 1e2, -0, 1.5, 1e19, 0.1e1])");
    ASSERT_TRUE(p.ok());
    QList<std::optional<qint64>> values;
    for (Node n = p.root().firstChild(); n.type() != Node::Type::missing; n = n.next()) {
        values << n.toInteger();
    }
    const QList<std::optional<qint64>> expected = {9007199254740993,
                                                   std::numeric_limits<qint64>::max(),
                                                   std::numeric_limits<qint64>::min(),
                                                   std::nullopt,
                                                   3,
                                                   100,
                                                   0,
                                                   std::nullopt,
                                                   std::nullopt,
                                                   1};
    EXPECT_EQ(values, expected);
}

TEST(JsonReader, RealsUnderflowToZeroAndOverflowFails) {
    // Exponents too small to represent become zero with the sign kept (-1e-400 gives -0.0); 5e-324
    // stays above zero, and the largest finite double reads back exactly.
    const Parsed p("[1e-400, -1e-400, 0.000001e-330, 5e-324, 1.7976931348623157e308]");
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    Node n = p.root().firstChild();
    EXPECT_EQ(n.toDouble(), 0.0);
    n = n.next();
    EXPECT_EQ(n.toDouble(), 0.0);
    EXPECT_TRUE(std::signbit(n.toDouble()));
    n = n.next();
    EXPECT_EQ(n.toDouble(), 0.0);
    n = n.next();
    EXPECT_GT(n.toDouble(), 0.0);
    n = n.next();
    EXPECT_EQ(n.toDouble(), 1.7976931348623157e308);
    // Overflow fails the whole parse rather than producing infinity; the last text overflows by
    // its digit count alone, with no exponent.
    for (const char* text :
         {"[1e400]", "[-1e309]", "[123456789e301]",
          "[1000000000000000000000000000000000000000000000000000000000000000000"
          "00000000000000000000000000000000000000000000000000000000000000000000"
          "00000000000000000000000000000000000000000000000000000000000000000000"
          "00000000000000000000000000000000000000000000000000000000000000000000"
          "00000000000000000000000000000000000000000000000000000000000000000]"}) {
        const Parsed bad(text);
        EXPECT_FALSE(bad.ok()) << text;
        EXPECT_TRUE(bad.error().startsWith(QStringLiteral("not valid JSON: number out of range")))
            << bad.error().toStdString();
    }
}

TEST(JsonReader, StringsResolveEscapesAndKeepUnescapedBytesAsViews) {
    const Parsed p(
        R"(["plain café", "a\"b\\c\/d\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "\ud800x"])");
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    Node n = p.root().firstChild();
    EXPECT_EQ(n.toString(), QStringLiteral("plain café"));
    // unescapedUtf8 views the source bytes only when the string holds no escape; an escaped string
    // gives none, and then only toString gives the text.
    ASSERT_TRUE(n.unescapedUtf8().has_value());
    EXPECT_EQ(QByteArray(n.unescapedUtf8()->data(), n.unescapedUtf8()->size()),
              QByteArray("plain caf\xc3\xa9"));
    n = n.next();
    EXPECT_EQ(n.toString(), QStringLiteral("a\"b\\c/d\b\f\n\r\t"));
    EXPECT_FALSE(n.unescapedUtf8().has_value());
    n = n.next();
    EXPECT_EQ(n.toString(), QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    n = n.next();
    // An escaped unpaired surrogate is kept as a lone QChar rather than refused.
    EXPECT_EQ(n.toString(), QString(QChar(0xD800)) + QLatin1Char('x'));  // lone surrogate kept
}

TEST(JsonReader, KeepsAByteOrderMarkInsideStrings) {
    // A byte order mark inside a string is content and stays as U+FEFF; only one before the top
    // value is skipped.
    const Parsed p("[\"\xEF\xBB\xBFx\", \"a\\n\xEF\xBB\xBF\"]");
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    EXPECT_EQ(p.root().firstChild().toString(), QStringLiteral("\uFEFFx"));
    EXPECT_EQ(p.root().firstChild().next().toString(), QStringLiteral("a\n\uFEFF"));
}

TEST(JsonReader, AcceptsAByteOrderMarkAndSurroundingWhitespace) {
    EXPECT_TRUE(Parsed("\xEF\xBB\xBF {\"a\": 1}").ok());
    EXPECT_TRUE(Parsed(" \t\r\n{}\n\n").ok());
    EXPECT_TRUE(Parsed("42").ok());  // any value at the top; decodeDocument wants an object
}

class JsonReaderRejects : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(JsonReaderRejects, WithProblemAndOffset) {
    const auto& [text, expected] = GetParam();
    // Each row pairs an input with the full error text; the offset is the zero-based byte where
    // reading stopped, e.g. {"a" 1} fails at 5, where 1 sits in place of the colon.
    const Parsed p{QByteArray(text)};
    ASSERT_FALSE(p.ok()) << text;
    EXPECT_EQ(p.error(), QString::fromUtf8(expected)) << text;
}

// A leading zero ends a number, so [01] reads 0 and then fails at the 1 for lack of a separator;
// [-] fails at offset 2, on the ']' after the minus.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonReaderRejects,
    ::testing::Values(
        std::pair{"", "not valid JSON: unexpected end of text at offset 0"},
        std::pair{"   ", "not valid JSON: unexpected end of text at offset 3"},
        std::pair{"{", "not valid JSON: unexpected end of text at offset 1"},
        std::pair{"{\"a\" 1}", "not valid JSON: expected ':' at offset 5"},
        std::pair{"{\"a\": 1,}", "not valid JSON: expected a member name at offset 8"},
        std::pair{"{a: 1}", "not valid JSON: expected a member name at offset 1"},
        std::pair{"[1 2]", "not valid JSON: expected ',' or ']' at offset 3"},
        std::pair{"[1,]", "not valid JSON: unexpected character at offset 3"},
        std::pair{"{\"a\": 1} x",
                  "not valid JSON: unexpected text after the JSON value at offset 9"},
        std::pair{"{} {}", "not valid JSON: unexpected text after the JSON value at offset 3"},
        std::pair{"[tru]", "not valid JSON: unexpected character at offset 1"},
        std::pair{"[True]", "not valid JSON: unexpected character at offset 1"},
        std::pair{"[NaN]", "not valid JSON: unexpected character at offset 1"},
        std::pair{"[01]", "not valid JSON: expected ',' or ']' at offset 2"},
        std::pair{"[+1]", "not valid JSON: invalid number at offset 1"},
        std::pair{"[-]", "not valid JSON: invalid number at offset 2"},
        std::pair{"[1.]", "not valid JSON: invalid number at offset 3"},
        std::pair{"[.5]", "not valid JSON: invalid number at offset 1"},
        std::pair{"[1e]", "not valid JSON: invalid number at offset 3"},
        std::pair{"[\"abc]", "not valid JSON: unterminated string at offset 6"},
        std::pair{"[\"a\tb\"]", "not valid JSON: control character in string at offset 3"},
        std::pair{"[\"\\x\"]", "not valid JSON: invalid escape sequence at offset 2"},
        std::pair{"[\"\\u12G4\"]", "not valid JSON: invalid \\u escape at offset 2"},
        std::pair{"[\"\\u12\"]", "not valid JSON: invalid \\u escape at offset 2"},
        std::pair{"[\"\xff\"]", "not valid JSON: invalid UTF-8 in string at offset 2"},
        std::pair{"[\"\xc3\"]", "not valid JSON: invalid UTF-8 in string at offset 2"},
        std::pair{"[\"\xc0\xaf\"]", "not valid JSON: invalid UTF-8 in string at offset 2"},
        std::pair{"[\"\xe0\x80\xaf\"]", "not valid JSON: invalid UTF-8 in string at offset 2"},
        std::pair{"[\"\xed\xa0\x80\"]", "not valid JSON: invalid UTF-8 in string at offset 2"},
        std::pair{"[\"\xf4\x90\x80\x80\"]", "not valid JSON: invalid UTF-8 in string at offset 2"},
        std::pair{"\xff{}", "not valid JSON: unexpected character at offset 0"},
        std::pair{"{\"\xff\": 1}", "not valid JSON: invalid UTF-8 in string at offset 2"}));

TEST(JsonReader, LimitsNesting) {
    const int limit = Document::kMaxDepth;
    // Exactly kMaxDepth nested arrays parse, and one level more fails as too deep.
    EXPECT_TRUE(Parsed(QByteArray(limit, '[') + QByteArray(limit, ']')).ok());
    const Parsed deep(QByteArray(limit + 1, '[') + QByteArray(limit + 1, ']'));
    ASSERT_FALSE(deep.ok());
    EXPECT_TRUE(deep.error().startsWith(QStringLiteral("not valid JSON: nesting too deep")));
    // Far deeper input, left unclosed, must also be refused, for arrays and for objects alike.
    EXPECT_FALSE(Parsed(QByteArray(100000, '[')).ok());
    QByteArray objects;
    for (int i = 0; i < 100000; ++i) {
        objects += "{\"a\":";
    }
    EXPECT_FALSE(Parsed(objects).ok());
}

TEST(JsonReader, LongStringsCrossTheWordScanCorrectly) {
    // A special byte at every position relative to the 8-byte scan.
    for (int length = 0; length < 40; ++length) {
        const QByteArray prefix = "[\"" + QByteArray(length, 'a');
        EXPECT_FALSE(Parsed(prefix + "\"bcdefghijklmnop\"]").ok()) << length;  // ends early
        EXPECT_FALSE(Parsed(prefix + "\nbcdefghijklmnop\"]").ok()) << length;  // control
        EXPECT_FALSE(Parsed(prefix + "\x80"
                                     "bcdefghijklmnop\"]")
                         .ok())
            << length;                                                          // bad UTF-8
        EXPECT_FALSE(Parsed(prefix + "\\qbcdefghijklmnop\"]").ok()) << length;  // bad escape
        // 0x7f is allowed in a string, while any byte below 0x20 is not.
        EXPECT_FALSE(Parsed(prefix + "\x7f\x1f\"]").ok()) << length;            // 0x1f is a control
        // The valid string mixes an escape, a two-byte UTF-8 sequence and 0x7f between plain runs,
        // so the decoded text must join the runs around them at every alignment.
        const Parsed p(prefix + "\\n\xc3\xa9\x7f" + QByteArray(length, 'b') + "\"]");
        ASSERT_TRUE(p.ok()) << length;
        EXPECT_EQ(p.root().firstChild().toString(), QString(length, QLatin1Char('a')) +
                                                        QStringLiteral("\n\u00e9\x7f") +
                                                        QString(length, QLatin1Char('b')));
    }
}

// ---- key matching and values through the record reader ----------------------------------

TEST(JsonReader, SnakeCaseConversionOfAsciiKeysAgreesWithTheTextVersion) {
    // The keys cover doubled, leading and trailing underscores, an empty key, digits and capitals;
    // the byte version must give the same text as the QString version for each.
    const char* keys[] = {"pixel_width", "PIXEL_WIDTH", "pixelWidth", "_a_b_", "__",    "",
                          "a__b",        "is_3d_x",     "x_",         "_x",    "A_B_C", "aB_cD",
                          "_",           "a_b_c_d_e"};
    for (const char* key : keys) {
        // 64 bytes is enough for every key here; the byte version writes into out and returns the
        // number of bytes used.
        char out[64];
        const qsizetype length = keyFromSnakeCase(QByteArrayView(key), out);
        EXPECT_EQ(QString::fromLatin1(out, length), keyFromSnakeCase(QString::fromLatin1(key)))
            << key;
    }
}

namespace {

struct Sample {
    QString name;
    qint64 count = 0;
    QByteArray data;
    bool operator==(const Sample&) const = default;
};

template <class V, RecordRef<Sample> S>
void describe(V& v, S& sample) {
    v.required("display_name", sample.name);
    v.required("item_count", sample.count);
    v.required("image_data", sample.data);
}

}  // namespace

TEST(JsonReader, MatchesEscapedAndNonAsciiKeysThroughTheSlowPath) {
    const Result<Sample> sample = decodeDocument<Sample>(
        R"({"display\u005fname": "n", "ITEM_COUNT": 2, "image_data": "UE5H"})");
    ASSERT_TRUE(sample.ok()) << sample.error().description.toStdString();
    EXPECT_EQ(sample.value(), (Sample{QStringLiteral("n"), 2, QByteArray("PNG")}));
    // A long key (over the inline buffer) still matches.
    const QByteArray longKey = "{\"" + QByteArray(60, '_') + "display_name" +
                               "\": \"x\", \"item_count\": 1, \"image_data\": \"\"}";
    const Result<Sample> other = decodeDocument<Sample>(longKey);
    EXPECT_FALSE(other.ok());  // leading underscores are kept, so the key does not match
    EXPECT_EQ(other.error().description, QStringLiteral("missing key \"display_name\""));
}

TEST(JsonReader, FirstOfDuplicateKeysWins) {
    // Neither the later item_count nor itemCount replaces the value read first, so count stays 1.
    const Result<Sample> sample = decodeDocument<Sample>(
        R"({"item_count": 1, "itemCount": 2, "item_count": 3, "display_name": "", "image_data": ""})");
    ASSERT_TRUE(sample.ok());
    EXPECT_EQ(sample.value().count, 1);
}

TEST(JsonReader, Base64WithEscapedSlashesAsFoundationWritesIt) {
    // "+/8=" is 0xFB 0xFF; JSONEncoder on macOS escapes "/" by default.
    const Result<Sample> sample =
        decodeDocument<Sample>(R"({"display_name": "", "item_count": 0, "image_data": "+\/8="})");
    ASSERT_TRUE(sample.ok()) << sample.error().description.toStdString();
    EXPECT_EQ(sample.value().data, QByteArray("\xfb\xff"));
}

TEST(JsonReader, TopLevelMustBeAnObject) {
    // Any top value that is not an object gets the same message, whatever the record's keys.
    for (const char* text : {"[]", "1", "\"x\"", "null"}) {
        const Result<Sample> sample = decodeDocument<Sample>(text);
        ASSERT_FALSE(sample.ok());
        EXPECT_EQ(sample.error().description, QStringLiteral("not a JSON object at the top level"));
    }
}
