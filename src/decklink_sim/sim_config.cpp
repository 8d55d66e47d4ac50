/*
 * Turns the TAVORIN_DECKLINK_SIM value into a SimConfig or an error text. loadSimConfig decides
 * between inline JSON and a file path. parseDocument then checks the document in a fixed order:
 * JSON syntax, an object at the root, duplicate keys, the root keys, and each card through
 * CardReader, with checkLoops checking the loop indices across cards last. Every check reports by
 * throwing a QString that names the place, such as cards[2].modes, and loadSimConfig catches it
 * and prefixes where the text came from. The first problem found stops the load, so one load
 * reports at most one error.
 */
#include "decklink_sim/sim_config.h"

#include "decklink_sim/sim_display_modes.h"
#include "decklink_sim/sim_pattern.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace tavorin::sim {
namespace {

// Every key a card object may hold. checkKeys rejects any other key, so a misspelt key such as
// "fail_after_frame" is an error rather than being ignored.
const QSet<QString> kCardKeys = {
    QStringLiteral("name"),
    QStringLiteral("model"),
    QStringLiteral("persistent_id"),
    QStringLiteral("output"),
    QStringLiteral("input"),
    QStringLiteral("loop_from"),
    QStringLiteral("pattern"),
    QStringLiteral("modes"),
    QStringLiteral("fail_after_frames"),
    QStringLiteral("hang_after_frames"),
    QStringLiteral("unplug_after_frames"),
    QStringLiteral("signal_loss_after_frames"),
    QStringLiteral("signal_loss_frames"),
    QStringLiteral("format_change_after_frames"),
    QStringLiteral("format_change_to"),
};

// The default persistent id of the card at index i is this plus i, so the third card gets 1003
// when it sets none. defaultConfig uses the same numbering.
constexpr std::int64_t kFirstPersistentId = 1001;

// Reads one card; the first problem found is thrown as its text.
class CardReader {
public:
    // Holds a reference to the card object, so the reader must not outlive it. parseDocument
    // builds one reader per card and uses it at once.
    CardReader(const QJsonObject& object, int index) : object_(object), index_(index) {}

    // Keys are read in this fixed order, so when several are wrong the error names the first in
    // this order, not the first in the text. The rules that join keys run only after every value
    // has the right type. Defaults are a name from the one-based position ("Simulated Card 3" for
    // index 2), every mode of the table, and no faults.
    SimCardConfig read() {
        checkKeys();
        SimCardConfig card;
        card.name =
            text(QStringLiteral("name"), QStringLiteral("Simulated Card %1").arg(index_ + 1));
        card.model = text(QStringLiteral("model"), QStringLiteral("Tavorin SDI Simulator"));
        card.persistentId =
            integer(QStringLiteral("persistent_id")).value_or(kFirstPersistentId + index_);
        card.hasOutput = flag(QStringLiteral("output"));
        card.hasInput = flag(QStringLiteral("input"));
        card.loopFrom = integer(QStringLiteral("loop_from"));
        card.pattern = text(QStringLiteral("pattern"), {});
        card.modes = modes();
        card.failAfterFrames = count(QStringLiteral("fail_after_frames"));
        card.hangAfterFrames = count(QStringLiteral("hang_after_frames"));
        card.unplugAfterFrames = count(QStringLiteral("unplug_after_frames"));
        card.signalLossAfterFrames = count(QStringLiteral("signal_loss_after_frames"));
        card.signalLossFrames = count(QStringLiteral("signal_loss_frames")).value_or(0);
        card.formatChangeAfterFrames = count(QStringLiteral("format_change_after_frames"));
        readFormatChangeTo(card);
        checkInputKeys(card);
        return card;
    }

private:
    QString where(const QString& key) const {
        return QStringLiteral("cards[%1].%2").arg(index_).arg(key);
    }

    // The thrown text looks like `cards[0].modes: must be a non-empty list of display mode codes`;
    // loadSimConfig catches it.
    [[noreturn]] void fail(const QString& key, const QString& problem) const {
        throw where(key) + QStringLiteral(": ") + problem;
    }

    void checkKeys() const {
        for (const QString& key : object_.keys()) {
            if (!kCardKeys.contains(key)) {
                fail(key, QStringLiteral("unknown key"));
            }
        }
    }

