#pragma once

// Keyed JSON coding shared by the project file and the report.
//
// Each record describes its keys once, in a function template
//
//     template <class V, RecordRef<Canvas> C> void describe(V& v, C& canvas) {
//         v.required("id", canvas.id);
//         v.withDefault("screen_mode", canvas.screenMode, CanvasScreenMode::single);
//         v.optional("notes", canvas.notes);
//     }
//
// and the same description drives both directions: ObjectWriter writes required and
// defaulted keys always, optional keys only when they hold a value and neutral keys (added
// to the format later, so older files stay byte for byte the same) only when they differ
// from their neutral value; ObjectReader matches
// the file's keys after converting them from snake case, treats null as missing, fills in
// defaults and reports the first failure with its key path. Keys are given in snake case.
//
// Values: qint64 (JSON integer, never through double), double (finite only), bool, QString,
// QUuid (upper-case 8-4-4-4-12), QDateTime (DateCoding), QByteArray (standard Base64),
// enumerations with EnumTraits (raw value), records with a describe(), QList of any of these.

#include "model/date_coding.h"
#include "model/enum_traits.h"
#include "model/json_reader.h"
#include "model/json_writer.h"
#include "model/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVarLengthArray>

#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavorin {

// `RecordRef<R> P`: P is R or const R, so one describe() serves reading and writing.
template <class P, class R>
concept RecordRef = std::same_as<std::remove_const_t<P>, R>;

// UUID text of files and reports: 36 characters, upper-case hexadecimal, no braces.
QString uuidString(const QUuid& id);
// Strict reading of that form (either letter case): exactly 8-4-4-4-12 hexadecimal digits.
std::optional<QUuid> uuidFromString(QStringView text);
std::optional<QUuid> uuidFromString(QByteArrayView latin1);

// Standard Base64 with "=" padding, no line breaks.
QString base64String(const QByteArray& bytes);
// Strict reading: only the RFC 4648 alphabet, length a multiple of 4, at most two "=" and
// only at the end. Bits beyond the last whole byte are ignored.
std::optional<QByteArray> bytesFromBase64(QStringView text);
std::optional<QByteArray> bytesFromBase64(QByteArrayView text);

namespace json {

// A key written as a string literal in snake case ("pixel_width").
// The field name it matches is formed at compile time: each "_" dropped and the letter after
// it upper-cased ("pixelWidth").
struct Key {
    const char* text;
    qsizetype size;
    char field[40] = {};
    qsizetype fieldSize = 0;

    template <std::size_t N>
    consteval Key(const char (&literal)[N]) : text(literal), size(qsizetype(N - 1)) {
        static_assert(N - 1 < sizeof(field));
        bool upper = false;
        for (std::size_t i = 0; i + 1 < N; ++i) {
            if (literal[i] == '_') {
                upper = true;
                continue;
            }
            const char c = literal[i];
            field[fieldSize++] = upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            upper = false;
        }
    }
    QLatin1StringView view() const { return QLatin1StringView(text, size); }
    QLatin1StringView fieldName() const { return QLatin1StringView(field, fieldSize); }
};

// Where a value sits in the document, for error texts: "sources[2].pixel_width". A path
// refers to its parent, so it is built on the stack while descending and never outlives it.
class KeyPath {
public:
    KeyPath() = default;
    KeyPath child(Key key) const { return KeyPath(this, key.view(), -1); }
    KeyPath element(qsizetype index) const { return KeyPath(this, {}, index); }
    QString toString() const;
    // "<path>: <problem>", or just the problem at the top level.
    QString describe(const QString& problem) const;

private:
    KeyPath(const KeyPath* parent, QLatin1StringView key, qsizetype index)
        : parent_(parent), key_(key), index_(index) {}
    const KeyPath* parent_ = nullptr;
    QLatin1StringView key_;
    qsizetype index_ = -1;
};

// The first failure of a walk over a document; every later step does nothing once set.
class Failure {
public:
    bool failed() const { return description_.has_value(); }
    const QString& description() const { return *description_; }
    void fail(const KeyPath& path, const QString& problem) {
        if (!description_) {
            description_ = path.describe(problem);
        }
    }

private:
    std::optional<QString> description_;
};

// Snake-case key of a file converted for matching: split at "_", first word
// lower-cased, later words capitalised, joined; a key without "_" is kept as written.
// Leading and trailing underscores are kept and empty words skipped.
QString keyFromSnakeCase(const QString& key);
// The same for an ASCII key, written to `out` (room for key.size() characters); returns the
// length of the result.
qsizetype keyFromSnakeCase(QByteArrayView asciiKey, char* out);

// ---- writing --------------------------------------------------------------------------

inline OutputValue encodeValue(Failure&, const KeyPath&, qint64 v) {
    return OutputValue::integer(v);
}
inline OutputValue encodeValue(Failure&, const KeyPath&, bool v) {
    return OutputValue::boolean(v);
}
inline OutputValue encodeValue(Failure&, const KeyPath&, const QString& v) {
    return OutputValue::string(v);
}
OutputValue encodeValue(Failure& f, const KeyPath& path, double v);
OutputValue encodeValue(Failure& f, const KeyPath& path, const QUuid& v);
OutputValue encodeValue(Failure& f, const KeyPath& path, const QDateTime& v);
OutputValue encodeValue(Failure& f, const KeyPath& path, const QByteArray& v);

template <class E>
requires std::is_enum_v<E> OutputValue encodeValue(Failure&, const KeyPath&, E v) {
    if constexpr (std::is_same_v<typename EnumTraits<E>::Raw, int>) {
        return OutputValue::integer(rawValue(v));
    } else {
        const std::string_view raw = rawValue(v);
        return OutputValue::asciiString(QByteArray(raw.data(), qsizetype(raw.size())));
    }
}

template <class T>
OutputValue encodeValue(Failure& f, const KeyPath& path, const QList<T>& list);

template <class T>
requires(!std::is_enum_v<T>) OutputValue
    encodeValue(Failure& f, const KeyPath& path, const T& record);

// Collects one record's keys into a JSON object.
class ObjectWriter {
public:
    ObjectWriter(Failure& failure, const KeyPath& path) : failure_(failure), path_(path) {}
    ObjectWriter(Failure&, const KeyPath&&) = delete;  // the path must outlive the writer

