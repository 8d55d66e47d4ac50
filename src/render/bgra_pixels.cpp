#include "render/bgra_pixels.h"

#include <QImage>

#include <libyuv/planar_functions.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavorin::bgra {

namespace {

constexpr int kAlphaOffset = 3;
constexpr quint32 kAlphaMask = 0xff000000u;

void blendRow(const uchar* source, uchar* target, int count) {
    libyuv::ARGBBlend(source, 0, target, 0, target, 0, count, 1);
}

}  // namespace

void fillRect(const BgraView& target, const QRect& area, QRgb colour) {
    if (area.isEmpty()) {
        return;
    }
    libyuv::ARGBRect(target.bits, int(target.bytesPerLine), area.x(), area.y(), area.width(),
                     area.height(), colour);
}

#if defined(__SSE2__)
bool isOpaque(const uchar* pixels, int count) {
    const __m128i alphas = _mm_set1_epi32(int(kAlphaMask));
    __m128i all = alphas;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4)));
    }
    bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alphas), alphas)) == 0xffff;
    for (; i < count; ++i) {
        opaque = opaque && pixels[i * 4 + kAlphaOffset] == 0xff;
    }
    return opaque;
}
#else
bool isOpaque(const uchar* pixels, int count) {
    uchar alphas = 0xff;
    for (int i = 0; i < count; ++i) {
        alphas &= pixels[i * 4 + kAlphaOffset];
    }
    return alphas == 0xff;
}
#endif

bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return true;
    }
    for (int y = 0; y < image.height(); ++y) {
        if (!isOpaque(image.constScanLine(y), image.width())) {
            return false;
        }
    }
    return true;
}

void makeOpaque(uchar* pixels, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i alphas = _mm_set1_epi32(int(kAlphaMask));
    for (; i + 4 <= count; i += 4) {
        auto* four = reinterpret_cast<__m128i*>(pixels + i * 4);
        _mm_storeu_si128(four, _mm_or_si128(_mm_loadu_si128(four), alphas));
    }
#endif
    for (; i < count; ++i) {
        pixels[i * 4 + kAlphaOffset] = 0xff;
    }
}

void compose(const uchar* source, qsizetype sourceStride, bool sourceIsOpaque,
             const BgraView& target, const QRect& area, Backdrop backdrop) {
    const int count = area.width();
    const std::size_t rowBytes = std::size_t(count) * 4;
    for (int row = 0; row < area.height(); ++row) {
        const uchar* from = source + row * sourceStride;
        uchar* to = target.pixel(area.x(), area.y() + row);
        if (sourceIsOpaque || (backdrop == Backdrop::drawn && isOpaque(from, count))) {
            std::memcpy(to, from, rowBytes);
        } else if (backdrop == Backdrop::black) {
            std::memcpy(to, from, rowBytes);
            makeOpaque(to, count);
        } else {
            blendRow(from, to, count);
        }
    }
}

}  // namespace tavorin::bgra
