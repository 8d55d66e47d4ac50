#include "model/json_coding.h"

#include "model/message_text.h"

#include <QSet>

#include <array>
#include <cmath>
#include <cstring>

namespace tavorin {

namespace {

inline char16_t unit(QChar c) {
    return c.unicode();
}
inline char16_t unit(char c) {
    return char16_t(static_cast<unsigned char>(c));
}

template <class Text>
std::optional<QUuid> uuidFromText(Text text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = unit(text[i]);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') {
                return std::nullopt;
            }
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                     (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

constexpr std::array<qint8, 256> makeBase64Table() {
    std::array<qint8, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = qint8(i);
        table['a' + i] = qint8(26 + i);
    }
    for (int i = 0; i < 10; ++i) {
        table['0' + i] = qint8(52 + i);
    }
    table['+'] = 62;
    table['/'] = 63;
    return table;
}

constexpr std::array<qint8, 256> kBase64Table = makeBase64Table();

inline int base64Digit(char16_t c) {
    return c < 256 ? kBase64Table[c] : -1;
}

template <class Text>
std::optional<QByteArray> bytesFromBase64Text(Text text) {
    const qsizetype size = text.size();
    if (size % 4 != 0) {
        return std::nullopt;
    }
    if (size == 0) {
        return QByteArray("");
    }
    qsizetype padding = 0;
    if (unit(text[size - 1]) == u'=') {
        padding = unit(text[size - 2]) == u'=' ? 2 : 1;
    }
    QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
    char* dst = out.data();
    const auto* src = text.data();
    const qsizetype fullQuads = (size - (padding ? 4 : 0)) / 4;
    for (qsizetype q = 0; q < fullQuads; ++q, src += 4) {
        const int a = base64Digit(unit(src[0]));
        const int b = base64Digit(unit(src[1]));
        const int c = base64Digit(unit(src[2]));
        const int d = base64Digit(unit(src[3]));
        if ((a | b | c | d) < 0) {
            return std::nullopt;
        }
        const quint32 bits =
            (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
        dst[0] = char(bits >> 16);
        dst[1] = char(bits >> 8);
        dst[2] = char(bits);
        dst += 3;
    }
    if (padding) {
        const int a = base64Digit(unit(src[0]));
        const int b = base64Digit(unit(src[1]));
        const int c = padding == 1 ? base64Digit(unit(src[2])) : 0;
        if ((a | b | c) < 0) {
            return std::nullopt;
        }
        const quint32 bits = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6);
        *dst++ = char(bits >> 16);
        if (padding == 1) {
            *dst++ = char(bits >> 8);
        }
    }
    return out;
}

}  // namespace

QString uuidString(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromString(QStringView text) {
    return uuidFromText(text);
}

std::optional<QUuid> uuidFromString(QByteArrayView latin1) {
    return uuidFromText(latin1);
}

QString base64String(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> bytesFromBase64(QStringView text) {
    return bytesFromBase64Text(text);
}

std::optional<QByteArray> bytesFromBase64(QByteArrayView text) {
    return bytesFromBase64Text(text);
}

namespace json {

QString KeyPath::toString() const {
    // Collect the chain from the top down.
    QVarLengthArray<const KeyPath*, 16> chain;
    for (const KeyPath* p = this; p && p->parent_; p = p->parent_) {
        chain.append(p);
    }
    QString text;
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        const KeyPath* p = chain[i];
        if (p->index_ >= 0) {
            text += QLatin1Char('[') + QString::number(p->index_) + QLatin1Char(']');
        } else {
            if (!text.isEmpty()) {
                text += QLatin1Char('.');
            }
            text += p->key_;
        }
    }
    return text;
}

QString KeyPath::describe(const QString& problem) const {
    const QString path = toString();
    return path.isEmpty() ? problem : path + QStringLiteral(": ") + problem;
}

// ---- snake-case keys -------------------------------------------------------------------

namespace {

// The key conversion on a sequence of characters; `lower`/`upper` map one character.
// Each resulting character (or string) is handed to `put`.
template <class Text, class Put, class Lower, class Upper>
void convertFromSnakeCase(Text key, Put put, Lower lower, Upper upper) {
    const qsizetype size = key.size();
    qsizetype first = 0;
    while (first < size && unit(key[first]) == u'_') {
        ++first;
    }
    if (first == size) {
        for (qsizetype i = 0; i < size; ++i) {
            put(key[i]);  // empty, or only underscores
        }
        return;
    }
    qsizetype last = size - 1;
    while (last > first && unit(key[last]) == u'_') {
        --last;
    }
    bool hasInnerUnderscore = false;
    for (qsizetype i = first; i <= last; ++i) {
        hasInnerUnderscore = hasInnerUnderscore || unit(key[i]) == u'_';
    }
    for (qsizetype i = 0; i < first; ++i) {
        put(key[i]);
    }
    if (!hasInnerUnderscore) {
        for (qsizetype i = first; i <= last; ++i) {
            put(key[i]);  // one word: kept as written
        }
    } else {
        bool firstWord = true;
        qsizetype i = first;
        while (i <= last) {
            if (unit(key[i]) == u'_') {
                ++i;
                continue;
            }
            bool wordStart = true;
            for (; i <= last && unit(key[i]) != u'_'; ++i) {
                put(!firstWord && wordStart ? upper(key[i]) : lower(key[i]));
                wordStart = false;
            }
            firstWord = false;
        }
    }
    for (qsizetype i = last + 1; i < size; ++i) {
        put(key[i]);
    }
}

}  // namespace

QString keyFromSnakeCase(const QString& key) {
    if (!key.contains(QLatin1Char('_'))) {
        return key;
    }
    QString result;
    result.reserve(key.size());
    // Unicode case mapping as QString does it (a character may map to several).
    convertFromSnakeCase(
        QStringView(key), [&result](const auto& s) { result += s; },
        [](QChar c) { return QString(c).toLower(); }, [](QChar c) { return QString(c).toUpper(); });
    return result;
}

qsizetype keyFromSnakeCase(QByteArrayView asciiKey, char* out) {
    qsizetype length = 0;
    convertFromSnakeCase(
        asciiKey, [&](char c) { out[length++] = c; },
        [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; },
        [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return length;
}

// ---- writing --------------------------------------------------------------------------

OutputValue encodeValue(Failure& f, const KeyPath& path, double v) {
    if (!std::isfinite(v)) {
        f.fail(path,
               QStringLiteral("the value %1 is not a finite number and cannot be written").arg(v));
        return {};
    }
    return OutputValue::real(v);
}

OutputValue encodeValue(Failure&, const KeyPath&, const QUuid& v) {
    return OutputValue::asciiString(v.toByteArray(QUuid::WithoutBraces).toUpper());
}

OutputValue encodeValue(Failure& f, const KeyPath& path, const QDateTime& v) {
    Result<QString> text = DateCoding::format(v);
    if (!text) {
        f.fail(path, text.error().description);
        return {};
    }
    return OutputValue::asciiString(text.value().toLatin1());
}

OutputValue encodeValue(Failure&, const KeyPath&, const QByteArray& v) {
    return OutputValue::asciiString(v.toBase64());
}

// ---- reading --------------------------------------------------------------------------

QString expectedProblem(const char* what) {
    return QStringLiteral("expected ") + QLatin1StringView(what);
}

QString unknownValueProblem(const Node& v) {
    if (v.type() == Node::Type::string) {
        return QStringLiteral("unknown value ") + quoted(v.toString());
    }
    return QStringLiteral("unknown value %1").arg(v.toInteger().value_or(0));
}

void decodeValue(Failure& f, const KeyPath& path, const Node& v, qint64& out) {
    if (const std::optional<qint64> value = v.toInteger()) {
        out = *value;
        return;
    }
    const bool wholeNumber = v.type() == Node::Type::real && std::trunc(v.toDouble()) == v.toDouble();
    f.fail(path, wholeNumber ? QStringLiteral("integer out of range") : expectedProblem("an integer"));
}

void decodeValue(Failure& f, const KeyPath& path, const Node& v, double& out) {
    if (!v.isNumber()) {
        f.fail(path, expectedProblem("a number"));
        return;
    }
    out = v.toDouble();
}

void decodeValue(Failure& f, const KeyPath& path, const Node& v, bool& out) {
    if (v.type() != Node::Type::boolean) {
        f.fail(path, expectedProblem("a boolean"));
        return;
    }
    out = v.toBool();
}

void decodeValue(Failure& f, const KeyPath& path, const Node& v, QString& out) {
    if (v.type() != Node::Type::string) {
        f.fail(path, expectedProblem("a string"));
        return;
    }
    out = v.toString();
}

void decodeValue(Failure& f, const KeyPath& path, const Node& v, QUuid& out) {
    if (v.type() != Node::Type::string) {
        f.fail(path, expectedProblem("a UUID string"));
        return;
    }
    const std::optional<QByteArrayView> raw = v.unescapedUtf8();
    const std::optional<QUuid> id = raw ? uuidFromString(*raw) : uuidFromString(v.toString());
    if (!id) {
        f.fail(path, QStringLiteral("malformed UUID ") + quoted(v.toString()));
        return;
    }
    out = *id;
}

void decodeValue(Failure& f, const KeyPath& path, const Node& v, QDateTime& out) {
    if (v.type() != Node::Type::string) {
        f.fail(path, expectedProblem("a date string"));
        return;
    }
    Result<QDateTime> date = DateCoding::parse(v.toString());
    if (!date) {
        f.fail(path, date.error().description);
        return;
    }
    out = std::move(date).value();
}

void decodeValue(Failure& f, const KeyPath& path, const Node& v, QByteArray& out) {
    if (v.type() != Node::Type::string) {
        f.fail(path, expectedProblem("a Base64 string"));
        return;
    }
    // Straight from the file's bytes unless the string holds escapes (such as "\/").
    const std::optional<QByteArrayView> raw = v.unescapedUtf8();
    std::optional<QByteArray> bytes = raw ? bytesFromBase64(*raw) : bytesFromBase64(v.toString());
    if (!bytes) {
        f.fail(path, QStringLiteral("malformed Base64"));
        return;
    }
    out = std::move(*bytes);
}

ObjectReader::ObjectReader(Failure& failure, const KeyPath& path, const Node& object)
    : failure_(failure), path_(path) {
    members_.reserve(object.childCount());
    for (Node child = object.firstChild(); child.type() != Node::Type::missing;
         child = child.next()) {
        Member& member = members_.emplace_back();
        member.value = child;
        const std::optional<QByteArrayView> raw = child.unescapedKeyUtf8();
        bool ascii = raw && raw->size() <= qsizetype(sizeof(member.ascii));
        for (qsizetype i = 0; ascii && i < raw->size(); ++i) {
            ascii = static_cast<unsigned char>((*raw)[i]) < 0x80;
        }
        if (ascii) {
            member.isAscii = true;
            member.asciiLength = quint8(keyFromSnakeCase(*raw, member.ascii));
        } else {
            member.other = keyFromSnakeCase(child.key());
        }
    }
    refuseDuplicateKeys();
}

QString ObjectReader::convertedKey(const Member& member) {
    return member.isAscii ? QString::fromLatin1(member.ascii, member.asciiLength) : member.other;
}

void ObjectReader::refuseDuplicateKeys() {
    constexpr qsizetype kPairwiseUpTo = 32;  // larger objects are checked through a hash
    const auto sameKey = [](const Member& a, const Member& b) {
        if (a.isAscii && b.isAscii) {
            return a.asciiLength == b.asciiLength &&
                   std::memcmp(a.ascii, b.ascii, a.asciiLength) == 0;
        }
        return convertedKey(a) == convertedKey(b);
    };
    QSet<QString> seen;
    for (qsizetype i = 0; i < members_.size(); ++i) {
        bool duplicate = false;
        if (members_.size() <= kPairwiseUpTo) {
            for (qsizetype j = 0; j < i && !duplicate; ++j) {
                duplicate = sameKey(members_[j], members_[i]);
            }
        } else {
            const QString key = convertedKey(members_[i]);
            duplicate = seen.contains(key);
            seen.insert(key);
        }
        if (duplicate) {
            failure_.fail(path_, QStringLiteral("duplicate key ") + quoted(members_[i].value.key()));
            return;
        }
    }
}

QString ObjectReader::missingKeyProblem(Key key) {
    return QStringLiteral("missing key \"") + key.view() + QLatin1Char('"');
}

Node ObjectReader::find(Key key) const {
    const QLatin1StringView field = key.fieldName();
    for (const Member& member : members_) {
        if (member.isAscii) {
            if (member.asciiLength == field.size() &&
                std::memcmp(member.ascii, field.data(), size_t(field.size())) == 0) {
                return member.value;
            }
        } else if (member.other == field) {
            return member.value;
        }
    }
    return {};
}

}  // namespace json
}  // namespace tavorin
