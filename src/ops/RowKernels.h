#pragma once

// Row loops of the pixel operations over raw bitmap bytes, written once over
// Google Highway. Each call runs the version for the best instruction set
// this processor has (SSSE3 up to AVX-512 on x86, NEON on ARM, plain code
// elsewhere), or the one a test or benchmark chose (KernelTargets.h). None
// of them allocates; every pointer covers the bytes its count names.

#include <cstddef>
#include <cstdint>

// Sums of three components are at most 765, where this equals s / 3.
constexpr std::uint32_t DivideBy3(std::uint32_t s) { return (s * 0xAAABu) >> 17; }

// 24-bit B,G,R pixels in place: each becomes its gray (g, g, g).
void Gray24Row(std::uint8_t* p, std::size_t pixels);

// 32-bit pixels with red, green and blue in bytes 2, 1, 0, in place: each
// becomes g * 0x010101 | orMask.
void Gray32Row(std::uint8_t* p, std::size_t pixels, std::uint32_t orMask);

// dst[i] = table[src[i]] for a table of 256 bytes; src may equal dst.
void LookupBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table);

// dst[i] = byte 2 of the i-th `step`-byte pixel of src, for step 3 or 4:
// the red level of 24-bit pixels and of 32-bit ones laid out like them.
void PickRed(const std::uint8_t* src, std::size_t pixels, int step, std::uint8_t* dst);

// 24-bit pixels: pixel i of dst becomes (v[i], v[i], v[i]).
void SpreadGray24(const std::uint8_t* v, std::size_t pixels, std::uint8_t* dst);
