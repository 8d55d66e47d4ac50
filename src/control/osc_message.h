#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <variant>

namespace tavorin {

// One OSC 1.0 message: an address and typed arguments. Reads packets (a message or a bundle of
// them, nested) from untrusted bytes: every size is checked against what arrived, and anything
// that is not well formed refuses the whole packet. Writes messages with i, f and s arguments.
struct OscMessage {
    // i and h: whole numbers; f and d: reals; s and S: text; b: blob; T, F: booleans; N, I:
    // nothing; c: a character (as a number); t: a time tag; r, m: four bytes (as a number).
    using Argument = std::variant<qint64, double, QByteArray, bool, std::monostate>;

    static constexpr int kMaxBundleDepth = 8;
    static constexpr int kMaxMessagesPerPacket = 256;

    QByteArray address;
    QByteArray typeTags;  // without the leading ','
    QList<Argument> arguments;
    bool operator==(const OscMessage&) const = default;

    // The messages of a packet in order (a bundle's time tag is not honoured: all act at once);
    // nothing when the packet is malformed.
    static std::optional<QList<OscMessage>> parsePacket(QByteArrayView packet);
    QByteArray encoded() const;

    // The argument as a whole number (i, h, c, T, F, or a whole real); nothing otherwise.
    std::optional<qint64> integerAt(qsizetype index) const;
};

}  // namespace tavorin
