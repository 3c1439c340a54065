/*
 * Moves icon and PNG data between files, memory and flat pixel buffers, so that tests can compare
 * them value by value. Raw bytes go into an icon, which is then painted at its own size into
 * 32-bit pixels. The PNG helpers work with straight RGBA instead, so their pixels need
 * premultiplying and reordering before they can be compared with a rendered icon.
 */
#pragma once

#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/PictureFiles.h"
#include "formats/ico/Icon.h"

namespace icontest {

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Load(TIcon& icon, const std::vector<std::uint8_t>& bytes) { icon.LoadFromBytes(CopyFileBytes(bytes)); }

// The whole icon as the window would get it: premultiplied 0xAARRGGBB.
inline std::vector<std::uint32_t> Render(const TIcon& icon) {
    // The filler makes pixels that Paint leaves unwritten stand out from transparent black.
    std::vector<std::uint32_t> out(std::size_t(icon.Width()) * std::size_t(icon.Height()), 0xDEADBEEF);
    icon.Paint(TRect{0, 0, icon.Width(), icon.Height()}, ArgbTarget{out.data(), icon.Width()});
    return out;
}

// A PNG read as straight RGBA through libpng's simplified interface.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
inline bool ReadPng(const std::string& path, RgbaImage& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after the begin call, which fills in the file's own format; PNG_IMAGE_SIZE then counts
    // four bytes a pixel, 9216 for 48 x 48.
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return false;
    return true;
}

// A PNG file in memory, from straight RGBA pixels.
inline std::vector<std::uint8_t> WritePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed, which the second call then fills.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

}  // namespace icontest
