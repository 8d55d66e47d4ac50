#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tavorin::sim {

// A BGRA picture, top row first. Once handed to a card's signal it is never written again
// while anyone but the card holds it.
struct SimPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowBytes = 0;
    std::vector<std::uint8_t> bytes;

    static std::shared_ptr<SimPicture> black(std::int32_t width, std::int32_t height) {
        auto picture = std::make_shared<SimPicture>();
        picture->width = width;
        picture->height = height;
        picture->rowBytes = width * 4;
        picture->bytes.assign(std::size_t(width) * 4 * std::size_t(height), 0);
        for (std::size_t alpha = 3; alpha < picture->bytes.size(); alpha += 4) {
            picture->bytes[alpha] = 0xFF;
        }
        return picture;
    }
};

}  // namespace tavorin::sim
