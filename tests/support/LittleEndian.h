#pragma once

// Little-endian numbers in hand-built file bytes, as BMP, icon and metafile
// layouts store them: ByteWriter (io/) builds a fixture field by field; the
// helpers here append to, change and read bytes already there. Reads and
// writes at an offset check it (vector::at): a fixture that reaches past its
// bytes is a mistake in the test.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/ByteWriter.h"

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b.at(at) = std::uint8_t(v);
    b.at(at + 1) = std::uint8_t(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
inline void Append16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.resize(b.size() + 2);
    Put16(b, b.size() - 2, v);
}
inline void Append32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}
inline std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b.at(at) | (b.at(at + 1) << 8));
}
inline std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Get16(b, at) | (std::uint32_t(Get16(b, at + 2)) << 16);
}
