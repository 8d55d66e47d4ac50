#include "render/bgra_pixels.h"

#include <QImage>

#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace tavorin::bgra {

namespace {

constexpr int kAlphaOffset = 3;
constexpr quint32 kAlphaMask = 0xff000000u;

void blendRow(const uchar* source, uchar* target, int count) {
    libyuv::ARGBBlend(source, 0, target, 0, target, 0, count, 1);
}

}  // namespace

#if defined(__SSE2__)
void finishStreamedWrites() {
    _mm_sfence();
}

void prefetchOnce(const uchar* from, qsizetype bytes) {
    constexpr qsizetype kLine = 64;
    for (qsizetype at = 0; at < bytes; at += kLine) {
        _mm_prefetch(reinterpret_cast<const char*>(from + at), _MM_HINT_NTA);
    }
}

namespace {

// Streaming stores need 16-byte aligned addresses: the pixels before the first such address,
// and those after the last whole group of four, are written the ordinary way.
void fillRowStreamed(uchar* row, int count, QRgb colour) {
    auto* pixels = reinterpret_cast<quint32*>(row);
    int i = 0;
    for (; i < count && (reinterpret_cast<quintptr>(pixels + i) & 15) != 0; ++i) {
        pixels[i] = colour;
    }
    const __m128i four = _mm_set1_epi32(int(colour));
    for (; i + 4 <= count; i += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(pixels + i), four);
    }
    for (; i < count; ++i) {
        pixels[i] = colour;
    }
}

}  // namespace
#else
void finishStreamedWrites() {}

void prefetchOnce(const uchar*, qsizetype) {}

namespace {

void fillRowStreamed(uchar* row, int count, QRgb colour) {
    std::fill_n(reinterpret_cast<quint32*>(row), count, quint32(colour));
}

}  // namespace
#endif

void fillRect(const BgraView& target, const QRect& area, QRgb colour, Writes writes) {
    if (area.isEmpty()) {
        return;
    }
    if (writes == Writes::cached) {
        libyuv::ARGBRect(target.bits, int(target.bytesPerLine), area.x(), area.y(),
                         area.width(), area.height(), colour);
        return;
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        fillRowStreamed(target.pixel(area.x(), y), area.width(), colour);
    }
}

#if defined(__SSE2__)
// Sixteen pixels at a time, stopping at the first group with a pixel that is not opaque.
bool isOpaque(const uchar* pixels, int count) {
    const __m128i alphas = _mm_set1_epi32(int(kAlphaMask));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const auto* at = reinterpret_cast<const __m128i*>(pixels + i * 4);
        const __m128i all =
            _mm_and_si128(_mm_and_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                          _mm_and_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alphas), alphas)) != 0xffff) {
            return false;
        }
    }
    for (; i < count; ++i) {
        if (pixels[i * 4 + kAlphaOffset] != 0xff) {
            return false;
        }
    }
    return true;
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

namespace {

// The last pixels of a row, each the exactly rounded average of its box.
void halveRowExactly(const uchar* top, const uchar* bottom, uchar* target, int count,
                     bool opaque) {
    for (int i = 0; i < count; ++i) {
        for (int channel = 0; channel < 4; ++channel) {
            const int sum = top[i * 8 + channel] + top[i * 8 + 4 + channel] +
                            bottom[i * 8 + channel] + bottom[i * 8 + 4 + channel];
            target[i * 4 + channel] = uchar((sum + 2) >> 2);
        }
        if (opaque) {
            target[i * 4 + kAlphaOffset] = 0xff;
        }
    }
}

#if defined(__SSE2__)
// Four pixels at a time: the rows averaged (rounding up), then the even and odd pixels.
int halveRowInFours(const uchar* top, const uchar* bottom, uchar* target, int count,
                    bool opaque) {
    const __m128 alphas = _mm_castsi128_ps(_mm_set1_epi32(opaque ? int(kAlphaMask) : 0));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const auto load = [](const uchar* at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        };
        const __m128 left = _mm_castsi128_ps(_mm_avg_epu8(load(top + i * 8), load(bottom + i * 8)));
        const __m128 right =
            _mm_castsi128_ps(_mm_avg_epu8(load(top + i * 8 + 16), load(bottom + i * 8 + 16)));
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(left, right, 0x88));
        const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(left, right, 0xdd));
        const __m128 average = _mm_castsi128_ps(_mm_avg_epu8(even, odd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i * 4),
                         _mm_castps_si128(_mm_or_ps(average, alphas)));
    }
    return i;
}