    template <class T>
    void required(Key key, const T& value) {
        put(key, value);
    }
    template <class T>
    void withDefault(Key key, const T& value, const std::type_identity_t<T>&) {
        put(key, value);
    }
    template <class T>
    void optional(Key key, const std::optional<T>& value) {
        if (value) {
            put(key, *value);
        }
    }
    template <class T>
    void withNeutral(Key key, const T& value, const std::type_identity_t<T>& neutral) {
        if (!(value == neutral)) {
            put(key, value);
        }
    }

    OutputValue take() { return OutputValue::object(std::move(members_)); }

private:
    template <class T>
    void put(Key key, const T& value) {
        if (!failure_.failed()) {
            members_.push_back({key.view(), encodeValue(failure_, path_.child(key), value)});
        }
    }

    Failure& failure_;
    const KeyPath& path_;
    std::vector<OutputValue::Member> members_;
};

template <class T>
OutputValue encodeValue(Failure& f, const KeyPath& path, const QList<T>& list) {
    std::vector<OutputValue> elements;
    elements.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size() && !f.failed(); ++i) {
        elements.push_back(encodeValue(f, path.element(i), list[i]));
    }
    return OutputValue::array(std::move(elements));
}

template <class T>
requires(!std::is_enum_v<T>) OutputValue
    encodeValue(Failure& f, const KeyPath& path, const T& record) {
    ObjectWriter writer(f, path);
    describe(writer, record);
    return writer.take();
}

// Writes a whole record as document bytes with the shared writer settings: keys sorted,
// pretty-printed (as QJsonDocument::Indented) or compact.
template <class T>
Result<QByteArray> encodeDocument(const T& record, bool prettyPrinted) {
    Failure failure;
    const KeyPath root;
    ObjectWriter writer(failure, root);
    describe(writer, record);
    if (failure.failed()) {
        return Error{failure.description()};
    }
    return serialize(writer.take(), prettyPrinted);
}

// ---- reading --------------------------------------------------------------------------

void decodeValue(Failure& f, const KeyPath& path, const Node& v, qint64& out);
void decodeValue(Failure& f, const KeyPath& path, const Node& v, double& out);
void decodeValue(Failure& f, const KeyPath& path, const Node& v, bool& out);
void decodeValue(Failure& f, const KeyPath& path, const Node& v, QString& out);
void decodeValue(Failure& f, const KeyPath& path, const Node& v, QUuid& out);
void decodeValue(Failure& f, const KeyPath& path, const Node& v, QDateTime& out);
void decodeValue(Failure& f, const KeyPath& path, const Node& v, QByteArray& out);

// Texts of the failures, shared by the value readers.
QString unknownValueProblem(const Node& v);
QString expectedProblem(const char* what);

