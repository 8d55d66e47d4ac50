/*
 * Decodes image bytes through the PNG path or Qt's reader, turning any failure into a text
 * problem. It also remembers recent outcomes so imageProblem can answer without decoding again. A
 * process-wide Qt message handler is installed once. While a DecoderMessages object lives on a
 * thread, messages from that thread are collected into it instead of being passed on, and
 * withReason appends them to the failure reason. Outcomes are keyed by byte length, content hash
 * and pixel limit, and are guarded by a mutex; the table is emptied once it holds 64 entries.
 */
#include "io/placeholder/image_decoding.h"

#include "io/placeholder/png_decoding.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QStringList>

#include <mutex>
#include <optional>

namespace tavorin {
namespace {

// The widest pixel a reader decodes into: 16 bits for each of four channels.
constexpr qint64 kMaxBytesPerPixel = 8;

// While a thread decodes, the messages Qt hands out on that thread are collected here.
thread_local QStringList* decoderMessages = nullptr;
// The handler that was installed before ours; messages from threads that are not decoding go on to
// it.
QtMessageHandler nextHandler = nullptr;

void collectDecoderMessages(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
    // The pointer is thread_local, so a decode on one thread never collects another thread's
    // messages.
    if (decoderMessages != nullptr) {
        decoderMessages->append(text);
    } else if (nextHandler != nullptr) {
        nextHandler(type, context, text);
    }
}

class DecoderMessages {
public:
    DecoderMessages() {
        static std::once_flag installed;
        // The handler is installed once for the process and never removed; each later object only
        // points its thread's list at its own messages.
        std::call_once(installed,
                       [] { nextHandler = qInstallMessageHandler(collectDecoderMessages); });
        decoderMessages = &messages_;
    }
    // Resetting to null sends later messages on this thread back to the previous handler.
    ~DecoderMessages() { decoderMessages = nullptr; }
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    QString withReason(const QString& reason) const {
        // Example: reason "Unsupported image format" with messages "a" and "b" gives "Unsupported
        // image format (a; b)".
        return messages_.isEmpty() ? reason
                                   : reason + QStringLiteral(" (") +
                                         messages_.join(QStringLiteral("; ")) + QLatin1Char(')');
    }

private:
    QStringList messages_;
};

int allocationLimitMB(qint64 maxPixels) {
    // Converts the pixel limit to whole megabytes for Qt, adding one so rounding down never
    // undercuts it, and caps the result at 1<<20. Example: 4,000,000 pixels × 8 bytes = 32,000,000
    // bytes; shifting by 20 gives 30, plus one gives 31.
    return int(std::min<qint64>((maxPixels * kMaxBytesPerPixel >> 20) + 1, 1 << 20));
}

// The outcome of the last few decodes, by the bytes' length, hash and the pixel limit: asking
// again whether an image decodes costs one pass over its bytes instead of a decode.
struct DecodeKey {
    qsizetype size;
    size_t hash;
    qint64 maxPixels;
    bool operator==(const DecodeKey&) const = default;

    static DecodeKey of(const QByteArray& bytes, qint64 maxPixels) {
        return {bytes.size(), qHash(bytes, QHashSeed::globalSeed()), maxPixels};
    }
};

size_t qHash(const DecodeKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.size, key.hash, key.maxPixels);
}

class DecodeOutcomes {
public:
    using Key = DecodeKey;

    std::optional<QString> problem(const Key& key) const {
        const std::lock_guard lock(mutex_);
        const auto found = problems_.constFind(key);
        return found == problems_.cend() ? std::nullopt : std::optional(*found);
    }

    void remember(const Key& key, const QString& problem) {
        const std::lock_guard lock(mutex_);
        // When the table is full, the whole table is dropped instead of one entry, so at most 64
        // outcomes are kept and the next insert starts afresh.
        if (problems_.size() >= kKept) {
            problems_.clear();
        }
        problems_.insert(key, problem);
    }

private:
    static constexpr qsizetype kKept = 64;
    mutable std::mutex mutex_;
    QHash<Key, QString> problems_;
};

DecodeOutcomes& decodeOutcomes() {
    static DecodeOutcomes outcomes;
    return outcomes;
}

DecodedImage decodeWithQt(const QByteArray& bytes, qint64 maxPixels) {
    const DecoderMessages messages;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMB(maxPixels));
    // The size read from the header before any pixel is decoded; when it is invalid, the full read
    // below still runs under the allocation limit.
    const QSize announced = reader.size();
    // Example: with maxPixels 50,000,000, an announced 10000×10000 is 100,000,000 pixels and is
    // refused; an announced empty size is refused too.
    if (announced.isValid() &&
        (announced.isEmpty() || qint64(announced.width()) * announced.height() > maxPixels)) {
        return {QImage(), QStringLiteral("the image is %1×%2 pixels, more than %3 in all")
                              .arg(announced.width())
                              .arg(announced.height())
                              .arg(maxPixels)};
    }
    DecodedImage decoded{reader.read(), QString()};
    if (decoded.image.isNull()) {
        // Qt's error string, followed by any messages gathered during this decode.
        decoded.problem = messages.withReason(reader.errorString());
    }
    return decoded;
}

}  // namespace

DecodedImage decodeImage(const QByteArray& bytes, qint64 maxPixels) {
    DecodedImage decoded = isPng(bytes) ? decodePng(bytes, maxPixels) : decodeWithQt(bytes, maxPixels);
    // Makes every null image carry a non-empty problem, so callers can test either field.
    if (decoded.image.isNull() && decoded.problem.isEmpty()) {
        decoded.problem = QStringLiteral("the image cannot be decoded");
    }
    // Successes are remembered as well, with an empty problem, so imageProblem returns empty for
    // them without decoding.
    decodeOutcomes().remember(DecodeKey::of(bytes, maxPixels), decoded.problem);
    return decoded;
}

QString imageProblem(const QByteArray& bytes, qint64 maxPixels) {
    const DecodeKey key = DecodeKey::of(bytes, maxPixels);
    // A remembered outcome counts only when size, hash and limit all match; otherwise a full
    // decode runs and its outcome is remembered.
    if (const std::optional<QString> known = decodeOutcomes().problem(key)) {
        return *known;
    }
    return decodeImage(bytes, maxPixels).problem;
}

}  // namespace tavorin
