/*
 * Checks that serialize turns an OutputValue tree into the same bytes QJsonDocument writes for an
 * equal QJsonObject, in both the indented and the compact layout. Each test builds the two trees
 * side by side and compares their text. Any difference in escaping, number formatting, key order
 * or whitespace therefore fails.
 */
#include "model/json_writer.h"
#include "model/json_coding.h"
#include "support/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace tavorin;
using namespace tavorin::json;

namespace {

// The same values as a QJsonObject and as an OutputValue.
struct Pair {
    QJsonObject qt;
    std::vector<OutputValue::Member> ours;
};

// Renders an object with QJsonDocument's own writer, picking the indented or compact layout to
// match serialize's pretty flag.
QByteArray qtText(const QJsonObject& object, bool pretty) {
    return QJsonDocument(object).toJson(pretty ? QJsonDocument::Indented : QJsonDocument::Compact);
}

}  // namespace

TEST(JsonWriter, WritesWhatQJsonDocumentWrites) {
    // Covers each character JSON must escape, the slash and DEL that need none, and non-ASCII
    // text. It also holds a character outside the basic plane, stored as a surrogate pair, and two
    // lone surrogates kept apart by 'x' so they cannot join into a pair.
    const QString tricky = QStringLiteral("q\"b\\s/ \b\f\n\r\t\x01\x1f\x7f caf\u00e9 \u20ac ") +
                           QString::fromUtf8("\xf0\x9f\x98\x80") + QChar(0xD800) +
                           QLatin1Char('x') + QChar(0xDC00);
    // The reals include negative zero, the smallest normal double, powers of ten on both sides of
    // 1e15 and 1e-4, 2^53 + 1 (which rounds to 2^53 as a double), and plus and minus 2^63.
    const QList<double> reals = {0.5,
                                 29.97,
                                 -1.25e-7,
                                 1e300,
                                 3.0,
                                 -0.0,
                                 1e20,
                                 std::numeric_limits<double>::min(),
                                 9007199254740993.0,
                                 -9223372036854775808.0,
                                 9223372036854775808.0,
                                 1e15,
                                 -1e15,
                                 1e16,
                                 123456789012345677.0,
                                 0.0001,
                                 0.00001};
    for (const bool pretty : {true, false}) {
        QJsonObject qtObject;
        std::vector<OutputValue::Member> members;
        // Members are added out of key order ("text" before "b" and "a"). QJsonObject keeps its
        // keys sorted, so the two texts agree only if serialize also writes object members in
        // sorted order.
        qtObject.insert(QStringLiteral("text"), tricky);
        members.push_back({QLatin1StringView("text"), OutputValue::string(tricky)});
        qtObject.insert(QStringLiteral("empty_array"), QJsonArray());
        members.push_back({QLatin1StringView("empty_array"), OutputValue::array({})});
        qtObject.insert(QStringLiteral("empty_object"), QJsonObject());
        members.push_back({QLatin1StringView("empty_object"), OutputValue::object({})});
        qtObject.insert(QStringLiteral("b"), true);
        members.push_back({QLatin1StringView("b"), OutputValue::boolean(true)});
        // Written as -9223372036854775807 - 1 because 9223372036854775808 does not fit a 64-bit
        // signed literal, so negating it would not give the minimum.
        qtObject.insert(QStringLiteral("a"), qint64(-9223372036854775807 - 1));
        members.push_back({QLatin1StringView("a"), OutputValue::integer(-9223372036854775807 - 1)});
        QJsonArray qtReals;
        std::vector<OutputValue> ourReals;
        for (double r : reals) {
            qtReals.append(r);
            ourReals.push_back(OutputValue::real(r));
        }
        QJsonObject nested{{"x", 1}, {"inner", QJsonArray{QJsonObject{{"k", false}}}}};
        std::vector<OutputValue> innerElements;
        innerElements.push_back(
            OutputValue::object({{QLatin1StringView("k"), OutputValue::boolean(false)}}));
        std::vector<OutputValue::Member> nestedMembers;
        nestedMembers.push_back({QLatin1StringView("x"), OutputValue::integer(1)});
        nestedMembers.push_back(
            {QLatin1StringView("inner"), OutputValue::array(std::move(innerElements))});
        qtObject.insert(QStringLiteral("reals"), qtReals);
        members.push_back({QLatin1StringView("reals"), OutputValue::array(std::move(ourReals))});
        qtObject.insert(QStringLiteral("nested"), nested);
        members.push_back(
            {QLatin1StringView("nested"), OutputValue::object(std::move(nestedMembers))});
        qtObject.insert(QStringLiteral("ascii"), QStringLiteral("QUJD"));
        members.push_back({QLatin1StringView("ascii"), OutputValue::asciiString("QUJD")});

        EXPECT_EQ(serialize(OutputValue::object(std::move(members)), pretty),
                  qtText(qtObject, pretty))
            << (pretty ? "indented" : "compact");
    }
}

TEST(JsonWriter, AnEmptyObject) {
    // The indented form of an empty object still breaks the line after the brace and ends with a
    // newline; the compact form has neither.
    EXPECT_EQ(serialize(OutputValue::object({}), true), QByteArray("{\n}\n"));
    EXPECT_EQ(serialize(OutputValue::object({}), false), QByteArray("{}"));
}