    // An absent key gives the fallback, but a present key must be a non-empty string, so an empty
    // text is an error rather than the fallback. readFormatChangeTo relies on this: an empty
    // result there means the key was absent.
    QString text(const QString& key, const QString& fallback) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined()) {
            return fallback;
        }
        if (!value.isString() || value.toString().isEmpty()) {
            fail(key, QStringLiteral("must be a non-empty text"));
        }
        return value.toString();
    }

    bool flag(const QString& key) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined()) {
            return false;
        }
        if (!value.isBool()) {
            fail(key, QStringLiteral("must be true or false"));
        }
        return value.toBool();
    }

    // JSON numbers arrive as doubles, and toInteger returns its default of 0 unless the double is
    // whole. So 2.5 is compared with 0 and fails, while 3.0 passes as 3. A string or a bool fails
    // the isDouble test.
    std::optional<std::int64_t> integer(const QString& key) const {
        const QJsonValue value = object_.value(key);
        if (value.isUndefined()) {
            return std::nullopt;
        }
        const double number = value.toDouble();
        if (!value.isDouble() || number != double(value.toInteger())) {
            fail(key, QStringLiteral("must be a whole number"));
        }
        return value.toInteger();
    }

    // Works like integer, but a negative value fails. Zero passes, so a fault that comes after 0
    // frames is allowed.
    std::optional<std::int64_t> count(const QString& key) const {
        const auto value = integer(key);
        if (value && *value < 0) {
            fail(key, QStringLiteral("must not be negative"));
        }
        return value;
    }

    // When the key is absent, the card offers every mode in table order. When present, it must be
    // a non-empty array. Each entry is looked up by its four-character code and stored as the
    // numeric code, in the order given.
    std::vector<std::uint32_t> modes() const {
        std::vector<std::uint32_t> codes;
        const QJsonValue value = object_.value(QStringLiteral("modes"));
        if (value.isUndefined()) {
            for (const SimDisplayModeSpec& mode : simDisplayModes()) {
                codes.push_back(mode.code);
            }
            return codes;
        }
        if (!value.isArray() || value.toArray().isEmpty()) {
            fail(QStringLiteral("modes"),
                 QStringLiteral("must be a non-empty list of display mode codes"));
        }
        for (const QJsonValue& entry : value.toArray()) {
            // A non-string entry converts to an empty text, which matches no code. It therefore
            // lands in the failure branch, where isString picks the message.
            const SimDisplayModeSpec* mode = findSimDisplayMode(entry.toString());
            if (mode == nullptr) {
                fail(QStringLiteral("modes"),
                     entry.isString()
                         ? QStringLiteral("unknown display mode \"%1\"").arg(entry.toString())
                         : QStringLiteral("every entry must be a display mode code text"));
            }
            codes.push_back(mode->code);
        }
        return codes;
    }

    // A change count without a target fails. A target given without a count is still looked up and
    // stored.
    void readFormatChangeTo(SimCardConfig& card) const {
        const QString key = QStringLiteral("format_change_to");
        const QString codeText = text(key, {});
        if (codeText.isEmpty()) {
            if (card.formatChangeAfterFrames) {
                fail(key, QStringLiteral("is needed with \"format_change_after_frames\""));
            }
            return;
        }
        const SimDisplayModeSpec* mode = findSimDisplayMode(codeText);
        if (mode == nullptr) {
            fail(key, QStringLiteral("unknown display mode \"%1\"").arg(codeText));
        }
        card.formatChangeTo = mode->code;
    }

    // Keys that only matter for an input are rejected on a card without "input": true. The test
    // uses object_.contains rather than the value read, so even a valid value counts. A looped
    // input cannot also name a placeholder pattern, and the fail and hang keys need an output.
    void checkInputKeys(const SimCardConfig& card) const {
        const QStringList inputKeys = {QStringLiteral("loop_from"),
                                       QStringLiteral("pattern"),
                                       QStringLiteral("signal_loss_after_frames"),
                                       QStringLiteral("signal_loss_frames"),
                                       QStringLiteral("format_change_after_frames"),
                                       QStringLiteral("format_change_to")};
        for (const QString& key : inputKeys) {
            if (!card.hasInput && object_.contains(key)) {
                fail(key, QStringLiteral("needs \"input\": true"));
            }
        }
        if (card.loopFrom && !card.pattern.isEmpty()) {
            fail(QStringLiteral("pattern"),
                 QStringLiteral("cannot be combined with \"loop_from\""));
        }
        if (!card.pattern.isEmpty() && !isSimPatternStyle(card.pattern)) {
            fail(QStringLiteral("pattern"),
                 QStringLiteral("unknown placeholder style \"%1\"").arg(card.pattern));
        }
        for (const QString& key :
             {QStringLiteral("fail_after_frames"), QStringLiteral("hang_after_frames")}) {
            if (object_.contains(key) && !card.hasOutput) {
                fail(key, QStringLiteral("needs \"output\": true"));
            }
        }
    }

    const QJsonObject& object_;
    int index_;
};

