/*
 * Parses JSON text into a flat vector of entries in depth-first order: each container's entry
 * comes right before its children's, and siblings are chained by a `next` index. Parser checks the
 * whole text in one pass (UTF-8, escapes, number grammar, nesting depth), so later decoding can
 * assume well-formed input. Strings and keys are stored only as slices of the bytes and are
 * decoded when asked for. Document::parse owns both the bytes and the entries, and Node reads them
 * through a document pointer and an entry index.
 */
#include "model/json_reader.h"

#include <QStringDecoder>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace tavorin::json {

// ---- parsing ---------------------------------------------------------------------------

class Parser {
public:
    // The entries are appended to the caller's vector. The slices recorded in them are offsets
    // from begin_, not pointers.
    Parser(const QByteArray& bytes, std::vector<Document::Entry>& entries)
        : begin_(bytes.constData()), p_(begin_), end_(begin_ + bytes.size()), entries_(entries) {}

    // The whole text: an optional byte order mark, one value, nothing but whitespace after.
    bool document() {
        // A UTF-8 byte order mark is skipped only at the very start of the text; anywhere else it
        // fails as an unexpected character.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
            p_ += 3;
        }
        // The top-level value gets a default (empty) key slice, like array elements.
        if (!value({}, false)) {
            return false;
        }
        skipWhitespace();
        // For "{} x", whitespace is skipped and p_ stops at 'x', so the failure reports offset 3.
        if (p_ != end_) {
            return fail("unexpected text after the JSON value");
        }
        return true;
    }

    const QString& problem() const { return problem_; }
    qsizetype offset() const { return p_ - begin_; }

