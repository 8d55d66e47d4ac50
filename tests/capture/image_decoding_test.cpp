/*
 * Tests decodeImage and imageProblem against Qt's own image reader. PNGs built from a gradient in
 * several pixel layouts must decode to the same ARGB32 pixels that Qt gives. Damaged, truncated,
 * oversized or non-image bytes must yield a null image, a reason matching a pattern, and nothing
 * on standard error. imageProblem must agree with decodeImage's problem, and must be empty for
 * PNG, BMP and JPEG data that decodes.
 */
#include "io/placeholder/image_decoding.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace tavorin;

namespace {

// 2^26 = 67108864 pixels, the cap that the oversize reason reports.
constexpr qint64 kLimit = qint64(1) << 26;

QByteArray encoded(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// Every pixel different, alpha included, so a swapped channel or row shows.
QImage gradient(QImage::Format format) {
    QImage image(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Red x*7 tops out at 252 and alpha 255 - x*3 falls to 147 at x = 36, so no channel
            // wraps and no pixel is fully transparent.
            image.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) % 256, 255 - x * 3));
        }
    }
    return image.convertToFormat(format);
}

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // Bitwise CRC-32, low bit first. The mask 0u - (crc & 1u) is all ones when the low bit
            // is set and zero otherwise, so the polynomial is folded in only on a set bit.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A PNG whose header announces `width` × `height`, with a correct checksum.
QByteArray announcing(QByteArray png, quint32 width, quint32 height) {
    // In the PNG layout the 8-byte signature is followed by the IHDR length at 8, its type at 12
    // and its data at 16, so width sits at 16 and height at 20. The checksum at 29 covers the type
    // plus the 13 data bytes, which are the 17 bytes starting at 12.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    qToBigEndian(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

QByteArray replacedFirst(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    return bytes.replace(bytes.indexOf(from), from.size(), to);
}

// Our PNG reader gives the pixels Qt's own reader gives, for every layout a PNG file can have.
TEST(ImageDecoding, PngPixelsAreThoseQtReads) {
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Indexed8, QImage::Format_Mono,
          QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_RGBA64}) {
        const QByteArray png = encoded(gradient(format));
        const DecodedImage decoded = decodeImage(png, kLimit);
        ASSERT_FALSE(decoded.image.isNull()) << decoded.problem.toStdString();
        EXPECT_TRUE(decoded.problem.isEmpty());
        const QImage expected = QImage::fromData(png, "PNG");
        EXPECT_EQ(decoded.image.convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32))
            << "format " << format;
        EXPECT_EQ(decoded.image.hasAlphaChannel(), expected.hasAlphaChannel()) << "format " << format;
    }
}

// Broken bytes give our reason, and the decoders print nothing on standard error.
TEST(ImageDecoding, BrokenPngSaysWhyAndPrintsNothing) {
    const QByteArray png = encoded(gradient(QImage::Format_RGB32));
    const qsizetype idat = png.indexOf("IDAT");
    QByteArray badChecksum = png;
    // idat points at the chunk type, so idat + 6 is the third byte of the compressed pixel data.
    badChecksum[idat + 6] = char(badChecksum[idat + 6] ^ 0x55);
    // The split literal "I\x01" "AT" keeps the A from being read as part of the hex escape. 70000
    // × 70000 is about 4.9 billion pixels, well over the limit.
    const struct {
        const char* title;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"bad chunk type", replacedFirst(png, "IDAT", "I\x01" "AT"),
         "^the PNG data is broken: .*invalid chunk type$"},
        {"cut in the pixel data", png.left(idat + 20), "^the PNG data is broken: the data ends early$"},
        {"cut after the signature", png.left(8), "^the PNG data is broken: the data ends early$"},
        {"pixel data changed", badChecksum, "^the PNG data is broken: .*"},
        {"too many pixels", announcing(png, 70000, 70000),
         "^the image is 70000×70000 pixels, more than 67108864 in all$"},
        {"no pixels", announcing(png, 0, 23), "^the PNG data is broken: .*width"},
        {"not an image", QByteArray("not an image at all"), "."},
        {"nothing", QByteArray(), "."},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        const DecodedImage decoded = decodeImage(c.bytes, kLimit);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(decoded.image.isNull()) << c.title;
        // A reason of "." only requires the problem to be non-empty.
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.reason)).match(decoded.problem).hasMatch())
            << c.title << ": " << decoded.problem.toStdString();
        EXPECT_EQ(printed, "") << c.title;
        EXPECT_EQ(imageProblem(c.bytes, kLimit), decoded.problem) << c.title;
    }
}

TEST(ImageDecoding, ImageThatDecodesHasNoProblem) {
    for (const char* format : {"PNG", "BMP", "JPEG"}) {
        EXPECT_EQ(imageProblem(encoded(gradient(QImage::Format_RGB32), format), kLimit), QString()) << format;
    }
}

}  // namespace