// Runs after every card is read, because loop_from may name a later card. The index must be in
// range, must not be the card's own, and must name a card with an output. With three cards,
// loop_from 3, -1 or the card's own index all fail, and so does an index that names an input-only
// card.
void checkLoops(const std::vector<SimCardConfig>& cards) {
    for (std::size_t index = 0; index < cards.size(); ++index) {
        const auto& loopFrom = cards[index].loopFrom;
        if (!loopFrom) {
            continue;
        }
        const bool feedsFromOutput = *loopFrom >= 0 && std::size_t(*loopFrom) < cards.size() &&
                                     std::size_t(*loopFrom) != index &&
                                     cards[std::size_t(*loopFrom)].hasOutput;
        if (!feedsFromOutput) {
            throw QStringLiteral(
                "cards[%1].loop_from: %2 is not the index of another card with "
                "\"output\": true")
                .arg(index)
                .arg(*loopFrom);
        }
    }
}

// Built by hand rather than from JSON. Card 0 has only an output and card 1 only an input looped
// from card 0. Both offer the full mode table and share the model name, with ids 1001 and 1002.
SimConfig defaultConfig() {
    SimConfig config;
    SimCardConfig output;
    output.name = QStringLiteral("Simulated Card 1");
    output.model = QStringLiteral("Tavorin SDI Simulator");
    output.persistentId = kFirstPersistentId;
    output.hasOutput = true;
    SimCardConfig input = output;
    input.name = QStringLiteral("Simulated Card 2");
    input.persistentId = kFirstPersistentId + 1;
    input.hasOutput = false;
    input.hasInput = true;
    input.loopFrom = 0;
    for (const SimDisplayModeSpec& mode : simDisplayModes()) {
        output.modes.push_back(mode.code);
    }
    input.modes = output.modes;
    config.cards = {output, input};
    return config;
}

// Finds the first key that appears twice in one object of a text QJsonDocument accepted (which
// would keep the last silently), and throws its place: `cards[1]: duplicate key "name"`.
class DuplicateKeyFinder {
public:
    // Keeps a reference to the JSON bytes. It walks tokens without checking syntax, so it assumes
    // the text has already parsed, as parseDocument makes sure before calling it.
    explicit DuplicateKeyFinder(const QByteArray& json) : text_(json) {}

    void check() { value({}); }

private:
    // A peek with a bounds check, so the scanners stop at the end of the text instead of reading
    // past it.
    bool at(char c) const { return position_ < text_.size() && text_[position_] == c; }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void skipSpace() {
        while (position_ < text_.size() && isSpace(text_[position_])) {
            ++position_;
        }
    }

    // The string at the position, quotes included.
    QByteArray rawString() {
        // Starts on the opening quote. A backslash skips two bytes, so an escaped quote does not
        // end the string. The closing quote is consumed and included.
        const qsizetype start = position_++;
        while (position_ < text_.size() && !at('"')) {
            position_ += at('\\') ? 2 : 1;
        }
        ++position_;
        return text_.mid(start, position_ - start);
    }

    static QString decoded(const QByteArray& raw) {
        if (!raw.contains('\\')) {
            return QString::fromUtf8(raw.mid(1, raw.size() - 2));
        }
        return QJsonDocument::fromJson('[' + raw + ']').array().at(0).toString();
    }

    // Dispatches on the first byte after any spaces. Numbers, true, false and null are skipped up
    // to the next space, comma or closing bracket, since only object keys matter here.
    void value(const QString& path) {
        skipSpace();
        if (at('{')) {
            object(path);
        } else if (at('[')) {
            array(path);
        } else if (at('"')) {
            rawString();
        } else {
            while (position_ < text_.size() && !isSpace(text_[position_]) && !at(',') && !at(']') &&
                   !at('}')) {
                ++position_;
            }
        }
    }

