/*
 * Decodes PNG bytes with libpng into a QImage of 8-bit B, G, R, A pixels, refusing images over a
 * pixel cap before allocating them. decodePng creates the libpng structs with handlers that record
 * errors and warnings in a PngReading. decode then installs a reader over the byte array, reads
 * the header and sets the transformations, checks the size, allocates the QImage and has libpng
 * write rows straight into its scanlines. libpng errors longjmp back to the setjmp in readHeader
 * or readRows, which return false. Every failure comes back as a null image with a reason,
 * warnings appended where any were given.
 */
#include "io/placeholder/png_decoding.h"

#include <QStringList>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace tavorin {
namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
              "rows are read as B, G, R, A bytes, which is QImage::Format_ARGB32 on little-endian");

// A PNG file starts with an 8-byte signature.
constexpr png_size_t kSignatureSize = 8;

// What libpng reads from and reports to while it decodes. Its error handler records the message
// and jumps back to the step that called libpng, which then gives up.
struct PngReading {
    // Held by reference, so a PngReading must not outlive the bytes; offset is the next byte to
    // hand to libpng.
    const QByteArray& bytes;
    qsizetype offset = 0;
    QString error;
    QStringList warnings;
};

PngReading& readingOf(png_structp png) {
    return *static_cast<PngReading*>(png_get_error_ptr(png));
}

// libpng error handlers must not return; png_longjmp goes back to the setjmp of the step that
// called libpng.
[[noreturn]] void recordError(png_structp png, png_const_charp message) {
    readingOf(png).error = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

void recordWarning(png_structp png, png_const_charp message) {
    readingOf(png).warnings.append(QString::fromLatin1(message));
}

void readBytes(png_structp png, png_bytep into, png_size_t length) {
    PngReading& reading = *static_cast<PngReading*>(png_get_io_ptr(png));
    // Compared in qsizetype, so a short input raises a libpng error instead of reading past the
    // end.
    if (qsizetype(length) > reading.bytes.size() - reading.offset) {
        png_error(png, "the data ends early");
    }
    std::memcpy(into, reading.bytes.constData() + reading.offset, length);
    reading.offset += qsizetype(length);
}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool hasAlpha = false;
};

// Reads the header and sets the transformations to 8-bit B, G, R, A rows. The steps that call
// libpng hold no object with a destructor: an error jumps straight out of them.
bool readHeader(png_structp png, png_infop info, PngHeader& header) {
    // setjmp returns nonzero only when an error jumped back here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.hasAlpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                      png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Palette, low-bit grey and tRNS expand to 8-bit channels, 16-bit channels scale to 8, grey
    // becomes RGB in BGR order, and images without alpha get an 0xff fourth byte, so every pixel
    // is four bytes.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!header.hasAlpha) {
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    }
    // Makes png_read_image deinterlace, delivering final rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // A row of any other length fails with no libpng message, reported as an unsupported layout.
    return png_get_rowbytes(png, info) == png_size_t(header.width) * 4;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_image(png, rows);
    // Reads the chunks after the image data too, so a broken tail also fails the decode.
    png_read_end(png, info);
    return true;
}

QString withWarnings(const QString& reason, const QStringList& warnings) {
    return warnings.isEmpty() ? reason
                              : reason + QStringLiteral(" (") + warnings.join(QStringLiteral("; ")) +
                                    QLatin1Char(')');
}

DecodedImage decode(png_structp png, png_infop info, PngReading& reading, qint64 maxPixels) {
    png_set_read_fn(png, &reading, readBytes);
    // The size is judged against `maxPixels` below, with a message that says so.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    PngHeader header;
    if (!readHeader(png, info, header)) {
        return {QImage(), withWarnings(QStringLiteral("the PNG data is broken: ") +
                                           (reading.error.isEmpty() ? QStringLiteral("unsupported layout")
                                                                    : reading.error),
                                       reading.warnings)};
    }
    // The product is taken in qint64, so even the largest 31-bit sides cannot overflow before the
    // comparison.
    if (qint64(header.width) * header.height > maxPixels) {
        return {QImage(), QStringLiteral("the image is %1×%2 pixels, more than %3 in all")
                              .arg(header.width)
                              .arg(header.height)
                              .arg(maxPixels)};
    }
    QImage image(int(header.width), int(header.height),
                 header.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return {QImage(), QStringLiteral("not enough memory to decode the %1×%2 image")
                              .arg(header.width)
                              .arg(header.height)};
    }
    // One pointer per scanline lets libpng write into the QImage directly, whatever padding its
    // rows carry.
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) {
        rows[y] = image.scanLine(int(y));
    }
    if (!readRows(png, info, rows.data())) {
        return {QImage(), withWarnings(QStringLiteral("the PNG data is broken: ") + reading.error,
                                       reading.warnings)};
    }
    return {image, QString()};
}

}  // namespace

bool isPng(const QByteArray& bytes) {
    // Needs at least the 8 signature bytes before comparing them.
    return bytes.size() >= qsizetype(kSignatureSize) &&
           png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, kSignatureSize) == 0;
}

DecodedImage decodePng(const QByteArray& bytes, qint64 maxPixels) {
    PngReading reading{bytes};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, recordError, recordWarning);
    // A failed png leaves info null, so one check covers both allocations.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {QImage(), QStringLiteral("not enough memory to start decoding")};
    }
    DecodedImage decoded = decode(png, info, reading, maxPixels);
    // decode always returns normally, even after an error, so the structs are destroyed on every
    // path.
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

}  // namespace tavorin