private:
    using Entry = Document::Entry;
    using Slice = Document::Slice;
    using Type = Node::Type;

    // Every caller returns false at once, so the first problem stops the parse with p_ where it
    // happened; parse() reports that position as the offset.
    bool fail(const char* problem) {
        problem_ = QLatin1StringView(problem);
        return false;
    }

    // Only the four JSON whitespace characters are skipped; a form feed here fails later as an
    // unexpected character.
    void skipWhitespace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    // Returns an index rather than a reference, because push_back may reallocate entries_ and any
    // reference held across a later append would dangle.
    qsizetype append(Slice key, bool keyEscaped, Type type) {
        Entry entry;
        entry.type = type;
        entry.key = key;
        entry.keyEscaped = keyEscaped;
        entries_.push_back(entry);
        return qsizetype(entries_.size()) - 1;
    }

    // A container's entry is appended before its children are parsed, so its first child always
    // sits at its index + 1, which Node::firstChild depends on.
    bool value(Slice key, bool keyEscaped) {
        skipWhitespace();
        if (p_ == end_) {
            return fail("unexpected end of text");
        }
        switch (*p_) {
            case '{':
                return container(append(key, keyEscaped, Type::object), '}');
            case '[':
                return container(append(key, keyEscaped, Type::array), ']');
            case '"': {
                Slice slice;
                bool escaped = false;
                if (!string(slice, escaped)) {
                    return false;
                }
                const qsizetype index = append(key, keyEscaped, Type::string);
                entries_[index].string = slice;
                entries_[index].escaped = escaped;
                return true;
            }
            case 't':
                return literal("true", append(key, keyEscaped, Type::boolean), true);
            case 'f':
                return literal("false", append(key, keyEscaped, Type::boolean), false);
            case 'n':
                return literal("null", append(key, keyEscaped, Type::null), false);
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
                    // The entry starts as an integer; number() may turn it into a real.
                    return number(append(key, keyEscaped, Type::integer));
                }
                if (*p_ == '+' || *p_ == '.') {
                    return fail("invalid number");  // "+1", ".5": not JSON numbers
                }
                return fail("unexpected character");
        }
    }

    // Only the literal word itself is matched. In "[truex]", "true" is accepted here and the 'x'
    // then fails in container() with "expected ',' or ']'".
    bool literal(const char* word, qsizetype index, bool flag) {
        const std::size_t length = std::strlen(word);
        if (std::size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0) {
            return fail("unexpected character");
        }
        p_ += length;
        if (entries_[index].type == Type::boolean) {
            entries_[index].boolean = flag;
        }
        return true;
    }

    // An array or object; p_ is at its opening bracket.
    bool container(qsizetype index, char close) {
        // The depth check bounds the recursion of value() and container(). It runs before any
        // child is read.
        if (++depth_ > Document::kMaxDepth) {
            return fail("nesting too deep");
        }
        ++p_;
        const bool isObject = close == '}';
        qsizetype count = 0;
        qsizetype previous = -1;
        skipWhitespace();
        if (p_ < end_ && *p_ == close) {
            ++p_;
        } else {
            while (true) {
                Slice key;
                bool keyEscaped = false;
                if (isObject) {
                    skipWhitespace();
                    if (p_ == end_) {
                        return fail("unexpected end of text");
                    }
                    if (*p_ != '"') {
                        return fail("expected a member name");
                    }
                    if (!string(key, keyEscaped)) {
                        return false;
                    }
                    skipWhitespace();
                    if (p_ == end_ || *p_ != ':') {
                        return fail(p_ == end_ ? "unexpected end of text" : "expected ':'");
                    }
                    ++p_;
                }
                // The child's index is taken before value() appends it and its descendants, so
                // linking previous.next to it skips nested entries. For [[1,2],3] the entries are
                // 0 array, 1 array, 2 one, 3 two, 4 three, and entry 1's next is 4.
                const qsizetype child = qsizetype(entries_.size());
                if (!value(key, keyEscaped)) {
                    return false;
                }
                if (previous >= 0) {
                    entries_[previous].next = child;
                }
                previous = child;
                ++count;
                skipWhitespace();
                if (p_ == end_) {
                    return fail("unexpected end of text");
                }
                // After a comma the loop expects another value, so "[1,]" fails in value() as an
                // unexpected character.
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ == close) {
                    ++p_;
                    break;
                }
                return fail(isObject ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
        // count holds only direct children; childCount() and firstChild() use it.
        entries_[index].count = count;
        --depth_;
        return true;
    }

    static bool isHex(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    // Whether any of the 8 bytes is '"', '\\', a control character or not ASCII.
    static bool hasSpecialByte(quint64 word) {
        // (v - ones) & ~v & highs is nonzero exactly when some byte of v is zero, because a borrow
        // can only start at a matching byte. XOR with a repeated '"' or '\\' turns those bytes
        // into zero. Subtracting 0x20 per byte flags bytes below 0x20 in the same way, and word &
        // highs catches bytes of 0x80 and above.
        constexpr quint64 ones = 0x0101010101010101ULL;
        constexpr quint64 highs = 0x8080808080808080ULL;
        const auto hasZero = [](quint64 v) { return (v - ones) & ~v & highs; };
        const quint64 control = (word - ones * 0x20) & ~word & highs;  // bytes below 0x20
        return (control | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\')) |
                (word & highs)) != 0;
    }

    // A string; p_ is at its opening quote. Gives the raw bytes between the quotes.
    bool string(Slice& slice, bool& escaped) {
        ++p_;
        const char* start = p_;
        escaped = false;
        while (true) {
            // This fast path skips 8 plain ASCII bytes at a time; memcpy gives an unaligned read
            // without breaking aliasing rules. The byte-by-byte checks below handle whatever
            // stopped it.
            while (end_ - p_ >= 8) {
                quint64 word;
                std::memcpy(&word, p_, 8);
                if (hasSpecialByte(word)) {
                    break;
                }
                p_ += 8;
            }
            if (p_ == end_) {
                return fail("unterminated string");
            }
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                // The slice excludes both quotes and is an offset into the bytes, so it stays
                // valid after the Document is moved.
                slice = {start - begin_, p_ - start};
                ++p_;
                return true;
            }
            if (c == '\\') {
                // The flag tells decodeString that it must process escapes; unescaped strings go
                // straight through as UTF-8.
                escaped = true;
                if (end_ - p_ < 2) {
                    return fail("unterminated string");
                }
                const char e = p_[1];
                if (e == 'u') {
                    if (end_ - p_ < 6 || !isHex(p_[2]) || !isHex(p_[3]) || !isHex(p_[4]) ||
                        !isHex(p_[5])) {
                        return fail("invalid \\u escape");
                    }
                    p_ += 6;
                } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' ||
                           e == 'r' || e == 't') {
                    p_ += 2;
                } else {
                    return fail("invalid escape sequence");
                }
            } else if (c < 0x20) {
                return fail("control character in string");
            } else if (c < 0x80) {
                ++p_;
            } else if (!utf8Sequence()) {
                return fail("invalid UTF-8 in string");
            }
        }
    }

    // One multi-byte UTF-8 sequence at p_: no overlong forms, no surrogates, at most U+10FFFF.
    bool utf8Sequence() {
        const auto byte = [this](qsizetype i) { return static_cast<unsigned char>(p_[i]); };
        const auto continuation = [&](qsizetype i) {
            return p_ + i < end_ && (byte(i) & 0xC0) == 0x80;
        };
        const unsigned char c = byte(0);
        // 0xC0 and 0xC1 could only start overlong two-byte forms, so two-byte leads start at 0xC2.
        // After 0xE0 a second byte below 0xA0 would encode below U+0800. After 0xED one from 0xA0
        // up would encode U+D800–U+DFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            if (!continuation(1)) {
                return false;
            }
            p_ += 2;
            return true;
        }
        if (c >= 0xE0 && c <= 0xEF) {
            if (!continuation(1) || !continuation(2)) {
                return false;
            }
            if ((c == 0xE0 && byte(1) < 0xA0) || (c == 0xED && byte(1) >= 0xA0)) {
                return false;  // overlong, or a surrogate
            }
            p_ += 3;
            return true;
        }
        // After 0xF0 a second byte below 0x90 would encode below U+10000, and after 0xF4 one from
        // 0x90 up would exceed U+10FFFF. Lead bytes 0xF5 and up fall through to false.
        if (c >= 0xF0 && c <= 0xF4) {
            if (!continuation(1) || !continuation(2) || !continuation(3)) {
                return false;
            }
            if ((c == 0xF0 && byte(1) < 0x90) || (c == 0xF4 && byte(1) >= 0x90)) {
                return false;  // overlong, or above U+10FFFF
            }
            p_ += 4;
            return true;
        }
        return false;
    }

    // A number; p_ is at '-' or a digit.
    bool number(qsizetype index) {
        const char* start = p_;
        const auto digit = [this] { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; };
        if (*p_ == '-') {
            ++p_;
        }
        if (!digit()) {
            return fail("invalid number");
        }
        const char* integerStart = p_;
        // A leading '0' consumes only itself. In "01" the number ends after the '0', and the '1'
        // then fails in the caller.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (digit()) {
                ++p_;
            }
        }
        // These values are used only to tell overflow from underflow when the conversion to double
        // goes out of range.
        const bool integerIsZero = p_ - integerStart == 1 && *integerStart == '0';
        const qsizetype integerDigits = p_ - integerStart;
        bool isInteger = true;
        qsizetype leadingFractionZeros = 0;
        bool fractionIsZero = true;
        if (p_ < end_ && *p_ == '.') {
            isInteger = false;
            ++p_;
            if (!digit()) {
                return fail("invalid number");
            }
            while (digit()) {
                if (*p_ != '0') {
                    fractionIsZero = false;
                }
                if (fractionIsZero) {
                    ++leadingFractionZeros;
                }
                ++p_;
            }
        }
        qint64 exponent = 0;
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            isInteger = false;
            ++p_;
            bool negative = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
                negative = *p_ == '-';
                ++p_;
            }
            if (!digit()) {
                return fail("invalid number");
            }
            while (digit()) {
                // The cap keeps a long run of exponent digits from overflowing qint64. It lies far
                // beyond double's range, so the overflow test below still gets the right sign.
                exponent = std::min<qint64>(exponent * 10 + (*p_ - '0'), qint64(1) << 40);
                ++p_;
            }
            if (negative) {
                exponent = -exponent;
            }
        }
        Entry& entry = entries_[index];
        // Integers are tried as qint64 first. "9223372036854775808" overflows that, so it falls
        // through and becomes the real 9.223372036854776e18.
        if (isInteger) {
            qint64 integer = 0;
            const auto [end, ec] = std::from_chars(start, p_, integer);
            if (ec == std::errc() && end == p_) {
                entry.type = Type::integer;
                entry.integer = integer;
                return true;
            }
        }
        double real = 0;
        const auto [end, ec] = std::from_chars(start, p_, real);
        if (ec == std::errc::result_out_of_range) {
            // Too large or too small in magnitude: the decimal exponent of the first
            // significant digit tells which. Overflow fails; underflow is zero.
            const bool allZero = integerIsZero && fractionIsZero;
            // "1e400" gives 400 + 1 = 401 > 0 and fails. "0.0001e-400" gives -400 - 3 = -403 and
            // becomes zero. "123e-400" gives -397 and also becomes zero.
            const qint64 magnitude = allZero         ? 0
                                     : integerIsZero ? exponent - leadingFractionZeros
                                                     : exponent + integerDigits;
            if (magnitude > 0) {
                // p_ is moved back so the reported offset points at the number's first character.
                p_ = start;
                return fail("number out of range");
            }
            // The sign is kept: "-1e-400" reads as -0.0.
            real = *start == '-' ? -0.0 : 0.0;
        } else if (ec != std::errc() || end != p_) {
            p_ = start;
            return fail("invalid number");
        }
        // "1.0" and "1e2" are stored as reals; toInteger() still accepts them as whole numbers.
        entry.type = Type::real;
        entry.real = real;
        return true;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::vector<Entry>& entries_;
    int depth_ = 0;
    QString problem_;
};

