#pragma once

// A strict JSON reader (RFC 8259) for project files and reports. It parses the text once into
// a flat list of nodes whose strings stay views into the input bytes, so a 27 MB Base64
// string is never copied or widened to UTF-16 before it is decoded.
//
// Accepted: one value (of any type) surrounded by whitespace (space, tab, LF, CR), an
// optional UTF-8 byte order mark first. Strings must be valid UTF-8 without raw control
// characters; escapes are those of RFC 8259 (\uXXXX may name a lone surrogate, kept as such,
// as QJsonDocument does). Numbers follow the JSON grammar; one without fraction or exponent
// that fits in 64 bits is an integer, every other one a double (overflow to infinity fails,
// underflow gives zero). Nesting is limited to kMaxDepth levels.

#include "model/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace tavorin::json {

class Document;

// A handle on one value of a Document (or on no value: `missing`). Cheap to copy; valid while
// its document lives.
class Node {
public:
    enum class Type : quint8 { missing, null, boolean, integer, real, string, array, object };

    Node() = default;

    Type type() const;
    bool isMissingOrNull() const { return type() == Type::missing || type() == Type::null; }
    bool isNumber() const { return type() == Type::integer || type() == Type::real; }

    bool toBool() const;
    // The number as a 64-bit integer when it is a whole number in range (QJsonValue::toInteger
    // semantics: 3.0 and 1e2 qualify, 1.5 and 1e19 do not).
    std::optional<qint64> toInteger() const;
    double toDouble() const;
    // The string with its escapes resolved.
    QString toString() const;
    // The string's UTF-8 bytes when it holds no escape sequence: a view into the input.
    std::optional<QByteArrayView> unescapedUtf8() const;

    // Containers: number of elements or members, and the first child; children are chained
    // with next(), which gives a missing node after the last one.
    qsizetype childCount() const;
    Node firstChild() const;
    Node next() const;

    // For a member of an object: its key, as raw bytes when it holds no escape sequence.
    std::optional<QByteArrayView> unescapedKeyUtf8() const;
    QString key() const;

private:
    friend class Document;
    Node(const Document* document, qsizetype index) : document_(document), index_(index) {}
    const Document* document_ = nullptr;
    qsizetype index_ = -1;
};

class Document {
public:
    static constexpr int kMaxDepth = 512;

    // Parses `bytes` (shared, not copied). Fails with "not valid JSON: <problem> at offset N".
    static Result<Document> parse(const QByteArray& bytes);

    Node root() const { return Node(this, 0); }

    // Documents hand out nodes that point to them: keep them in place.
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

private:
    friend class Node;
    friend class Parser;
    Document() = default;

    struct Slice {
        qsizetype begin = 0;
        qsizetype length = 0;
    };
    struct Entry {
        Node::Type type = Node::Type::null;
        bool escaped = false;     // the string value holds escape sequences
        bool keyEscaped = false;  // the member key holds escape sequences
        Slice key;                // raw bytes of the member key (objects' children only)
        union {
            qint64 integer;
            double real;
            Slice string;     // raw bytes between the quotes
            qsizetype count;  // children of an array or object
            bool boolean;
        };
        qsizetype next = -1;  // index of the next sibling
        Entry() : integer(0) {}
    };

    QString decodeString(Slice slice, bool escaped) const;
    QByteArrayView view(Slice slice) const {
        return QByteArrayView(bytes_).sliced(slice.begin, slice.length);
    }

    QByteArray bytes_;
    std::vector<Entry> entries_;
};

}  // namespace tavorin::json
