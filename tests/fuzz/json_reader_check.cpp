// The check of json_reader_fuzzer: the JSON reader of project files against
// QJsonDocument::fromJson.
// Both must accept and reject the same texts (top-level objects and arrays) and, when both
// accept, read the same values. Differences by design, where ours is the strict one (as
// RFC 8259 and Foundation's JSONSerialization, which wrote the original files, are):
// - raw control characters (U+0000 to U+001F) inside strings: Qt accepts them;
// - a backslash followed by a character that starts no JSON escape: Qt accepts some;
// - numbers outside the JSON grammar, such as "3840." or "1.e5": Qt accepts some;
// - numbers too small for a double, such as "18e-0839": ours reads zero (or the nearest
//   subnormal), Qt refuses them as illegal numbers.
// Where a key appears more than once in an object, which value QJsonDocument keeps depends
// on its sort (the last one, in simple cases), so such members are not compared; our record
// reader takes the first. And one Qt quirk, reproduced before comparing: QJsonDocument drops a
// U+FEFF written as raw UTF-8 at the start of a string without escapes (it decodes with
// QString::fromUtf8, which takes it for a byte order mark); ours keeps it.

#include "fuzz/fuzz_checks.h"

#include "model/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tavorin::testing {
namespace {

using namespace tavorin::json;

const QJsonValue kDuplicate(QStringLiteral("<duplicate key: not compared>"));

QString asQtReads(const QString& text, std::optional<QByteArrayView> raw) {
    if (raw && raw->startsWith("\xEF\xBB\xBF")) {
        return text.mid(1);
    }
    return text;
}

// A number as one representation: a whole number within 64 bits as an integer, any other as
// a double. QJsonDocument stores some whole doubles (3800000000000004000.0) as integers, and
// QJsonValue's == calls an integer and a double of the same value different.
QJsonValue byValue(const QJsonValue& number) {
    const qint64 a = number.toInteger(0);
    const qint64 b = number.toInteger(1);
    return a == b ? QJsonValue(a) : QJsonValue(number.toDouble());
}

QJsonValue toQt(const Node& node) {
    switch (node.type()) {
        case Node::Type::missing:
        case Node::Type::null:
            return QJsonValue(QJsonValue::Null);
        case Node::Type::boolean:
            return node.toBool();
        case Node::Type::integer:
            return byValue(QJsonValue(*node.toInteger()));
        case Node::Type::real:
            return byValue(node.toDouble());
        case Node::Type::string:
            return asQtReads(node.toString(), node.unescapedUtf8());
        case Node::Type::array: {
            QJsonArray array;
            for (Node n = node.firstChild(); n.type() != Node::Type::missing; n = n.next()) {
                array.append(toQt(n));
            }
            return array;
        }
        case Node::Type::object: {
            QJsonObject object;
            for (Node n = node.firstChild(); n.type() != Node::Type::missing; n = n.next()) {
                const QString key = asQtReads(n.key(), n.unescapedKeyUtf8());
                object.insert(key, object.contains(key) ? kDuplicate : toQt(n));
            }
            return object;
        }
    }
    return {};
}

// Qt's value with every object rebuilt by insertion, so that members are in key order
// (QJsonDocument sorts the keys as written, before dropping a leading U+FEFF).
QJsonValue canonical(const QJsonValue& value) {
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray()) {
            array.append(canonical(element));
        }
        return array;
    }
    if (value.isObject()) {
        const QJsonObject source = value.toObject();
        QJsonObject object;
        for (auto it = source.begin(); it != source.end(); ++it) {
            object.insert(it.key(), canonical(it.value()));
        }
        return object;
    }
    return value.isDouble() ? byValue(value) : value;
}

// Qt's value with the members that ours marks as duplicates marked the same way.
QJsonValue withDuplicatesMarked(const QJsonValue& qt, const QJsonValue& ours) {
    if (qt.isArray() && ours.isArray() && qt.toArray().size() == ours.toArray().size()) {
        QJsonArray array;
        for (qsizetype i = 0; i < qt.toArray().size(); ++i) {
            array.append(withDuplicatesMarked(qt.toArray()[i], ours.toArray()[i]));
        }
        return array;
    }
    if (qt.isObject() && ours.isObject()) {
        QJsonObject object = qt.toObject();
        const QJsonObject oursObject = ours.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QJsonValue mine = oursObject.value(it.key());
            it.value() = mine == kDuplicate ? kDuplicate : withDuplicatesMarked(it.value(), mine);
        }
        return object;
    }
    return qt;
}

// Whether the number around `offset` underflows a double: the text is a number in the JSON
// grammar whose magnitude is below the smallest normal double.
bool isUnderflowAt(const QByteArray& text, qsizetype offset) {
    const auto inNumber = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    qsizetype begin = std::clamp<qsizetype>(offset, 0, text.size());
    while (begin > 0 && inNumber(text[begin - 1])) {
        --begin;
    }
    qsizetype end = begin;
    while (end < text.size() && inNumber(text[end])) {
        ++end;
    }
    const std::string number = text.mid(begin, end - begin).toStdString();
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    return !number.empty() && errno == ERANGE && !std::isinf(value);
}

QString differ(const char* what, const QByteArray& text, const QString& detail) {
    const QByteArray start(text.constData(), std::min<qsizetype>(text.size(), 200));  // a copy
    return QStringLiteral("JSON readers differ: %1 (%2)\n%3")
        .arg(QLatin1String(what), detail, QString::fromUtf8(start));
}

}  // namespace

std::optional<QString> checkJsonReaders(const QByteArray& text) {
    const Result<Document> ours = Document::parse(text);
    QJsonParseError qtError{};
    const QJsonDocument qt = QJsonDocument::fromJson(text, &qtError);
    const bool qtOk = qtError.error == QJsonParseError::NoError;

    if (ours) {
        const Node root = ours.value().root();
        const bool container =
            root.type() == Node::Type::object || root.type() == Node::Type::array;
        if (!container) {
            return std::nullopt;  // Qt reads only documents whose top level is an object or an array
        }
        if (!qtOk && qtError.error == QJsonParseError::IllegalNumber &&
            isUnderflowAt(text, qtError.offset)) {
            return std::nullopt;
        }
        if (!qtOk) {
            return differ("only ours accepts", text, qtError.errorString());
        }
        const QJsonValue value = toQt(root);
        const QJsonValue qtValue = withDuplicatesMarked(
            canonical(qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array())), value);
        if (value != qtValue) {
            // Show where the two readings part.
            const auto compact = [](const QJsonValue& v) {
                return v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                    : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
            };
            const QByteArray a = compact(value);
            const QByteArray b = compact(qtValue);
            qsizetype at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at]) {
                ++at;
            }
            return differ("values differ", text,
                   QStringLiteral("ours: ...%1 / Qt: ...%2")
                       .arg(QString::fromUtf8(a.mid(std::max<qsizetype>(0, at - 40), 80)),
                            QString::fromUtf8(b.mid(std::max<qsizetype>(0, at - 40), 80))));
        }
    } else if (qtOk) {
        static const QStringList strictOnPurpose = {
            QStringLiteral("not valid JSON: control character in string"),
            QStringLiteral("not valid JSON: invalid escape sequence"),
            QStringLiteral("not valid JSON: invalid number"),
        };
        for (const QString& problem : strictOnPurpose) {
            if (ours.error().description.startsWith(problem)) {
                return std::nullopt;
            }
        }
        return differ("only Qt accepts", text, ours.error().description);
    }
    return std::nullopt;
}

}  // namespace tavorin::testing
