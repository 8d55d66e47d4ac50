/*
 * Reads OSC packets and writes OSC messages. parsePacket hands the bytes to parseElement, which
 * parses one message or walks a bundle and recurses into each element, appending to one shared
 * list. A Reader moves a position forward through the bytes and refuses any read past the end. Any
 * failure at any depth makes parsePacket return nothing, so no message of a bad packet is used.
 */
#include "control/osc_message.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace tavorin {
namespace {

// Rounds up to a multiple of four, OSC's alignment: 5 becomes 8, 8 stays 8, 0 stays 0.
qsizetype padded(qsizetype size) {
    return (size + 3) & ~qsizetype(3);
}

class Reader {
public:
    explicit Reader(QByteArrayView data) : data_(data) {}

    bool atEnd() const { return position_ == data_.size(); }
    qsizetype remaining() const { return data_.size() - position_; }

    // A NUL-terminated string padded to four bytes.
    std::optional<QByteArray> string() {
        // The padded length counts the NUL: "/a" is 2 bytes, 3 with its NUL, so the string takes
        // 4, and every byte from the NUL to that end must also be NUL.
        const qsizetype end = data_.indexOf('\0', position_);
        if (end < 0) {
            return std::nullopt;
        }
        const qsizetype next = position_ + padded(end - position_ + 1);
        if (next > data_.size()) {
            return std::nullopt;
        }
        for (qsizetype i = end; i < next; ++i) {
            if (data_[i] != '\0') {
                return std::nullopt;
            }
        }
        QByteArray text = data_.sliced(position_, end - position_).toByteArray();
        position_ = next;
        return text;
    }

    template <typename T>
    std::optional<T> bigEndian() {
        if (remaining() < qsizetype(sizeof(T))) {
            return std::nullopt;
        }
        T value = qFromBigEndian<T>(data_.data() + position_);
        position_ += sizeof(T);
        return value;
    }

    std::optional<QByteArray> blob() {
        const std::optional<qint32> size = bigEndian<qint32>();
        // The size is signed on the wire; a negative size, or one whose padded length runs past
        // the data, is refused. A 5-byte blob takes 8 bytes after its size.
        if (!size || *size < 0 || padded(*size) > remaining()) {
            return std::nullopt;
        }
        QByteArray bytes = data_.sliced(position_, *size).toByteArray();
        position_ += padded(*size);
        return bytes;
    }

