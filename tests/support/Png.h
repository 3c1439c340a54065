#pragma once

// Reference pictures kept as PNG files, read and written with libpng so that
// what a test compares against never passes through the program's code.

#include <cstdint>
#include <string>
#include <vector>

// Straight (not premultiplied) 8-bit RGBA, rows top first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* At(int x, int y) const {
        return rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    }
};

// A PNG file as RGBA; a file that cannot be read fails the test and gives an
// empty image.
RgbaImage ReadPng(const std::string& path);

// A PNG file in memory, from straight RGBA pixels.
std::vector<std::uint8_t> WritePng(int width, int height, const std::vector<std::uint8_t>& rgba);
