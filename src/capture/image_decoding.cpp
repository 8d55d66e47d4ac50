#include "capture/image_decoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringList>

#include <mutex>

namespace tavorin {
namespace {

// The widest pixel a reader decodes into: 16 bits for each of four channels.
constexpr qint64 kMaxBytesPerPixel = 8;

// While a thread decodes, the messages Qt hands out on that thread are collected here.
thread_local QStringList* decoderMessages = nullptr;
QtMessageHandler nextHandler = nullptr;

void collectDecoderMessages(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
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
        std::call_once(installed,
                       [] { nextHandler = qInstallMessageHandler(collectDecoderMessages); });
        decoderMessages = &messages_;
    }
    ~DecoderMessages() { decoderMessages = nullptr; }
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    QString withReason(const QString& reason) const {
        return messages_.isEmpty() ? reason
                                   : reason + QStringLiteral(" (") +
                                         messages_.join(QStringLiteral("; ")) + QLatin1Char(')');
    }

private:
    QStringList messages_;
};

int allocationLimitMB(qint64 maxPixels) {
    return int(std::min<qint64>((maxPixels * kMaxBytesPerPixel >> 20) + 1, 1 << 20));
}

}  // namespace

DecodedImage decodeImage(const QByteArray& bytes, qint64 maxPixels) {
    const DecoderMessages messages;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMB(maxPixels));
    const QSize announced = reader.size();
    if (announced.isValid() &&
        (announced.isEmpty() || qint64(announced.width()) * announced.height() > maxPixels)) {
        return {QImage(), QStringLiteral("the image is %1×%2 pixels, more than %3 in all")
                              .arg(announced.width())
                              .arg(announced.height())
                              .arg(maxPixels)};
    }
    DecodedImage decoded{reader.read(), QString()};
    if (decoded.image.isNull()) {
        decoded.problem = messages.withReason(reader.errorString());
    }
    return decoded;
}

}  // namespace tavorin
