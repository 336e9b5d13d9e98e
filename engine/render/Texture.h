#pragma once
// A 2D RGBA8 picture kept in memory; the backend uploads it when `version` changes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Texture {
public:
    Texture() = default;
    Texture(int width, int height) { resize(width, height); }

    int width() const { return width_; }
    int height() const { return height_; }
    /// Rows top to bottom, 4 bytes per pixel.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& pixels() { return pixels_; }
    void resize(int width, int height) {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        ++version_;
    }
    /// Call after editing pixels so the backend uploads them again.
    void apply() { ++version_; }
    unsigned version() const { return version_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    unsigned version_ = 0;
};

} // namespace eng
