/*
 * Each check feeds one input to a parser and sorts the outcome: refusals and requests for more
 * input pass as long as they stay inside the parser's own limits, while accepted input is parsed a
 * second time to confirm it reads the same. For HTTP the second parse covers only the bytes the
 * request consumed; for OSC it covers each message's own encoding. Either function returns a
 * description of the first problem found, or nothing.
 */
#include "fuzz/control_checks.h"

#include "control/http_request_parser.h"
#include "control/osc_message.h"

#include <cmath>

namespace tavorin::testing {

std::optional<QString> checkHttpRequest(const QByteArray& bytes) {
    using Kind = HttpRequestParser::Outcome::Kind;
    const HttpRequestParser::Outcome outcome = HttpRequestParser::parse(bytes);
    switch (outcome.kind) {
    case Kind::needMore:
        // Waiting for more input is flagged once the input is longer than both limits together
        // plus 8 bytes.
        if (bytes.size() > HttpRequestParser::kMaxHeaderBytes + HttpRequestParser::kMaxBodyBytes + 8) {
            return QStringLiteral("asked for more after %1 bytes").arg(bytes.size());
        }
        return std::nullopt;
    case Kind::failure:
        // A failure passes only with one of these five statuses and a non-empty message.
        if (!QList<int>{400, 411, 413, 431, 505}.contains(outcome.failure.status) ||
            outcome.failure.message.isEmpty()) {
            return QStringLiteral("failure %1 \"%2\"")
                .arg(outcome.failure.status)
                .arg(outcome.failure.message);
        }
        return std::nullopt;
    case Kind::request: {
        // The consumed count must lie between 1 and the input size, and the body must stay within
        // the limit.
        if (outcome.consumed <= 0 || outcome.consumed > bytes.size() ||
            outcome.request.body.size() > HttpRequestParser::kMaxBodyBytes) {
            return QStringLiteral("consumed %1 of %2 bytes").arg(outcome.consumed).arg(bytes.size());
        }
        // Parsing just the consumed prefix must give the same request, so any bytes after it had
        // no effect on how it was read.
        const HttpRequestParser::Outcome again = HttpRequestParser::parse(bytes.left(outcome.consumed));
        if (again.kind != Kind::request || again.consumed != outcome.consumed ||
            again.request.target != outcome.request.target ||
            again.request.body != outcome.request.body ||
            again.request.headers != outcome.request.headers) {
            return QStringLiteral("the request's own bytes read differently");
        }
        if (!outcome.request.target.startsWith('/')) {
            return QStringLiteral("target without a leading /");
        }
        return std::nullopt;
    }
    }
    // Reached only by a kind the switch does not list, which passes.
    return std::nullopt;
}

std::optional<QString> checkOscPacket(const QByteArray& bytes) {
    const std::optional<QList<OscMessage>> messages = OscMessage::parsePacket(bytes);
    // A refused packet is a valid answer.
    if (!messages) {
        return std::nullopt;
    }
    if (messages->size() > OscMessage::kMaxMessagesPerPacket) {
        return QStringLiteral("%1 messages in one packet").arg(messages->size());
    }
    for (const OscMessage& message : *messages) {
        if (!message.address.startsWith('/') || message.arguments.size() != message.typeTags.size()) {
            // Addresses and tags are shown in hex because they may hold unprintable bytes.
            return QStringLiteral("message %1 with %2 arguments for tags \"%3\"")
                .arg(QString::fromLatin1(message.address.toHex()))
                .arg(message.arguments.size())
                .arg(QString::fromLatin1(message.typeTags.toHex()));
        }
        const bool simple = std::all_of(message.typeTags.cbegin(), message.typeTags.cend(),
                                        [](char tag) { return tag == 'i' || tag == 'f' || tag == 's'; });
        const bool finite = std::all_of(message.arguments.cbegin(), message.arguments.cend(),
                                        [](const OscMessage::Argument& a) {
                                            const double* real = std::get_if<double>(&a);
                                            return !real || !std::isnan(*real);
                                        });
        // The round trip is tried only for i/f/s messages: a NaN would never compare equal to
        // itself, and a NUL inside the address would end the OSC string early once written.
        if (simple && finite && !message.address.contains('\0')) {
            const auto back = OscMessage::parsePacket(message.encoded());
            if (!back || back->size() != 1 || back->first() != message) {
                return QStringLiteral("message %1 reads differently after writing")
                    .arg(QString::fromLatin1(message.address.toHex()));
            }
        }
    }
    return std::nullopt;
}

}  // namespace tavorin::testing
