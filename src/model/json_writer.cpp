#include "model/json_writer.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tavorin::json {

namespace {

char hexDigit(unsigned value) {
    return "0123456789abcdef"[value & 0xF];
}

// UTF-8 of the text with the escapes of QJsonDocument: '"', '\\' and control characters
// escaped, characters that cannot be UTF-8 (lone surrogates) as \uXXXX.
QByteArray escaped(QStringView text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u < 0x20 || u == u'"' || u == u'\\') {
                out += '\\';
                switch (u) {
                    case u'"':
                        out += '"';
                        break;
                    case u'\\':
                        out += '\\';
                        break;
                    case 0x08:
                        out += 'b';
                        break;
                    case 0x0C:
                        out += 'f';
                        break;
                    case 0x0A:
                        out += 'n';
                        break;
                    case 0x0D:
                        out += 'r';
                        break;
                    case 0x09:
                        out += 't';
                        break;
                    default:
                        out += "u00";
                        out += hexDigit(u >> 4);
                        out += hexDigit(u);
                }
            } else {
                out += char(u);
            }
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            out += "\\u";
            out += hexDigit(u >> 12);
            out += hexDigit(u >> 8);
            out += hexDigit(u >> 4);
            out += hexDigit(u);
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

}  // namespace

OutputValue OutputValue::integer(qint64 value) {
    OutputValue v;
    v.text_ = QByteArray::number(value);
    return v;
}

OutputValue OutputValue::real(double value) {
    // QJsonValue keeps whole numbers up to 2^53 as integers ("1000000000000000", not
    // "1e+15"); larger ones are written in the shortest form that reads back exactly.
    if (std::trunc(value) == value && std::abs(value) <= 9007199254740992.0) {
        return integer(qint64(value));
    }
    OutputValue v;
    v.text_ = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    return v;
}

OutputValue OutputValue::boolean(bool value) {
    OutputValue v;
    v.text_ = value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    return v;
}

OutputValue OutputValue::string(const QString& text) {
    OutputValue v;
    v.kind_ = Kind::quoted;
    v.text_ = escaped(text);
    return v;
}

OutputValue OutputValue::asciiString(QByteArray text) {
    OutputValue v;
    v.kind_ = Kind::quoted;
    v.text_ = std::move(text);
    return v;
}

OutputValue OutputValue::array(std::vector<OutputValue> elements) {
    OutputValue v;
    v.kind_ = Kind::array;
    v.text_.clear();
    v.elements_ = std::move(elements);
    return v;
}

OutputValue OutputValue::object(std::vector<Member> members) {
    OutputValue v;
    v.kind_ = Kind::object;
    v.text_.clear();
    v.members_ = std::move(members);
    std::sort(v.members_.begin(), v.members_.end(), [](const Member& a, const Member& b) {
        return QByteArrayView(a.key.data(), a.key.size()) <
               QByteArrayView(b.key.data(), b.key.size());
    });
    return v;
}

// Writes values the way QJsonDocument::toJson lays them out. measure() gives the exact
// length first so the text is allocated once.
class Serializer {
public:
    explicit Serializer(bool pretty) : pretty_(pretty) {}

    qsizetype measure(const OutputValue& v, int indent) const {
        using Kind = OutputValue::Kind;
        switch (v.kind_) {
            case Kind::literal:
                return v.text_.size();
            case Kind::quoted:
                return v.text_.size() + 2;
            case Kind::array: {
                qsizetype size = 2 + (pretty_ ? 1 + 4 * indent : 0);
                for (const OutputValue& e : v.elements_) {
                    size += (pretty_ ? 4 * (indent + 1) + 2 : 1) + measure(e, indent + 1);
                }
                return size - (!pretty_ && !v.elements_.empty() ? 1 : 0) -
                       (pretty_ && !v.elements_.empty() ? 1 : 0);
            }
            case Kind::object: {
                qsizetype size = 2 + (pretty_ ? 1 + 4 * indent : 0);
                for (const OutputValue::Member& m : v.members_) {
                    size += (pretty_ ? 4 * (indent + 1) + 2 : 1) + m.key.size() + 2 +
                            (pretty_ ? 2 : 1) + measure(m.value, indent + 1);
                }
                return size - (!pretty_ && !v.members_.empty() ? 1 : 0) -
                       (pretty_ && !v.members_.empty() ? 1 : 0);
            }
        }
        return 0;
    }

    void write(const OutputValue& v, int indent) {
        using Kind = OutputValue::Kind;
        switch (v.kind_) {
            case Kind::literal:
                append(v.text_);
                return;
            case Kind::quoted:
                put('"');
                append(v.text_);
                put('"');
                return;
            case Kind::array:
                put('[');
                newline();
                for (std::size_t i = 0; i < v.elements_.size(); ++i) {
                    spaces(indent + 1);
                    write(v.elements_[i], indent + 1);
                    separator(i + 1 == v.elements_.size());
                }
                spaces(indent);
                put(']');
                return;
            case Kind::object:
                put('{');
                newline();
                for (std::size_t i = 0; i < v.members_.size(); ++i) {
                    const OutputValue::Member& m = v.members_[i];
                    spaces(indent + 1);
                    put('"');
                    append(QByteArrayView(m.key.data(), m.key.size()));
                    put('"');
                    put(':');
                    if (pretty_) {
                        put(' ');
                    }
                    write(m.value, indent + 1);
                    separator(i + 1 == v.members_.size());
                }
                spaces(indent);
                put('}');
                return;
        }
    }

    QByteArray take(const OutputValue& root) {
        // QJsonDocument::toJson ends an indented document with a newline.
        out_.resize(measure(root, 0) + (pretty_ ? 1 : 0));
        cursor_ = out_.data();
        write(root, 0);
        if (pretty_) {
            put('\n');
        }
        Q_ASSERT(cursor_ == out_.data() + out_.size());
        return std::move(out_);
    }

private:
    void put(char c) { *cursor_++ = c; }
    void append(QByteArrayView bytes) {
        std::copy_n(bytes.data(), bytes.size(), cursor_);
        cursor_ += bytes.size();
    }
    void newline() {
        if (pretty_) {
            put('\n');
        }
    }
    void spaces(int indent) {
        if (pretty_) {
            cursor_ = std::fill_n(cursor_, 4 * indent, ' ');
        }
    }
    // After an element or member: ",\n" between, "\n" after the last (compact: "," between).
    void separator(bool last) {
        if (!last) {
            put(',');
        }
        newline();
    }

    bool pretty_;
    QByteArray out_;
    char* cursor_ = nullptr;
};

QByteArray serialize(const OutputValue& value, bool prettyPrinted) {
    return Serializer(prettyPrinted).take(value);
}

}  // namespace tavorin::json
