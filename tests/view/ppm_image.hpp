#pragma once
// Screenshots as grim writes them in the binary PPM format.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace halvoren::test {

struct Image {
    int width = 0, height = 0;
    std::string pixels;
    // The colour of a pixel as 0xRRGGBB.
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return (uint8_t(pixels[i]) << 16) | (uint8_t(pixels[i + 1]) << 8) | uint8_t(pixels[i + 2]);
    }
};

// An empty image when the data are not a complete binary PPM.
inline Image parsePpm(const std::string& data) {
    std::istringstream in(data);
    std::string magic;
    int max = 0;
    Image image;
    in >> magic >> image.width >> image.height >> max;
    in.get();
    image.pixels.assign(std::istreambuf_iterator<char>(in), {});
    if (magic != "P6" || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < size_t(image.width) * image.height * 3)
        return {};
    return image;
}

// An empty image when the file is not a complete binary PPM.
inline Image readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return parsePpm(std::string(std::istreambuf_iterator<char>(in), {}));
}

} // namespace halvoren::test