    QByteArrayView take(qsizetype size) {
        const QByteArrayView part = data_.sliced(position_, size);
        position_ += size;
        return part;
    }

private:
    QByteArrayView data_;
    qsizetype position_ = 0;
};

std::optional<OscMessage> parseMessage(QByteArrayView bytes) {
    Reader reader(bytes);
    OscMessage message;
    std::optional<QByteArray> address = reader.string();
    if (!address || !address->startsWith('/')) {
        return std::nullopt;
    }
    message.address = *address;
    if (reader.atEnd()) {
        return message;  // OSC 1.0 allows a message without type tags
    }
    std::optional<QByteArray> tags = reader.string();
    if (!tags || !tags->startsWith(',')) {
        return std::nullopt;
    }
    message.typeTags = tags->mid(1);
    for (const char tag : message.typeTags) {
        OscMessage::Argument argument;
        switch (tag) {
        case 'i':
        case 'c':
        case 'r':
        case 'm': {
            auto value = reader.bigEndian<qint32>();
            if (!value) return std::nullopt;
            argument = qint64(*value);
            break;
        }
        case 'h':
        case 't': {
            auto value = reader.bigEndian<qint64>();
            if (!value) return std::nullopt;
            argument = qint64(*value);
            break;
        }
        case 'f': {
            auto bits = reader.bigEndian<quint32>();
            if (!bits) return std::nullopt;
            float value;
            // memcpy turns the decoded bits into a float, which is then widened, so f and d both
            // end up as double.
            std::memcpy(&value, &*bits, sizeof value);
            argument = double(value);
            break;
        }
        case 'd': {
            auto bits = reader.bigEndian<quint64>();
            if (!bits) return std::nullopt;
            double value;
            std::memcpy(&value, &*bits, sizeof value);
            argument = value;
            break;
        }
        case 's':
        case 'S': {
            auto text = reader.string();
            if (!text) return std::nullopt;
            argument = *text;
            break;
        }
        case 'b': {
            auto blob = reader.blob();
            if (!blob) return std::nullopt;
            argument = *blob;
            break;
        }
        case 'T':
        case 'F':
            argument = tag == 'T';
            break;
        case 'N':
        case 'I':
            argument = std::monostate{};
            break;
        default:
            return std::nullopt;
        }
        message.arguments.append(argument);
    }
    // Bytes left after the last argument refuse the message, so tags and data must agree exactly.
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return message;
}

bool parseElement(QByteArrayView bytes, int depth, QList<OscMessage>& messages) {
    // Every OSC element is a non-empty multiple of four bytes, so a misaligned size inside a
    // bundle is caught here before anything is read.
    if (bytes.size() % 4 != 0 || bytes.isEmpty()) {
        return false;
    }
    if (!bytes.startsWith("#bundle")) {
        std::optional<OscMessage> message = parseMessage(bytes);
        // The limit counts messages across the whole packet, nested bundles included, because
        // messages is shared through the recursion.
        if (!message || messages.size() >= OscMessage::kMaxMessagesPerPacket) {
            return false;
        }
        messages.append(std::move(*message));
        return true;
    }
    if (depth >= OscMessage::kMaxBundleDepth) {
        return false;
    }
    Reader reader(bytes);
    const std::optional<QByteArray> tag = reader.string();
    // A bundle is the padded string "#bundle" (8 bytes) followed by an 8-byte time tag, whose
    // value is read only to skip it.
    if (!tag || *tag != "#bundle" || !reader.bigEndian<quint64>()) {
        return false;
    }
    while (!reader.atEnd()) {
        // Each element has its signed size in front of it, which must be positive and fit in what
        // remains. Depth grows by one per nesting, so a bundle at depth 8 is refused.
        const std::optional<qint32> size = reader.bigEndian<qint32>();
        if (!size || *size <= 0 || *size > reader.remaining() ||
            !parseElement(reader.take(*size), depth + 1, messages)) {
            return false;
        }
    }
    return true;
}

void appendString(QByteArray& out, const QByteArray& text) {
    out += text;
    // At least one NUL always follows: 3 bytes of text get 1 NUL, and 4 bytes get 4.
    out.append(padded(text.size() + 1) - text.size(), '\0');
}

}  // namespace

std::optional<QList<OscMessage>> OscMessage::parsePacket(QByteArrayView packet) {
    QList<OscMessage> messages;
    if (!parseElement(packet, 0, messages)) {
        return std::nullopt;
    }
    return messages;
}

QByteArray OscMessage::encoded() const {
    QByteArray out;
    appendString(out, address);
    appendString(out, ',' + typeTags);
    // Each argument must hold the type its tag names (qint64 for i, double for f, QByteArray for
    // s), or std::get throws. Tags beyond the argument list write nothing.
    for (qsizetype i = 0; i < arguments.size() && i < typeTags.size(); ++i) {
        const Argument& argument = arguments[i];
        char word[4];
        switch (typeTags[i]) {
        case 'i':
            qToBigEndian<qint32>(qint32(std::get<qint64>(argument)), word);
            out.append(word, 4);
            break;
        case 'f': {
            const float value = float(std::get<double>(argument));
            quint32 bits;
            std::memcpy(&bits, &value, sizeof bits);
            qToBigEndian<quint32>(bits, word);
            out.append(word, 4);
            break;
        }
        case 's':
            appendString(out, std::get<QByteArray>(argument));
            break;
        default:
            break;
        }
    }
    return out;
}

std::optional<qint64> OscMessage::integerAt(qsizetype index) const {
    if (index >= arguments.size()) {
        return std::nullopt;
    }
    const Argument& argument = arguments[index];
    if (const auto* whole = std::get_if<qint64>(&argument)) {
        return *whole;
    }
    if (const auto* flag = std::get_if<bool>(&argument)) {
        return *flag ? 1 : 0;
    }
    // A real counts only when it is finite, whole and under 1e15 in magnitude, so 2.0 gives 2
    // while 2.5, NaN and 1e20 give nothing.
    if (const auto* real = std::get_if<double>(&argument);
        real && std::isfinite(*real) && std::floor(*real) == *real && std::fabs(*real) < 1e15) {
        return qint64(*real);
    }
    return std::nullopt;
}

}  // namespace tavorin
