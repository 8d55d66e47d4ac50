#pragma once

#include <QtGlobal>

namespace tavorin {

// A caller's block of BGRA pixels (premultiplied alpha, first row = top row) that the renderer
// writes into. It does not own the bytes.
struct BgraView {
    uchar* bits = nullptr;
    int width = 0;
    int height = 0;
    qsizetype bytesPerLine = 0;
    bool operator==(const BgraView&) const = default;

    bool isValid() const {
        return bits != nullptr && width > 0 && height > 0 && bytesPerLine >= qsizetype(width) * 4;
    }
    uchar* pixel(int x, int y) const { return bits + y * bytesPerLine + qsizetype(x) * 4; }
};

}  // namespace tavorin