    // Each object gets its own key set, so the same key in two different cards is fine. The path
    // grows with each key: the root array is "cards" and the second card is "cards[1]", which
    // becomes the prefix of the thrown text. A duplicate at the root has no prefix.
    void object(const QString& path) {
        ++position_;
        QSet<QString> keys;
        skipSpace();
        while (position_ < text_.size() && !at('}')) {
            const QString key = decoded(rawString());
            if (keys.contains(key)) {
                throw(path.isEmpty() ? QString() : path + QStringLiteral(": ")) +
                    QStringLiteral("duplicate key \"%1\"").arg(key);
            }
            keys.insert(key);
            skipSpace();
            ++position_;  // ':'
            value(path.isEmpty() ? key : path + QLatin1Char('.') + key);
            skipSpace();
            if (at(',')) {
                ++position_;
                skipSpace();
            }
        }
        ++position_;
    }

    // Element paths add the zero-based index, which matches the cards[%1] naming that CardReader
    // uses.
    void array(const QString& path) {
        ++position_;
        skipSpace();
        for (int index = 0; position_ < text_.size() && !at(']'); ++index) {
            value(path + QStringLiteral("[%1]").arg(index));
            skipSpace();
            if (at(',')) {
                ++position_;
            }
            skipSpace();
        }
        ++position_;
    }

    const QByteArray& text_;
    qsizetype position_ = 0;
};

// The checks run in this order, so a syntax error is reported before a duplicate, and a duplicate
// before any type error. A root that is an array parses but fails the object check.
SimConfig parseDocument(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw QStringLiteral("not valid JSON at offset %1: %2")
            .arg(parseError.offset)
            .arg(parseError.errorString());
    }
    if (!document.isObject()) {
        throw QStringLiteral("must be a JSON object with a \"cards\" list");
    }
    // Needs the raw bytes rather than document, because the parsed object already holds only one
    // value per key.
    DuplicateKeyFinder(json).check();
    const QJsonObject root = document.object();
    for (const QString& key : root.keys()) {
        if (key != QLatin1String("cards") && key != QLatin1String("endless_walk")) {
            throw key + QStringLiteral(": unknown key");
        }
    }
    if (!root.value(QStringLiteral("cards")).isArray()) {
        throw QStringLiteral("cards: must be a list of cards");
    }
    SimConfig config;
    // An absent endless_walk converts to false. Any present value that is not a bool is an error.
    const QJsonValue endlessWalk = root.value(QStringLiteral("endless_walk"));
    if (!endlessWalk.isUndefined() && !endlessWalk.isBool()) {
        throw QStringLiteral("endless_walk: must be true or false");
    }
    config.endlessWalk = endlessWalk.toBool();
    const QJsonArray cards = root.value(QStringLiteral("cards")).toArray();
    // Cards are read in order, and an error in cards[0] stops the load before cards[1] is looked
    // at.
    for (int index = 0; index < cards.size(); ++index) {
        if (!cards[index].isObject()) {
            throw QStringLiteral("cards[%1]: must be an object").arg(index);
        }
        const QJsonObject card = cards[index].toObject();
        config.cards.push_back(CardReader(card, index).read());
    }
    checkLoops(config.cards);
    return config;
}

}  // namespace

// An unset value gives the two-card default with an empty error. Otherwise the trimmed text is
// taken as JSON when it starts with '{' or '['; a '[' start then fails the object check. Anything
// else is a file path, taken from the untrimmed value in the local 8-bit encoding. On error the
// config is left default-constructed, and the message starts with TAVORIN_DECKLINK_SIM, followed
// by the path in parentheses for a file.
SimConfigResult loadSimConfig(const std::optional<QByteArray>& value) {
    if (!value) {
        return {defaultConfig(), {}};
    }
    const QByteArray trimmed = value->trimmed();
    const bool isText = trimmed.startsWith('{') || trimmed.startsWith('[');
    QString origin = QStringLiteral("TAVORIN_DECKLINK_SIM");
    QByteArray json = trimmed;
    if (!isText) {
        const QString path = QString::fromLocal8Bit(*value);
        origin += QStringLiteral(" (") + path + QLatin1Char(')');
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {{}, origin + QStringLiteral(": cannot read the file: ") + file.errorString()};
        }
        json = file.readAll();
    }
    try {
        return {parseDocument(json), {}};
    } catch (const QString& problem) {
        return {{}, origin + QStringLiteral(": ") + problem};
    }
}

}  // namespace tavorin::sim