// The same, eight pixels at a time; the 128-bit halves are shuffled apart, so the quarters of
// the result are put back in order. Streamed writes need `target` 32-byte aligned.
template <Writes kWrites>
__attribute__((target("avx2"))) int halveRowInEightsAvx2(const uchar* top, const uchar* bottom,
                                                        uchar* target, int count, bool opaque) {
    const __m256i alphas = _mm256_set1_epi32(opaque ? int(kAlphaMask) : 0);
    int i = 0;
    const auto* tops = reinterpret_cast<const __m256i*>(top);
    const auto* bottoms = reinterpret_cast<const __m256i*>(bottom);
    for (; i + 8 <= count; i += 8) {
        const int at = i / 4;  // two 256-bit pieces of each row per eight pixels
        const __m256 left = _mm256_castsi256_ps(
            _mm256_avg_epu8(_mm256_loadu_si256(tops + at), _mm256_loadu_si256(bottoms + at)));
        const __m256 right = _mm256_castsi256_ps(_mm256_avg_epu8(
            _mm256_loadu_si256(tops + at + 1), _mm256_loadu_si256(bottoms + at + 1)));
        const __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(left, right, 0x88));
        const __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(left, right, 0xdd));
        const __m256i average = _mm256_permute4x64_epi64(_mm256_avg_epu8(even, odd), 0xd8);
        auto* to = reinterpret_cast<__m256i*>(target + i * 4);
        if constexpr (kWrites == Writes::streamed) {
            _mm256_stream_si256(to, _mm256_or_si256(average, alphas));
        } else {
            _mm256_storeu_si256(to, _mm256_or_si256(average, alphas));
        }
    }
    return i;
}

// Pixels halved in groups of four the ordinary way until the target is 32-byte aligned, then
// eight at a time with streamed writes; nothing streamed when groups of four cannot get the
// target aligned.
int halveRowStreamedAvx2(const uchar* top, const uchar* bottom, uchar* target, int count,
                         bool opaque) {
    const auto address = reinterpret_cast<quintptr>(target);
    if ((address & 15) != 0) {
        return 0;
    }
    const int lead = std::min(count, (address & 31) != 0 ? 4 : 0);
    const int done = halveRowInFours(top, bottom, target, lead, opaque);
    return done + halveRowInEightsAvx2<Writes::streamed>(top + done * 8, bottom + done * 8,
                                                         target + done * 4, count - done, opaque);
}

bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

}  // namespace

void halveRow(const uchar* top, const uchar* bottom, uchar* target, int count, bool opaque,
              Writes writes) {
    int done = 0;
#if defined(__SSE2__)
    const int inFours = count & ~3;
    if (hasAvx2()) {
        done = writes == Writes::streamed
                   ? halveRowStreamedAvx2(top, bottom, target, inFours, opaque)
                   : 0;
        done += halveRowInEightsAvx2<Writes::cached>(top + done * 8, bottom + done * 8,
                                                     target + done * 4, inFours - done, opaque);
    }
    done += halveRowInFours(top + done * 8, bottom + done * 8, target + done * 4, inFours - done,
                            opaque);
    halveRowExactly(top + done * 8, bottom + done * 8, target + done * 4, count - done, opaque);
#else
    // Without vector instructions libyuv rounds every pixel exactly too.
    Q_UNUSED(writes);
    halveRowExactly(top, bottom, target, count, opaque);
#endif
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