template <class E>
requires std::is_enum_v<E>
void decodeValue(Failure& f, const KeyPath& path, const Node& v, E& out) {
    std::optional<E> value;
    if constexpr (std::is_same_v<typename EnumTraits<E>::Raw, int>) {
        qint64 raw = 0;
        decodeValue(f, path, v, raw);
        if (f.failed()) {
            return;
        }
        value = enumFromRaw<E>(raw);
    } else {
        if (v.type() != Node::Type::string) {
            f.fail(path, expectedProblem("a string"));
            return;
        }
        value = enumFromRaw<E>(v.toString());
    }
    if (!value) {
        f.fail(path, unknownValueProblem(v));
        return;
    }
    out = *value;
}

template <class T>
void decodeValue(Failure& f, const KeyPath& path, const Node& v, QList<T>& out);

template <class T>
requires(!std::is_enum_v<T>) void decodeValue(Failure& f, const KeyPath& path, const Node& v,
                                              T& out);

// Reads one record's keys from a JSON object.
class ObjectReader {
public:
    ObjectReader(Failure& failure, const KeyPath& path, const Node& object);
    ObjectReader(Failure&, const KeyPath&&, const Node&) = delete;  // see ObjectWriter

    template <class T>
    void required(Key key, T& out) {
        if (failure_.failed()) {
            return;
        }
        const Node value = find(key);
        if (value.isMissingOrNull()) {
            failure_.fail(path_, missingKeyProblem(key));
            return;
        }
        decodeValue(failure_, path_.child(key), value, out);
    }

    template <class T>
    void withDefault(Key key, T& out, const std::type_identity_t<T>& fallback) {
        if (failure_.failed()) {
            return;
        }
        const Node value = find(key);
        if (value.isMissingOrNull()) {
            out = fallback;
            return;
        }
        decodeValue(failure_, path_.child(key), value, out);
    }

    template <class T>
    void withNeutral(Key key, T& out, const std::type_identity_t<T>& neutral) {
        withDefault(key, out, neutral);
    }

    template <class T>
    void optional(Key key, std::optional<T>& out) {
        if (failure_.failed()) {
            return;
        }
        const Node value = find(key);
        if (value.isMissingOrNull()) {
            out.reset();
            return;
        }
        T decoded{};
        decodeValue(failure_, path_.child(key), value, decoded);
        if (!failure_.failed()) {
            out = std::move(decoded);
        }
    }

private:
    // A member of the object with its key converted from snake case: ASCII keys in `ascii`,
    // any other key (escapes, non-ASCII letters, very long) in `other`.
    struct Member {
        Node value;
        quint8 asciiLength = 0;
        bool isAscii = false;
        char ascii[46];
        QString other;
    };

    static QString missingKeyProblem(Key key);
    static QString convertedKey(const Member& member);
    // Fails the read when two members have the same converted key: the first would win and the
    // second be lost without a word.
    void refuseDuplicateKeys();
    // The value of the first member whose converted key is the field name of `key`; a
    // missing node if none.
    Node find(Key key) const;

    Failure& failure_;
    const KeyPath& path_;
    QVarLengthArray<Member, 16> members_;
};

template <class T>
void decodeValue(Failure& f, const KeyPath& path, const Node& v, QList<T>& out) {
    if (v.type() != Node::Type::array) {
        f.fail(path, expectedProblem("an array"));
        return;
    }
    out.clear();
    out.reserve(v.childCount());
    qsizetype i = 0;
    for (Node element = v.firstChild(); element.type() != Node::Type::missing && !f.failed();
         element = element.next(), ++i) {
        T decoded{};
        decodeValue(f, path.element(i), element, decoded);
        out.append(std::move(decoded));
    }
}

template <class T>
requires(!std::is_enum_v<T>) void decodeValue(Failure& f, const KeyPath& path, const Node& v,
                                              T& out) {
    if (v.type() != Node::Type::object) {
        f.fail(path, expectedProblem("an object"));
        return;
    }
    ObjectReader reader(f, path, v);
    describe(reader, out);
}

// Reads document bytes: JSON text whose top-level value is an object, read as T.
template <class T>
Result<T> decodeDocument(const QByteArray& bytes) {
    const Result<Document> document = Document::parse(bytes);
    if (!document) {
        return document.error();
    }
    const Node root = document.value().root();
    if (root.type() != Node::Type::object) {
        return Error{QStringLiteral("not a JSON object at the top level")};
    }
    Failure failure;
    T record{};
    const KeyPath rootPath;
    ObjectReader reader(failure, rootPath, root);
    describe(reader, record);
    if (failure.failed()) {
        return Error{failure.description()};
    }
    return record;
}

}  // namespace json
}  // namespace tavorin