// The parser reads the document's own copy of the bytes. The error text for "[" is "not valid
// JSON: unexpected end of text at offset 1".
Result<Document> Document::parse(const QByteArray& bytes) {
    Document document;
    document.bytes_ = bytes;
    Parser parser(document.bytes_, document.entries_);
    if (!parser.document()) {
        return Error{QStringLiteral("not valid JSON: %1 at offset %2")
                         .arg(parser.problem())
                         .arg(parser.offset())};
    }
    return document;
}

// ---- strings ---------------------------------------------------------------------------

namespace {

// UTF-8 (already validated) to UTF-16, keeping a leading U+FEFF (QString::fromUtf8 would
// drop it as a byte order mark).
QString fromUtf8(QByteArrayView bytes) {
    // Stateless decoding is needed because decodeString calls this once for each run between
    // escapes, and each run must decode on its own.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// The parser has already checked that the digit is hexadecimal, so any other character cannot
// reach here.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

}  // namespace

// The parser's checks are relied on here: after a backslash there is always a valid escape letter,
// and after 'u' four hex digits. For the raw bytes a\nb, "a" is decoded as a run, the escape adds
// a newline, i moves to 3, and the final run "b" is appended.
QString Document::decodeString(Slice slice, bool escaped) const {
    const QByteArrayView raw = view(slice);
    if (!escaped) {
        return fromUtf8(raw);
    }
    QString text;
    // The result never needs more UTF-16 units than there are raw bytes, so one reservation is
    // enough.
    text.reserve(raw.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < raw.size()) {
        if (raw[i] != '\\') {
            ++i;
            continue;
        }
        text += fromUtf8(raw.sliced(runStart, i - runStart));
        const char e = raw[i + 1];
        switch (e) {
            case 'b':
                text += QChar(u'\b');
                break;
            case 'f':
                text += QChar(u'\f');
                break;
            case 'n':
                text += QChar(u'\n');
                break;
            case 'r':
                text += QChar(u'\r');
                break;
            case 't':
                text += QChar(u'\t');
                break;
            case 'u': {
                const char16_t unit =
                    char16_t((hexValue(raw[i + 2]) << 12) | (hexValue(raw[i + 3]) << 8) |
                             (hexValue(raw[i + 4]) << 4) | hexValue(raw[i + 5]));
                text += QChar(unit);
                i += 4;
                break;
            }
            default:
                text += QLatin1Char(e);
                break;  // '"', '\\' and '/'
        }
        i += 2;
        runStart = i;
    }
    text += fromUtf8(raw.sliced(runStart));
    return text;
}

// ---- nodes -----------------------------------------------------------------------------

Node::Type Node::type() const {
    // A default Node has no document and reads as missing, and every other accessor reaches the
    // entries through this check.
    return document_ ? document_->entries_[index_].type : Type::missing;
}

bool Node::toBool() const {
    return type() == Type::boolean && document_->entries_[index_].boolean;
}

// 3.0 gives 3, while 2.5 and 1e19 give nullopt. The upper bound is exclusive because 2^63 itself
// does not fit in qint64.
std::optional<qint64> Node::toInteger() const {
    switch (type()) {
        case Type::integer:
            return document_->entries_[index_].integer;
        case Type::real: {
            const double d = document_->entries_[index_].real;
            // Whole numbers in [-2^63, 2^63).
            if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
                return qint64(d);
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Integers beyond 2^53 in magnitude lose precision in this conversion; types other than numbers
// give 0.
double Node::toDouble() const {
    switch (type()) {
        case Type::integer:
            return double(document_->entries_[index_].integer);
        case Type::real:
            return document_->entries_[index_].real;
        default:
            return 0;
    }
}

// The string is decoded again on every call; nothing is cached.
QString Node::toString() const {
    if (type() != Type::string) {
        return {};
    }
    const Document::Entry& entry = document_->entries_[index_];
    return document_->decodeString(entry.string, entry.escaped);
}

// Gives the raw UTF-8 of strings that contain no escapes, so callers can compare bytes and fall
// back to toString() otherwise.
std::optional<QByteArrayView> Node::unescapedUtf8() const {
    if (type() != Type::string || document_->entries_[index_].escaped) {
        return std::nullopt;
    }
    return document_->view(document_->entries_[index_].string);
}

qsizetype Node::childCount() const {
    const Type t = type();
    return t == Type::array || t == Type::object ? document_->entries_[index_].count : 0;
}

// Relies on the depth-first layout: a container's first child directly follows its own entry.
Node Node::firstChild() const {
    return childCount() > 0 ? Node(document_, index_ + 1) : Node();
}

Node Node::next() const {
    if (!document_) {
        return {};
    }
    const qsizetype next = document_->entries_[index_].next;
    // A negative next marks the last sibling.
    return next >= 0 ? Node(document_, next) : Node();
}

// Escaped keys give nullopt, so callers must fall back to key(); the root and array elements give
// their empty default slice.
std::optional<QByteArrayView> Node::unescapedKeyUtf8() const {
    if (!document_ || document_->entries_[index_].keyEscaped) {
        return std::nullopt;
    }
    return document_->view(document_->entries_[index_].key);
}

// The same escape decoding as toString(), applied to the member name.
QString Node::key() const {
    if (!document_) {
        return {};
    }
    const Document::Entry& entry = document_->entries_[index_];
    return document_->decodeString(entry.key, entry.keyEscaped);
}

}  // namespace tavorin::json
