#include "render/bilinear_scaler.h"

#include <libyuv/planar_functions.h>

#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavorin {

namespace {

using Tap = BilinearScaler::Tap;

std::vector<Tap> tapsFor(int sourceLength, qint64 scaledLength, qint64 begin, int count) {
    std::vector<Tap> taps(static_cast<std::size_t>(count));
    const double step = double(sourceLength) / double(scaledLength);
    for (int i = 0; i < count; ++i) {
        const double position = (double(begin + i) + 0.5) * step - 0.5;
        if (position <= 0) {
            taps[i] = {0, 0, 0};
        } else if (position >= sourceLength - 1) {
            taps[i] = {sourceLength - 1, sourceLength - 1, 0};
        } else {
            const int first = int(position);
            const int weight = int(std::lround((position - first) * 256));
            taps[i] = weight == 256 ? Tap{first + 1, first + 1, 0} : Tap{first, first + 1, weight};
        }
    }
    return taps;
}

#if defined(__SSE2__)
__m128i loadPixel(const uchar* row, int index) {
    quint32 pixel;
    std::memcpy(&pixel, row + index * 4, 4);
    return _mm_cvtsi32_si128(int(pixel));
}

// The four channels of one sample as 32-bit values, rounded.
__m128i sample(const uchar* row, const Tap& tap) {
    const __m128i pairs =
        _mm_unpacklo_epi8(_mm_unpacklo_epi8(loadPixel(row, tap.first), loadPixel(row, tap.second)),
                          _mm_setzero_si128());
    const __m128i weights = _mm_set1_epi32((256 - tap.weight) | (tap.weight << 16));
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), _mm_set1_epi32(128)), 8);
}

void scaleRow(const uchar* source, const Tap* taps, int count, uchar* target) {
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128i words = _mm_packs_epi32(sample(source, taps[i]), sample(source, taps[i + 1]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + i * 4),
                         _mm_packus_epi16(words, words));
    }
    if (i < count) {
        const __m128i words = _mm_packs_epi32(sample(source, taps[i]), _mm_setzero_si128());
        const quint32 pixel = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        std::memcpy(target + i * 4, &pixel, 4);
    }
}
#else
void scaleRow(const uchar* source, const Tap* taps, int count, uchar* target) {
    for (int i = 0; i < count; ++i) {
        const Tap& tap = taps[i];
        for (int channel = 0; channel < 4; ++channel) {
            const int a = source[tap.first * 4 + channel];
            const int b = source[tap.second * 4 + channel];
            target[i * 4 + channel] = uchar((a * (256 - tap.weight) + b * tap.weight + 128) >> 8);
        }
    }
}
#endif

void scaleRow(const uchar* source, const std::vector<Tap>& taps, uchar* target) {
    scaleRow(source, taps.data(), int(taps.size()), target);
}

void blendRows(const uchar* first, const uchar* second, int weight, int count, uchar* target) {
    if (weight == 0) {
        std::memcpy(target, first, std::size_t(count) * 4);
    } else {
        libyuv::ARGBInterpolate(first, 0, second, 0, target, 0, count, 1, weight);
    }
}

// Source rows scaled horizontally, each once, kept while consecutive target rows blend them.
class ScaledRowPair {
public:
    ScaledRowPair(const QImage& source, const std::vector<Tap>& columns)
        : source_(source), columns_(columns) {
        for (std::vector<uchar>& row : rows_) {
            row.resize(columns.size() * 4);
        }
    }

    std::pair<const uchar*, const uchar*> rows(int first, int second) {
        const int firstSlot = slotFor(first, -1);
        return {rows_[firstSlot].data(), rows_[slotFor(second, firstSlot)].data()};
    }

private:
    // The slot holding source row `index`, scaling it into a slot other than `keptSlot`
    // (the older one when both are free to go) when it is not there.
    int slotFor(int index, int keptSlot) {
        for (int slot = 0; slot < 2; ++slot) {
            if (indices_[slot] == index) {
                return slot;
            }
        }
        const int slot = keptSlot == 0 || (keptSlot == -1 && indices_[1] < indices_[0]) ? 1 : 0;
        scaleRow(source_.constScanLine(index), columns_, rows_[slot].data());
        indices_[slot] = index;
        return slot;
    }

    const QImage& source_;
    const std::vector<Tap>& columns_;
    std::vector<uchar> rows_[2];
    int indices_[2] = {-1, -1};
};

}  // namespace

BilinearScaler::BilinearScaler(const QImage& source, const TilePlacement& placement)
    : source_(source),
      placement_(placement),
      columns_(
          tapsFor(source.width(), placement.width, placement.clipX(), placement.visible.width())) {}

void BilinearScaler::scaleRows(int firstRow, int rowCount, uchar* target,
                               qsizetype targetStride) const {
    if (columns_.empty() || rowCount <= 0) {
        return;
    }
    const std::vector<Tap> rows =
        tapsFor(source_.height(), placement_.height, placement_.clipY() + firstRow, rowCount);
    if (placement_.height > source_.height()) {
        scaleThenBlendRows(rows, target, targetStride);
    } else {
        blendRowsThenScale(rows, target, targetStride);
    }
}

// Keeping or reducing the height: each target row blends two source rows over the columns it
// reads, then scales the blend horizontally.
void BilinearScaler::blendRowsThenScale(const std::vector<Tap>& rows, uchar* target,
                                        qsizetype targetStride) const {
    const int from = columns_.front().first;
    const int span = columns_.back().second - from + 1;
    std::vector<Tap> columns = columns_;
    for (Tap& column : columns) {
        column.first -= from;
        column.second -= from;
    }
    std::vector<uchar> blended(std::size_t(span) * 4);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const Tap& row = rows[y];
        blendRows(source_.constScanLine(row.first) + from * 4,
                  source_.constScanLine(row.second) + from * 4, row.weight, span, blended.data());
        scaleRow(blended.data(), columns, target + y * targetStride);
    }
}

// Enlarging the height: each source row is scaled horizontally once, then blended into the
// target rows between it and its neighbour.
void BilinearScaler::scaleThenBlendRows(const std::vector<Tap>& rows, uchar* target,
                                        qsizetype targetStride) const {
    ScaledRowPair scaled(source_, columns_);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const Tap& row = rows[y];
        const auto [first, second] = scaled.rows(row.first, row.second);
        blendRows(first, second, row.weight, int(columns_.size()), target + y * targetStride);
    }
}

}  // namespace tavorin
