#pragma once

// The JSON writer of project files and reports: a small tree of values built by the
// encoders and written in one pass, with every object's keys in ascending order. The text
// is the same as QJsonDocument::toJson gives for the same values (Indented: four spaces per
// level, "key": value; Compact: no whitespace), but strings known to be plain ASCII (Base64,
// UUIDs, dates) are copied once instead of being widened to UTF-16 and escaped.

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <utility>
#include <vector>

namespace tavorin::json {

class OutputValue {
public:
    struct Member;

    static OutputValue integer(qint64 value);
    // A finite real; whole numbers up to 2^53 are written as integers, like QJsonValue.
    static OutputValue real(double value);
    static OutputValue boolean(bool value);
    // Text, escaped as QJsonDocument escapes it (lone surrogates as \uXXXX).
    static OutputValue string(const QString& text);
    // ASCII text that needs no escaping (no control characters, '"' or '\'): written as is.
    static OutputValue asciiString(QByteArray text);
    static OutputValue array(std::vector<OutputValue> elements);
    // Members with keys that need no escaping; written in ascending order of their keys.
    static OutputValue object(std::vector<Member> members);

    OutputValue() = default;

private:
    friend class Serializer;
    enum class Kind : quint8 { literal, quoted, array, object };

    Kind kind_ = Kind::literal;
    QByteArray text_ = QByteArrayLiteral("null");  // literal: JSON text; quoted: between quotes
    std::vector<OutputValue> elements_;
    std::vector<Member> members_;
};

struct OutputValue::Member {
    QLatin1StringView key;
    OutputValue value;
};

// The document text of an object (or any value), pretty-printed or compact, ending with a
// newline when pretty-printed (as QJsonDocument::toJson does).
QByteArray serialize(const OutputValue& value, bool prettyPrinted);

}  // namespace tavorin::json
